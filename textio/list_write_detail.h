// Internals of the list-directed writer, reachable by tests: the record pieces as the writer
// hands them to the stream of the statement in progress.
#pragma once

#include <cstdint>

namespace tavik::textio::detail {

// The list-directed fields: integers under I12 (at least one digit), reals under general
// editing of width 15 with 7 significant digits and 2 exponent digits.
inline constexpr int32_t kIntegerWidth = 12;
inline constexpr int32_t kRealWidth = 15;
inline constexpr int32_t kRealDigits = 7;
inline constexpr int32_t kRealExponentDigits = 2;

// Puts n characters into the current record (a new one when they would pass column 79).
void write_item(const char* text, int32_t n);
// Ends the current record with a newline unless it has just been ended.
void write_record();

}  // namespace tavik::textio::detail
