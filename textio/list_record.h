// The text of one list-directed record of two 32-bit integers and two reals, into memory: the
// 59 characters (a blank, I12, a blank, I12, a blank, G15.7, a blank, G15.7, a newline) that
// list_write_begin, list_write_int twice, list_write_real twice and list_write_end hand to the
// stream. For threads that prepare records apart from the statements that write them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavik::textio {

inline constexpr std::size_t kPointRecordSize = 59;

// Writes the record into out[0 .. 59). Safe to call from several threads at once, also while
// one thread runs list-directed write statements: the conversions write into out, and their
// exact roads use work areas of the calling thread's own.
void list_record_text(char* out, int32_t a, int32_t b, float x, float y);

}  // namespace tavik::textio
