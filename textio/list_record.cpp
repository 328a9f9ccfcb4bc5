// List-directed records of two integers and two reals, into memory, with the fields and the
// conversions of the list-directed writer.
#include "textio/list_record.h"

#include "textio/list_write_detail.h"
#include "textio/numtext.h"

namespace textio {

using detail::kIntegerWidth;
using detail::kRealDigits;
using detail::kRealExponentDigits;
using detail::kRealWidth;

// The conversions write up to 16 characters from a field's start, which later fields and the
// newline overwrite.
void list_record_text(char* out, int32_t a, int32_t b, float x, float y) {
  out[0] = ' ';
  put_i(a, kIntegerWidth, 1, out + 1);
  out[13] = ' ';
  put_i(b, kIntegerWidth, 1, out + 14);
  out[26] = ' ';
  put_g(x, kRealWidth, kRealDigits, kRealExponentDigits, out + 27);
  out[42] = ' ';
  put_g(y, kRealWidth, kRealDigits, kRealExponentDigits, out + 43);
  out[58] = '\n';
}

}  // namespace textio
