// List-directed records of two integers and two reals, into memory, with the fields and the
// conversions of the list-directed writer.
#include "textio/list_record.h"

#include <cstring>

#include "textio/list_write_detail.h"
#include "textio/numtext.h"

namespace textio {
namespace {

using detail::kIntegerWidth;
using detail::kRealDigits;
using detail::kRealExponentDigits;
using detail::kRealWidth;

std::mutex g_conversion_lock;

// The fields at their columns, by the conversion module's own choice of path: the fast path
// converts into out (up to 16 characters from the field's start, which later fields and the
// newline overwrite); the exact path uses the module's single work areas, so it runs under
// the lock.
void put_int(char* at, int32_t v) {
  if (detail::fast_field_i(v, kIntegerWidth, 1, at)) [[likely]] {
    return;
  }
  const std::lock_guard<std::mutex> hold(g_conversion_lock);
  detail::exact_i_to(v, kIntegerWidth, 1, at);
}

void put_real(char* at, float x) {
  if (detail::fast_field_g(x, kRealWidth, kRealDigits, kRealExponentDigits, at)) [[likely]] {
    return;
  }
  const std::lock_guard<std::mutex> hold(g_conversion_lock);
  detail::exact_g_to(x, kRealWidth, kRealDigits, kRealExponentDigits, at);
}

}  // namespace

void list_record_text(char* out, int32_t a, int32_t b, float x, float y) {
  out[0] = ' ';
  put_int(out + 1, a);
  out[13] = ' ';
  put_int(out + 14, b);
  out[26] = ' ';
  put_real(out + 27, x);
  out[42] = ' ';
  put_real(out + 43, y);
  out[58] = '\n';
}

std::mutex& conversion_lock() {
  return g_conversion_lock;
}

}  // namespace textio
