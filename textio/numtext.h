// Numeric text conversion: exact decimal fields of a fixed width. The module chooses, for each
// field, its fast path (integer editing with at most one minimum digit, general editing with 7
// significant digits in the F form) or the exact path that serves every value; both give the
// same characters.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/numtext_fast.h"

namespace tavik::textio {

// Each result is a view of the conversion buffer, valid until the next conversion.

// Integer editing Iw.m.
std::string_view fmt_i(int32_t v, int32_t w, int32_t m);
// F editing Fw.d of a single-precision value (widened exactly).
std::string_view fmt_f(float x, int32_t w, int32_t d);
// General editing of width w with d significant digits and e exponent digits.
std::string_view fmt_g(float x, int32_t w, int32_t d, int32_t e);

// The same fields written into the caller's area, so that a writer converts straight into its
// record: 1 <= w <= 64, and out has room for w rounded up to a multiple of 16 characters (the
// characters past w are left undefined). Inline, so that a writer's constant widths fold into
// the choice of the path and into the fast path itself. Unlike the views above, safe to call
// from several threads at once.
inline void put_i(int32_t v, int32_t w, int32_t m, char* out);
inline void put_g(float x, int32_t w, int32_t d, int32_t e, char* out);

namespace detail {

// The choice of the path: the fast path's field in out, or false (out untouched) when the
// field takes the exact path.
[[gnu::always_inline]] inline bool fast_field_i(int32_t v, int32_t w, int32_t m, char* out) {
  return w >= 4 && w <= 64 && m <= 1 && fast_i(v, w, m < 0 ? 0 : m, out);
}
[[gnu::always_inline]] inline bool fast_field_g(float x, int32_t w, int32_t d, int32_t e,
                                                char* out) {
  return d == 7 && e >= 0 && w - e - 2 >= 10 && w <= 64 && fast_g7(x, w, e, out);
}

// The exact paths, into the conversion buffer (out of line: taken by few values).
std::string_view exact_i(int32_t v, int32_t w, int32_t m);
std::string_view exact_g(float x, int32_t w, int32_t d, int32_t e);
// The same, copied to out; safe from several threads at once (the work areas are used under a
// lock).
void exact_i_to(int32_t v, int32_t w, int32_t m, char* out);
void exact_g_to(float x, int32_t w, int32_t d, int32_t e, char* out);

}  // namespace detail

[[gnu::always_inline]] inline void put_i(int32_t v, int32_t w, int32_t m, char* out) {
  if (!detail::fast_field_i(v, w, m, out)) [[unlikely]]
    detail::exact_i_to(v, w, m, out);
}

[[gnu::always_inline]] inline void put_g(float x, int32_t w, int32_t d, int32_t e, char* out) {
  if (!detail::fast_field_g(x, w, d, e, out)) [[unlikely]]
    detail::exact_g_to(x, w, d, e, out);
}

}  // namespace tavik::textio
