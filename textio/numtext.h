// Numeric text conversion: exact decimal fields of a fixed width, written into the caller's
// memory. The module chooses, for each field, its fast path (integer editing with at most one
// minimum digit, general editing with 7 significant digits in the F form) or the exact path
// that serves every value; both give the same characters. Every entry may be called from
// several threads at once: the exact path's work areas are each thread's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/numtext_fast.h"

namespace tavik::textio {

// The characters a field of width w takes in the caller's memory: w rounded up to a multiple
// of 16 (the fast paths store 16 characters at a time). The characters past w are left
// undefined.
inline constexpr std::size_t field_room(int32_t w) {
  return w < 1 ? 0 : (static_cast<std::size_t>(w) + 15) / 16 * 16;
}

// Each writes the field of width w >= 1 into out[0 .. w), out having field_room(w) characters;
// nothing for w < 1. put_i and put_g are inline, so that a writer's constant widths fold into
// the choice of the path and into the fast path itself.

// Integer editing Iw.m.
inline void put_i(int32_t v, int32_t w, int32_t m, char* out);
// General editing of width w with d significant digits and e exponent digits.
inline void put_g(float x, int32_t w, int32_t d, int32_t e, char* out);
// F editing Fw.d of a single-precision value (widened exactly).
void put_f(float x, int32_t w, int32_t d, char* out);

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

// The exact paths (out of line: taken by few values).
void exact_i(int32_t v, int32_t w, int32_t m, char* out);
void exact_g(float x, int32_t w, int32_t d, int32_t e, char* out);

}  // namespace detail

[[gnu::always_inline]] inline void put_i(int32_t v, int32_t w, int32_t m, char* out) {
  if (!detail::fast_field_i(v, w, m, out)) [[unlikely]]
    detail::exact_i(v, w, m, out);
}

[[gnu::always_inline]] inline void put_g(float x, int32_t w, int32_t d, int32_t e, char* out) {
  if (!detail::fast_field_g(x, w, d, e, out)) [[unlikely]]
    detail::exact_g(x, w, d, e, out);
}

}  // namespace tavik::textio
