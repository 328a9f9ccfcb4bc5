// Fast paths of the conversion module: integer editing with at most one minimum digit and
// general editing with 7 significant digits in their F form, the fields of the list-directed
// writer. They write into the caller's area and are inline, so that a writer's constant widths
// fold into them; textio/numtext.h chooses between them and the exact paths, and writers call
// only its entries.
//
// Each writes a field of w <= 64 characters to out, which has room for w rounded up to a
// multiple of 16 characters (the characters past w are left undefined). They are always
// inlined: the compiler's size estimate would otherwise keep them out of line in a writer,
// which then pays a call and a frame for each field.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/numtext_detail.h"

namespace tavik::textio::detail {
namespace fast {

inline constexpr char kBlanks[17] = "                ";

// The 100 pairs " 0" to " 9", then "10" to "99": a leading digit pair without its zero.
inline constexpr char kBlankPairs[201] =
    " 0 1 2 3 4 5 6 7 8 9101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Blanks in the first w characters, written 16 at a time.
inline void fill_blanks(char* out, int32_t w) {
  for (int32_t i = 0; i < w; i += 16) std::memcpy(out + i, kBlanks, 16);
}

// The 8 decimal digits of n < 10^8 as the values 0 to 9 in the bytes of one 64-bit word, the
// first digit in the lowest byte (the memory order of a little-endian store). Two 4-digit
// halves in 32-bit lanes, split into 2-digit and then 1-digit lanes: n * 10486 >> 20 is n / 100
// for n < 43699 and n * 103 >> 10 is n / 10 for n < 179, so no lane's quotient is ever off.
inline uint64_t eight_digit_values(uint32_t n) {
  uint64_t v = uint64_t{n / 10000} | uint64_t{n % 10000} << 32;
  const uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007f0000007fULL;
  v = hundreds | (v - hundreds * 100) << 16;
  const uint64_t tens = ((v * 103) >> 10) & 0x000f000f000f000fULL;
  return tens | (v - tens * 10) << 8;
}

// The same as characters.
inline uint64_t eight_digits(uint32_t n) {
  return eight_digit_values(n) | 0x3030303030303030ULL;
}

// Tables of general editing with 7 significant digits, by the number p of integer digits: the
// scale 10^(7-p) of the rounding and 10^(8-p) of the body, and what turns the body's digit
// values into characters with the point after p digits ('0' - 2 is '.').
struct G7Place {
  uint64_t round_scale;
  uint32_t body_scale;
  uint64_t characters;
};
inline constexpr G7Place kG7Places[8] = {
    {10000000, 100000000, 0x3030303030303030ULL - (2ULL << 0)},
    {1000000, 10000000, 0x3030303030303030ULL - (2ULL << 8)},
    {100000, 1000000, 0x3030303030303030ULL - (2ULL << 16)},
    {10000, 100000, 0x3030303030303030ULL - (2ULL << 24)},
    {1000, 10000, 0x3030303030303030ULL - (2ULL << 32)},
    {100, 1000, 0x3030303030303030ULL - (2ULL << 40)},
    {10, 100, 0x3030303030303030ULL - (2ULL << 48)},
    {1, 10, 0x3030303030303030ULL - (2ULL << 56)},
};

// Digits of the integer part I of a float scaled to 2^(k-4) <= I < 2^(k-3) (4 <= k <= 27): the
// count of 2^(k-4) and the power of ten that, reached, adds one.
struct G7Digits {
  uint32_t threshold;
  int32_t digits;
};
inline constexpr auto kG7Digits = [] {
  struct Table {
    G7Digits at[28];
  } t{};
  for (int k = 4; k < 28; ++k) {
    const uint32_t low = uint32_t{1} << (k - 4);
    int32_t digits = 1;
    uint32_t power = 10;
    while (low >= power) {
      power *= 10;
      ++digits;
    }
    t.at[k] = {power, digits};
  }
  return t;
}();

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

}  // namespace fast

// Integer editing with 0 <= m <= 1 in 4 <= w columns (the digit pairs of values below 10^4 are
// stored as the last 4 characters, their blanks included); false (out untouched) when the field
// is too narrow.
[[gnu::always_inline]] inline bool fast_i(int32_t v, int32_t w, int32_t m, char* out) {
  uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  // Ten digits and a sign always fit in 11 columns.
  if (w < 11) {
    const int32_t shown = u == 0 ? m : decimal_length(u);
    if (shown + (v < 0 ? 1 : 0) > w) return false;
  }
  fast::fill_blanks(out, w);
  if (u < 10000) {
    // Grid indices: two digit pairs, the first one without its leading zero.
    const uint32_t high = u / 100;
    const uint32_t low = u % 100;
    char* const tail = out + w - 2;
    if (high == 0) {
      if (u != 0 || m == 1) std::memcpy(tail, fast::kBlankPairs + 2 * low, 2);
    } else {
      std::memcpy(tail - 2, fast::kBlankPairs + 2 * high, 2);
      std::memcpy(tail, kDigitPairs + 2 * low, 2);
    }
    if (v < 0) out[w - 1 - ((u >= 10) + (u >= 100) + (u >= 1000)) - 1] = '-';
    return true;
  }
  if (fast::kLittleEndian && w >= 8 && u < 100000000) {
    // The 8-digit word with its leading zeros turned into blanks ('0' - 0x10 is ' '), stored
    // as the field's last 8 characters; the sign goes before the first digit shown.
    const int32_t n = u == 0 ? m : decimal_length(u);
    const uint64_t leading = (~uint64_t{0} >> (4 * n)) >> (4 * n);  // the first 8 - n bytes
    const uint64_t word = fast::eight_digits(u) - (leading & 0x1010101010101010ULL);
    std::memcpy(out + w - 8, &word, 8);
    if (v < 0) out[w - n - 1] = '-';
    return true;
  }
  char* p = digits_before(out + w, u);
  if (u == 0 && m == 1) *--p = '0';
  if (v < 0) p[-1] = '-';
  return true;
}

// General editing with 7 significant digits in the F form, for 2^-4 <= |x| < 2^24. There
// |x| = M / 2^27 exactly with M = m 2^k, m the 24-bit significand and k = 0 to 27 from the
// exponent: the integer part is I = M >> 27 and the fraction f / 2^27 with f < 2^27. Rounding
// at q places adds I 10^q, an integer, to the rounded fraction
// F = floor(f 10^q / 2^27 + 1/2) = (f 10^q + 2^26) >> 27, exact in 64 bits (f 10^q < 2^51).
//
// The form and the integer-digit count p come from I alone. They are decided on |x| rounded to
// 8 significant digits, and that rounding never carries into a new leading digit for a
// single-precision value: below a power of ten 10^k a float is at most 10^k / (1 + 2^-24) <
// 10^k (1 - 5.9e-8), while a carry needs at least 10^k (1 - 5e-9). So |x| < 0.1 takes the E
// form, 0.1 <= |x| < 1 has p = 0, and otherwise p is the number of digits of I, the E form from
// 10^7 on. The F form rounds at q = 7 - p places.
//
// The body is the 8 digits of I 10^(8-p) + F, whose digit after the first p is a 0 that becomes
// the point; for p = 0 a 0 goes before it.
//
// Requires e >= 0 and 10 <= w - e - 2; false (out untouched) outside the range or for the E
// form.
[[gnu::always_inline]] inline bool fast_g7(float x, int32_t w, int32_t e, char* out) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t k = ((bits >> 23) & 0xff) - (127 - 4);
  if (k > 27) return false;  // outside [2^-4, 2^24) (unsigned wrap below)
  const uint64_t scaled = uint64_t{(bits & 0x7fffff) | 0x800000} << k;
  uint32_t integer = static_cast<uint32_t>(scaled >> 27);
  int32_t p = 0;
  if (k < 4) {
    if (scaled * 10 < (uint64_t{1} << 27)) return false;  // below 0.1
  } else {
    const fast::G7Digits d = fast::kG7Digits.at[k];
    p = d.digits + (integer >= d.threshold ? 1 : 0);
    if (p > 7) return false;  // 10^7 and above
  }
  const uint64_t fraction = scaled & ((uint64_t{1} << 27) - 1);
  uint32_t rounded = static_cast<uint32_t>(
      (fraction * fast::kG7Places[p].round_scale + (uint64_t{1} << 26)) >> 27);
  if (rounded == fast::kG7Places[p].round_scale) {
    // The fraction rounds up to a unit of the integer part; should that reach 10^p, the point
    // moves one place: the digits are then 1 and six zeros.
    rounded = 0;
    if (++integer == kPow10[p]) {
      if (p == 7) return false;
      ++p;
    }
  }
  fast::fill_blanks(out, w);
  const int32_t end = w - e - 2;  // the body ends before this column, blanks follow
  char* const body = out + end - 8;
  const uint32_t n = integer * fast::kG7Places[p].body_scale + rounded;
  if constexpr (fast::kLittleEndian) {
    const uint64_t word = fast::eight_digit_values(n) + fast::kG7Places[p].characters;
    std::memcpy(body, &word, 8);
  } else {
    uint32_t r = n;
    for (int i = 7; i >= 0; --i, r /= 10) body[i] = static_cast<char>('0' + r % 10);
    body[p] = '.';
  }
  int32_t sign_at = end - 9;
  if (p == 0) out[sign_at--] = '0';
  if (bits >> 31) out[sign_at] = '-';
  return true;
}

}  // namespace tavik::textio::detail
