// The format-directed write statement: walks the compiled format, edits each item with the
// descriptor it meets, lays the fields out in the record buffer and writes the record.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/format_detail.h"
#include "textio/numtext.h"
#include "textio/report.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace tavik::textio {

namespace {

using detail::CompiledFormat;
using detail::FormatEntry;
using detail::FormatOp;

// Positions the record buffer is created with, and added beyond the need when it grows.
constexpr int64_t record_slack = 200;

// The record buffer outlives the statements: created by the first one, kept with its
// capacity, and all blank between statements.
struct RecordBuffer {
  char* data = nullptr;
  int64_t capacity = 0;
};

// State of the statement in progress.
struct Statement {
  Connection* connection = nullptr;
  std::size_t position = 0;  // next entry of the compiled format
  int64_t column = 0;        // 0-based position of the next field
  int64_t high_water = 0;    // one past the rightmost position written: the record's length
  bool record_ended = false;
};

RecordBuffer record;
Statement statement;

// The next data edit descriptor for an item; the end of the format on the way writes the
// record and reverts. Meeting the end twice for one item is an endless scan.
const FormatEntry& next_descriptor() {
  const CompiledFormat& format = detail::compiled_format();
  bool end_met = false;
  for (;;) {
    const FormatEntry& e = format[statement.position];
    if (e.op != FormatOp::end) {
      ++statement.position;
      return e;
    }
    if (end_met) report_failure(Code::infinite_format_scan);
    end_met = true;
    detail::fw_write_record();
    statement.position = static_cast<std::size_t>(e.w);
  }
}

// The record buffer's positions from the column on, at least n of them (raises 210 when they
// cannot be had).
char* room_at_column(int64_t n) {
  if (n > INT64_MAX - statement.column) report_failure(Code::no_memory);
  detail::fw_check_size(statement.column + n);
  return record.data + statement.column;
}

// The n positions at the column hold the next field: the column moves past them.
void advance_column(int64_t n) {
  statement.column += n;
  if (statement.high_water < statement.column) statement.high_water = statement.column;
  statement.record_ended = false;
}

// A number's field of width w converted straight into the record: the room the conversion
// takes past w is blanked again, so that the record stays all blank beyond what it holds.
template <typename Convert>
void place_field(int32_t w, Convert convert) {
  const std::size_t room = field_room(w);
  char* at = room_at_column(static_cast<int64_t>(room));
  convert(at);
  std::memset(at + w, ' ', room - static_cast<std::size_t>(w));
  advance_column(w);
}

}  // namespace

namespace detail {

void fw_check_size(int64_t size) {
  if (size <= record.capacity) return;
  if (size > INT64_MAX - record_slack || static_cast<uint64_t>(size + record_slack) > SIZE_MAX) {
    report_failure(Code::no_memory);
  }
  const int64_t capacity = size + record_slack;
  void* grown = std::realloc(record.data, static_cast<std::size_t>(capacity));
  if (grown == nullptr) report_failure(Code::no_memory);
  record.data = static_cast<char*>(grown);
  std::memset(record.data + record.capacity, ' ',
              static_cast<std::size_t>(capacity - record.capacity));
  record.capacity = capacity;
}

void fw_write_item(const char* text, int64_t n) {
  char* at = room_at_column(n);
  if (n > 0) std::memcpy(at, text, static_cast<std::size_t>(n));
  advance_column(n);
}

void fw_write_record() {
  std::FILE* stream = statement.connection->stream;
  const auto n = static_cast<std::size_t>(statement.high_water);
  errno = 0;
  if (n > 0 && fwrite_unlocked(record.data, 1, n, stream) != n) report_host_error();
  if (putc_unlocked('\n', stream) == EOF) report_host_error();
  std::memset(record.data, ' ', n);
  statement.column = 0;
  statement.high_water = 0;
  statement.record_ended = true;
}

}  // namespace detail

void format_write_begin(int32_t unit) {
  begin_statement("formatted write", unit);
  statement.connection = &prepare_transfer(unit, Form::formatted, Direction::write);

  // A missing format counts as an empty text.
  const CompiledFormat& format = detail::compiled_format();
  if (format.empty()) report_failure(Code::no_left_parenthesis);
  if (format[0].op == FormatOp::error) report_failure(format[0].w);

  if (record.data == nullptr) {
    record.data = static_cast<char*>(std::malloc(static_cast<std::size_t>(record_slack)));
    if (record.data == nullptr) report_failure(Code::no_memory);
    std::memset(record.data, ' ', static_cast<std::size_t>(record_slack));
    record.capacity = record_slack;
  } else if (statement.high_water > 0) {
    // A statement that failed part-way (under a failure terminator that hands control back)
    // may have left its fields behind.
    std::memset(record.data, ' ', static_cast<std::size_t>(statement.high_water));
  }
  statement.position = 0;
  statement.column = 0;
  statement.high_water = 0;
  statement.record_ended = false;
}

void format_write_chars(const char* text, std::size_t len) {
  const FormatEntry& e = next_descriptor();
  const int64_t n = len > INT64_MAX ? INT64_MAX : static_cast<int64_t>(len);
  switch (e.op) {
    case FormatOp::a_width:
      if (e.w > n) {
        statement.column += e.w - n;  // the positions skipped keep their blanks
        detail::fw_write_item(text, n);
      } else {
        detail::fw_write_item(text, e.w);
      }
      return;
    case FormatOp::a:
      detail::fw_write_item(text, n);
      return;
    default:
      report_failure(Code::descriptor_type_mismatch);
  }
}

void format_write_int(int32_t value) {
  const FormatEntry& e = next_descriptor();
  if (e.op == FormatOp::i) report_failure(Code::invalid_descriptor);
  if (e.op != FormatOp::i_width) report_failure(Code::descriptor_type_mismatch);
  place_field(e.w, [&](char* at) { put_i(value, e.w, e.d, at); });
}

void format_write_real(float value) {
  const FormatEntry& e = next_descriptor();
  if (e.op == FormatOp::f) report_failure(Code::invalid_descriptor);
  if (e.op != FormatOp::f_width) report_failure(Code::descriptor_type_mismatch);
  place_field(e.w, [&](char* at) { put_f(value, e.w, e.d, at); });
}

void format_write_end() {
  const CompiledFormat& format = detail::compiled_format();
  const FormatEntry& e = format[statement.position];
  if (e.op == FormatOp::end) {
    detail::fw_write_record();
    statement.position = static_cast<std::size_t>(e.w);
  }
  if (!statement.record_ended) detail::fw_write_record();
  detail::compiled_format().clear();
  end_statement();
}

}  // namespace tavik::textio
