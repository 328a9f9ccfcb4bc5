// The list-directed writer: one statement's items as text records of at most 79 characters,
// each beginning with a blank, items separated by one blank.
#include <cerrno>
#include <cstdio>

#include "textio/list_write_detail.h"
#include "textio/numtext.h"
#include "textio/report.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace textio {
namespace {

// A piece that would make a non-empty record longer than this starts a new record.
constexpr int32_t kLineLimit = 79;
constexpr int32_t kIntegerWidth = 12;
constexpr int32_t kRealWidth = 15;
constexpr int32_t kRealDigits = 7;
constexpr int32_t kRealExponentDigits = 2;

struct ListStatement {
  std::FILE* stream = nullptr;
  int32_t byte_cnt = 0;  // characters of the current record, its leading blank included
  bool record_ended = false;
  bool item_seen = false;
};

ListStatement statement;

// A write that transfers less than asked ends the statement with the host's error number.
[[noreturn]] void fail_write() {
  report_failure(errno != 0 ? errno : EIO);
}

inline void put_char(char c) {
  if (putc_unlocked(c, statement.stream) == EOF) fail_write();
}

inline void put_text(const char* text, std::size_t n) {
  if (fwrite_unlocked(text, 1, n, statement.stream) != n) fail_write();
}

using detail::write_item;
using detail::write_record;

// The item's field goes to the stream before anything else is converted.
void write_field(std::string_view field) {
  statement.item_seen = true;
  if (statement.byte_cnt != 0) write_item(" ", 1);
  write_item(field.data(), static_cast<int32_t>(field.size()));
}

}  // namespace

namespace detail {

void write_record() {
  if (statement.record_ended) return;
  put_char('\n');
  statement.byte_cnt = 0;
  statement.record_ended = true;
}

// Puts n characters into the current record, after its leading blank or, when they would pass
// the line limit, at the start of a new record. A piece in an empty record is never moved.
void write_item(const char* text, int32_t n) {
  statement.record_ended = false;
  int32_t c = statement.byte_cnt + n;
  if (statement.byte_cnt == 0) {
    put_char(' ');
    c += 1;
  } else if (c > kLineLimit) {
    write_record();
    put_char(' ');
    statement.record_ended = false;
    c = n + 1;
  }
  if (n == 1) {
    put_char(*text);
  } else {
    put_text(text, static_cast<std::size_t>(n));
  }
  statement.byte_cnt = c;
}

}  // namespace detail

void list_write_begin(int32_t unit) {
  begin_statement("list-directed write", unit);
  Connection& c = prepare_transfer(unit, Form::formatted, Direction::write);
  statement.stream = c.stream;
  statement.byte_cnt = 0;
  statement.record_ended = false;
  statement.item_seen = false;
  errno = 0;  // a failing write that names no error is reported as an input/output error
}

void list_write_int(int32_t value) {
  write_field(fmt_i(value, kIntegerWidth, 1));
}

void list_write_real(float value) {
  write_field(fmt_g(value, kRealWidth, kRealDigits, kRealExponentDigits));
}

void list_write_end() {
  if (!statement.item_seen) {
    put_char(' ');
    statement.byte_cnt = 1;
  }
  write_record();
  end_statement();
}

}  // namespace textio
