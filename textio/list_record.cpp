// List-directed records of two integers and two reals, into memory, with the fields and the
// conversions of the list-directed writer.
#include "textio/list_record.h"

#include "textio/list_write_detail.h"
#include "textio/numtext.h"

namespace tavik::textio {
namespace {

using detail::kIntegerWidth;
using detail::kRealDigits;
using detail::kRealExponentDigits;
using detail::kRealWidth;

// The columns of the record: each field after a blank, the newline after the last field.
constexpr std::size_t kFirstInt = 1;
constexpr std::size_t kSecondInt = kFirstInt + kIntegerWidth + 1;
constexpr std::size_t kFirstReal = kSecondInt + kIntegerWidth + 1;
constexpr std::size_t kSecondReal = kFirstReal + kRealWidth + 1;
constexpr std::size_t kNewline = kSecondReal + kRealWidth;
static_assert(kNewline + 1 == kPointRecordSize);

}  // namespace

// The conversions write up to 16 characters from a field's start, which later fields and the
// newline overwrite: the fields go in from left to right, the newline last.
void list_record_text(char* out, int32_t a, int32_t b, float x, float y) {
  out[kFirstInt - 1] = ' ';
  put_i(a, kIntegerWidth, 1, out + kFirstInt);
  out[kSecondInt - 1] = ' ';
  put_i(b, kIntegerWidth, 1, out + kSecondInt);
  out[kFirstReal - 1] = ' ';
  put_g(x, kRealWidth, kRealDigits, kRealExponentDigits, out + kFirstReal);
  out[kSecondReal - 1] = ' ';
  put_g(y, kRealWidth, kRealDigits, kRealExponentDigits, out + kSecondReal);
  out[kNewline] = '\n';
}

}  // namespace tavik::textio
