// The list-directed writer: one statement's items as text records of at most 79 characters,
// each beginning with a blank, items separated by one blank.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "textio/list_write_detail.h"
#include "textio/numtext.h"
#include "textio/record_sink.h"
#include "textio/report.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace tavik::textio {
namespace {

// A piece that would make a non-empty record longer than this starts a new record.
constexpr int32_t kLineLimit = 79;
using detail::kIntegerWidth;
using detail::kRealDigits;
using detail::kRealExponentDigits;
using detail::kRealWidth;

// The pieces of the current record (leading blank, items, separators, newline) are collected
// here and handed over in one call when the record ends, and before any piece that would not
// fit: to the record sink (textio/record_sink.h) when the unit's records go to its area, else
// to the stream. Nothing is ever kept across statements. For a fully buffered stream this is
// the same as handing each piece over as it is produced: the C library copies what fits into
// the stream's buffer, hands the full buffer to the system and keeps the rest, whether the text
// comes in one call or in several, so the system receives the same bytes in the same writes and
// a failing write ends the same statement (the same record number in the report). Streams that
// are not fully buffered for certain (standard units, devices) get each piece at once.
constexpr std::size_t kStageSize = 128;
// Room a conversion straight into the stage needs: the blank before the item and the
// conversion's area of a field of up to 16 characters.
constexpr std::size_t kFieldRoom = 16;
constexpr std::size_t kSlotRoom = 1 + kFieldRoom;
static_assert(field_room(kIntegerWidth) <= kFieldRoom && field_room(kRealWidth) <= kFieldRoom);

struct ListStatement {
  std::FILE* stream = nullptr;
  bool to_area = false;  // the record goes to the unit's record area
  int32_t byte_cnt = 0;  // characters of the current record, its leading blank included
  bool record_ended = false;
  bool item_seen = false;
  bool collect = false;     // pieces are collected in the stage
  int32_t slot_limit = -1;  // the line limit when pieces are collected, else -1: no slots
  std::size_t staged = 0;   // characters in the stage
  char stage[kStageSize];
};

ListStatement statement;

// Only the main thread writes a unit's stream (the threaded run's workers format into memory
// and hand the text over on the main thread): no lock is taken.
inline void to_stream(const char* text, std::size_t n) {
  if (statement.to_area) return detail::put_record_text(text, n);
  if (fwrite_unlocked(text, 1, n, statement.stream) != n) report_host_error();
}

// Hands the collected pieces to the stream.
inline void hand_over() {
  if (statement.staged != 0) {
    const std::size_t n = statement.staged;
    statement.staged = 0;
    to_stream(statement.stage, n);
  }
}

void put_text_slow(const char* text, std::size_t n) {
  if (!statement.collect || n > kStageSize) {
    hand_over();
    to_stream(text, n);
    return;
  }
  hand_over();
  std::memcpy(statement.stage, text, n);
  statement.staged = n;
}

inline void put_text(const char* text, std::size_t n) {
  if (statement.collect && statement.staged + n <= kStageSize) [[likely]] {
    std::memcpy(statement.stage + statement.staged, text, n);
    statement.staged += n;
  } else {
    put_text_slow(text, n);
  }
}

inline void put_char(char c) {
  put_text(&c, 1);
}

inline void write_record() {
  if (statement.record_ended) return;
  put_char('\n');
  statement.byte_cnt = 0;
  statement.record_ended = true;
  hand_over();
}

inline void write_item(const char* text, int32_t n) {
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
  put_text(text, static_cast<std::size_t>(n));
  statement.byte_cnt = c;
}

// The item's field goes to the record before anything else is converted.
inline void write_field(const char* field, int32_t n) {
  statement.item_seen = true;
  if (statement.byte_cnt != 0) write_item(" ", 1);
  write_item(field, n);
}

// Where an item of n characters, with the blank before it, is converted straight into the
// stage: when neither the blank (the record's leading blank or a separator) nor the item starts
// a new record (byte_cnt + 1 + n <= 79 holds for an empty record too), and the stage has room
// for the conversion's area. Null otherwise.
inline char* item_slot(int32_t n) {
  if (statement.byte_cnt + 1 + n > statement.slot_limit ||
      statement.staged + kSlotRoom > kStageSize) {
    return nullptr;
  }
  return statement.stage + statement.staged;
}

// The blank and the n characters at the slot join the record; the caller converts the item
// into slot + 1 right after, so that a conversion off the fast path ends the operation.
inline void fill_slot(char* slot, int32_t n) {
  slot[0] = ' ';
  statement.staged += 1 + static_cast<std::size_t>(n);
  statement.byte_cnt += 1 + n;  // leading blank or separator, then the item
  statement.record_ended = false;
  statement.item_seen = true;
}

// The general roads of an item (converted aside, then put piece by piece) and of the end of a
// statement. Kept out of line, so that the common roads in the operations below need no frame
// of their own.
[[gnu::noinline]] void write_int_field(int32_t value) {
  char field[kFieldRoom];
  put_i(value, kIntegerWidth, 1, field);
  write_field(field, kIntegerWidth);
}

[[gnu::noinline]] void write_real_field(float value) {
  char field[kFieldRoom];
  put_g(value, kRealWidth, kRealDigits, kRealExponentDigits, field);
  write_field(field, kRealWidth);
}

[[gnu::noinline]] void end_any_statement() {
  if (!statement.item_seen) {
    put_char(' ');
    statement.byte_cnt = 1;
  }
  write_record();
  hand_over();
  end_statement();
}

}  // namespace

namespace detail {

void write_record() {
  textio::write_record();
}

// Puts n characters into the current record, after its leading blank or, when they would pass
// the line limit, at the start of a new record. A piece in an empty record is never moved.
void write_item(const char* text, int32_t n) {
  textio::write_item(text, n);
}

}  // namespace detail

void list_write_begin(int32_t unit) {
  begin_statement(detail::kListWrite, unit);
  Connection& c = prepare_transfer(unit, Form::formatted, Direction::write);
  statement.stream = c.stream;
  statement.to_area = detail::records_to_area(c);
  statement.byte_cnt = 0;
  statement.record_ended = false;
  statement.item_seen = false;
  statement.collect = !c.standard && !c.device;
  statement.slot_limit = statement.collect ? kLineLimit : -1;
  statement.staged = 0;
  errno = 0;  // a failing write that names no error is reported as an input/output error
}

void list_write_int(int32_t value) {
  char* const slot = item_slot(kIntegerWidth);
  if (slot != nullptr) [[likely]] {
    fill_slot(slot, kIntegerWidth);
    put_i(value, kIntegerWidth, 1, slot + 1);
    return;
  }
  write_int_field(value);
}

void list_write_real(float value) {
  char* const slot = item_slot(kRealWidth);
  if (slot != nullptr) [[likely]] {
    fill_slot(slot, kRealWidth);
    put_g(value, kRealWidth, kRealDigits, kRealExponentDigits, slot + 1);
    return;
  }
  write_real_field(value);
}

void list_write_end() {
  // The newline of a record that holds items, into the stage, and the record to the stream.
  if (statement.item_seen && !statement.record_ended && statement.collect &&
      statement.staged < kStageSize) [[likely]] {
    statement.stage[statement.staged] = '\n';
    const std::size_t n = statement.staged + 1;
    statement.staged = 0;
    statement.byte_cnt = 0;
    statement.record_ended = true;
    to_stream(statement.stage, n);
    end_statement();
    return;
  }
  end_any_statement();
}

bool list_write_records(int32_t unit, const char* text, int64_t count, std::size_t size) {
  const Connection* c = find_unit(unit);
  if (c == nullptr || c != detail::g_area_unit) return false;
  begin_statement(detail::kListWrite, unit);
  detail::put_records(text, count, size);
  end_statement();
  return true;
}

}  // namespace tavik::textio
