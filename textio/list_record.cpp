// List-directed records of two integers and two reals, into memory, with the fields and the
// conversions of the list-directed writer.
#include "textio/list_record.h"

#include <cstring>
#include <string_view>

#include "textio/numtext.h"
#include "textio/numtext_fast.h"

namespace textio {
namespace {

// The list-directed writer's fields: integers under I12 (at least one digit), reals under
// general editing of width 15 with 7 significant digits and 2 exponent digits.
constexpr int32_t kIntegerWidth = 12;
constexpr int32_t kRealWidth = 15;
constexpr int32_t kRealDigits = 7;
constexpr int32_t kRealExponentDigits = 2;

std::mutex g_conversion_lock;

// The fields at their columns: each conversion may write up to 16 characters from its start,
// which later fields and the newline overwrite; the last field's area ends at the newline.
void put_int(char* at, int32_t v) {
  if (detail::fast_i(v, kIntegerWidth, 1, at)) [[likely]] {
    return;
  }
  const std::lock_guard<std::mutex> hold(g_conversion_lock);
  const std::string_view field = fmt_i(v, kIntegerWidth, 1);
  std::memcpy(at, field.data(), kIntegerWidth);
}

void put_real(char* at, float x) {
  if (detail::fast_g7(x, kRealWidth, kRealExponentDigits, at)) [[likely]] {
    return;
  }
  const std::lock_guard<std::mutex> hold(g_conversion_lock);
  const std::string_view field = fmt_g(x, kRealWidth, kRealDigits, kRealExponentDigits);
  std::memcpy(at, field.data(), kRealWidth);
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
