// The record sink: a record file's list-directed records collected in a large area and written
// in large writes, with every outcome of the stream's road of writes of its buffer's size B.
// The only file that reads the C library's stream state (__fbufsize and the like).
//
// On the stream's road block k (bytes kB to (k+1)B - 1) is handed to the system inside the
// statement that writes byte (k+1)B (a piece that exactly fills the buffer writes nothing); a
// short write is continued until a write fails, and the run ends in that statement: so the
// first refused byte X is reported by the statement that wrote byte (X / B + 1) B, and the file
// keeps bytes 0 to X - 1. The last block, which no later byte follows, stays in the stream's
// buffer until the end of the run. The sink keeps to that:
// - the area holds whole blocks from a multiple of B on; it is written when full and a later
//   byte comes, or when anything but a list-directed write on its unit is about to happen;
// - a write that ends short goes on block by block as the stream would, so that the refused
//   byte is the one B-sized writes find (some file systems end a large write short where
//   B-sized ones still fit more blocks), and a large write that fails is tried again so;
// - near a full file system other than tmpfs the writes are B-sized from the start: delayed
//   allocation may refuse a large write where B-sized ones still fit (decided from the free
//   space before every write, with a margin);
// - for every multiple of B among the bytes not yet written the table keeps the record number
//   and location of the statement that wrote it: a failing write is reported as that
//   statement's, with its record number;
// - at the hand-over the last block goes to the stream, pending as on the stream's road, and
//   the stream is positioned where that road would have left it;
// - outside tmpfs, in a run that asked for threads, a helper starts the writeback of what is
//   written (textio/record_writeback.h).
#include "textio/record_sink.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/record_writeback.h"
#include "textio/report.h"
#include "textio/testing.h"

namespace tavik::textio::detail {

Connection* g_area_unit = nullptr;

namespace {

// The area's sizes, tried from the largest; without storage for the smallest the file keeps
// the stream's road.
constexpr std::size_t kAreaSizes[] = {std::size_t{1} << 20, std::size_t{1} << 19,
                                      std::size_t{1} << 18};
// The stream buffers the sink takes: a power of two between these.
constexpr std::size_t kMinBlock = 512;
constexpr std::size_t kMaxBlock = std::size_t{1} << 16;
// The table has an entry for every block of the largest area with the smallest buffer.
constexpr std::size_t kSlots = (std::size_t{1} << 20) / kMinBlock;
// Below this much free space beyond a write, outside tmpfs, the writes are B-sized.
constexpr unsigned long long kNearFull = 64ULL << 20;
constexpr long kTmpfsMagic = 0x01021994;

// The statement that wrote a byte: its record number and its location.
struct Statement {
  int64_t record = 0;
  StatementLocation location;
};

struct Sink {
  Connection* c = nullptr;
  int fd = -1;
  int64_t block = 0;    // B, the stream's buffer size
  int64_t size = 0;     // of the area, a multiple of B
  int64_t written = 0;  // bytes handed to the system; a multiple of B
  int64_t received = 0;
  bool tmpfs = false;
};

Sink sink;
char* g_area = nullptr;  // holds bytes written .. received - 1; kept for the next unit
std::size_t g_area_size = 0;
// Per block boundary P (a multiple of B) between written and written + size: the statement
// that wrote byte P, at P / B modulo the area's blocks.
Statement g_slots[kSlots];
bool stream_road_forced = false;

// Storage for the area from malloc, which reports its lack by a null pointer whatever new
// handler the program has: without it the stream's road is kept.
bool area_storage() {
  if (g_area != nullptr) return true;
  for (const std::size_t size : kAreaSizes) {
    g_area = static_cast<char*>(std::malloc(size));
    if (g_area != nullptr) {
      g_area_size = size;
      return true;
    }
  }
  return false;
}

Statement& slot(int64_t P) {
  const auto blocks = static_cast<uint64_t>(sink.size / sink.block);
  return g_slots[static_cast<uint64_t>(P / sink.block) & (blocks - 1)];
}

// The run ends as on the stream's road: the statement that wrote byte (X / B + 1) B reports
// the refusal of byte X, with its record number and location.
[[noreturn]] void fail(int64_t X, int error) {
  const Statement s = slot((X / sink.block + 1) * sink.block);
  Connection& c = *sink.c;
  g_area_unit = nullptr;  // the report hands nothing over
  writeback_stop();
  set_statement_location(s.location.line, s.location.source, s.location.source_len);
  begin_statement(kListWrite, c.unit);
  c.record_number = s.record;
  errno = error;
  report_host_error();
}

// Whether the file system may refuse a large write where B-sized writes still fit: outside
// tmpfs (which takes a page at a time whatever the write), when the free space is within the
// margin of the write.
bool near_full(int64_t n) {
  if (sink.tmpfs) return false;
  struct statfs st;
  if (fstatfs(sink.fd, &st) != 0) return true;
  const unsigned long long bsize = static_cast<unsigned long long>(st.f_bsize);
  const unsigned long long avail = static_cast<unsigned long long>(st.f_bavail);
  if (bsize != 0 && avail > (~0ULL >> 1) / bsize) return false;
  return avail * bsize < static_cast<unsigned long long>(n) + kNearFull;
}

// The stream's write of bytes at .. end - 1 of its buffer: continued after a short write until
// a write fails.
void write_block(int64_t at, int64_t end) {
  while (at < end) {
    const ssize_t n =
        write(sink.fd, g_area + (at - sink.written), static_cast<std::size_t>(end - at));
    if (n <= 0) fail(at, n < 0 ? errno : 0);
    at += n;
  }
}

// Writes bytes written .. end - 1 (end a multiple of B that a later byte follows, or the
// start of the last block); the bytes after end move to the area's start.
void write_through(int64_t end) {
  int64_t at = sink.written;
  if (!near_full(end - at)) {
    const ssize_t n = write(sink.fd, g_area, static_cast<std::size_t>(end - at));
    if (n > 0) at += n;
  }
  while (at < end) {
    const int64_t block_end = std::min(end, (at / sink.block + 1) * sink.block);
    write_block(at, block_end);
    at = block_end;
  }
  std::memmove(g_area, g_area + (end - sink.written),
               static_cast<std::size_t>(sink.received - end));
  sink.written = end;
  if (!sink.tmpfs) writeback_handed(sink.fd, end);
}

// The n characters at text go to the area; id(i) is the statement that wrote character i.
template <typename Id>
void copy(const char* text, int64_t n, Id id) {
  const int64_t B = sink.block;
  int64_t done = 0;
  while (done < n) {
    if (sink.received - sink.written == sink.size) {
      // The area is full and a later byte comes: its statement is the one of that byte.
      slot(sink.received) = id(done);
      write_through(sink.received);
    }
    const int64_t k = std::min(n - done, sink.size - (sink.received - sink.written));
    const int64_t N = sink.received;
    for (int64_t P = (N + B - 1) / B * B; P < N + k; P += B) slot(P) = id(done + (P - N));
    std::memcpy(g_area + (N - sink.written), text + done, static_cast<std::size_t>(k));
    sink.received = N + k;
    done += k;
  }
}

// The stream as the stream's road leaves it after the bytes before written: positioned there
// (the position the C library keeps is brought in line with the descriptor's), with the bytes
// after written pending. Given in two pieces, so that a last block that exactly fills the
// buffer stays pending: the first piece puts the stream in its writing state.
void hand_to_stream() {
  std::FILE* f = sink.c->stream;
  const auto pending = static_cast<std::size_t>(sink.received - sink.written);
  if (fseeko(f, sink.written, SEEK_SET) != 0) report_host_error();
  if (pending == 0) return;
  if (fwrite_unlocked(g_area, 1, 1, f) != 1 ||
      fwrite_unlocked(g_area + 1, 1, pending - 1, f) != pending - 1) {
    report_host_error();
  }
}

}  // namespace

bool take_record_area(Connection& c) {
  if (stream_road_forced || c.standard || c.device || c.access != Access::sequential) {
    return false;
  }
  std::FILE* f = c.stream;
  const int fd = fileno(f);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A fully buffered stream that can write, nothing pending, at the file's start: its blocks
  // then start at multiples of B.
  const std::size_t B = __fbufsize(f);
  if (__fwritable(f) == 0 || __flbf(f) != 0 || __fpending(f) != 0) return false;
  if (B < kMinBlock || B > kMaxBlock || (B & (B - 1)) != 0) return false;
  if (ftello(f) != 0 || lseek(fd, 0, SEEK_CUR) != 0) return false;
  if (!area_storage()) return false;
  struct statfs fs;
  sink = {&c,
          fd,
          static_cast<int64_t>(B),
          static_cast<int64_t>(g_area_size),
          0,
          0,
          fstatfs(fd, &fs) == 0 && fs.f_type == kTmpfsMagic};
  g_area_unit = &c;
  return true;
}

void put_record_text(const char* text, std::size_t n) {
  copy(text, static_cast<int64_t>(n), [](int64_t) {
    return Statement{sink.c->record_number, statement_location()};
  });
}

void put_records(const char* text, int64_t count, std::size_t size) {
  const int64_t first = sink.c->record_number + 1;
  sink.c->record_number += count;
  const auto each = static_cast<int64_t>(size);
  copy(text, count * each, [first, each, location = statement_location()](int64_t i) {
    return Statement{first + i / each, location};
  });
}

void settle_records() {
  if (sink.received > sink.written) {
    const int64_t last = (sink.received - 1) / sink.block * sink.block;
    if (last > sink.written) write_through(last);
  }
  g_area_unit = nullptr;
  writeback_stop();
  hand_to_stream();
}

void abandon_records() {
  writeback_stop();
  if (g_area_unit != nullptr) {
    g_area_unit = nullptr;
    std::FILE* f = sink.c->stream;
    if (fseeko(f, sink.written, SEEK_SET) == 0) {
      fwrite_unlocked(g_area, 1, static_cast<std::size_t>(sink.received - sink.written), f);
    }
  }
  std::free(g_area);
  g_area = nullptr;
  g_area_size = 0;
}

}  // namespace tavik::textio::detail

namespace tavik::textio {

void set_stream_road(bool forced) {
  detail::stream_road_forced = forced;
}

void allow_helper_threads(bool allowed) {
  detail::allow_writeback_helper(allowed);
}

}  // namespace tavik::textio
