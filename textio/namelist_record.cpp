// The records of the namelist reader: the input buffer rbuf and read_record.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "textio/namelist_detail.h"
#include "textio/report.h"

namespace tavik::textio::detail {

namespace {

constexpr std::size_t initial_capacity = 256;
constexpr std::size_t growth_step = 128;

// Makes room for one more character besides the end-of-record mark. The capacity the reader
// promises is the character count plus 128 whenever the record fills the buffer; growing by
// that step alone would copy a long record once per 128 characters (quadratic in its length),
// so the buffer at least doubles, and falls back to the plain step when memory is short. The
// capacity itself is never visible. Exhausted memory is reported as a failed memory request.
void grow(RecordBuffer& b) {
  const std::size_t step = b.len + growth_step;
  const std::size_t doubled = b.cap <= SIZE_MAX / 2 ? b.cap * 2 : step;
  for (std::size_t want : {doubled > step ? doubled : step, step}) {
    if (want <= b.cap) continue;
    if (void* p = std::realloc(b.data, want)) {
      b.data = static_cast<char*>(p);
      b.cap = want;
      return;
    }
  }
  report_failure(Code::no_memory);
}

}  // namespace

RecordBuffer& rbuf() {
  static RecordBuffer buffer;
  return buffer;
}

bool read_record(Connection& unit) {
  RecordBuffer& b = rbuf();
  ++unit.record_number;
  b.len = 0;
  b.pos = 0;
  if (b.data == nullptr) {
    b.data = static_cast<char*>(std::malloc(initial_capacity));
    if (b.data == nullptr) report_failure(Code::no_memory);
    b.cap = initial_capacity;
  }
  std::FILE* stream = unit.stream;
  for (;;) {
    const int c = getc_unlocked(stream);
    if (c == EOF) {
      if (std::ferror(stream)) report_host_error();
      if (b.len == 0) {
        unit.eof_seen = true;
        b.data[0] = '\n';
        return false;
      }
      break;  // the last record of a file that does not end in a line feed
    }
    if (c == '\n') break;
    if (b.len + 1 >= b.cap) grow(b);
    b.data[b.len++] = static_cast<char>(c);
  }
  b.data[b.len] = '\n';
  return true;
}

}  // namespace tavik::textio::detail
