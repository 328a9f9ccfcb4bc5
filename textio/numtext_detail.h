// Internals of the conversion core: the digit generators, the integer digits and the field
// layout. The writers use textio/numtext.h; tests reach these directly.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tavik::textio::detail {

// The 100 two-digit strings "00" to "99", one pair per value.
inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of u, two at a time, so that they end just before end, and
// returns their first character; u = 0 gives no digit at all.
inline char* digits_before(char* end, uint32_t u) {
  char* p = end;
  while (u >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * u, 2);
  } else if (u != 0) {
    *--p = static_cast<char>('0' + u);
  }
  return p;
}

inline constexpr uint64_t kPow10[20] = {1ULL,
                                        10ULL,
                                        100ULL,
                                        1000ULL,
                                        10000ULL,
                                        100000ULL,
                                        1000000ULL,
                                        10000000ULL,
                                        100000000ULL,
                                        1000000000ULL,
                                        10000000000ULL,
                                        100000000000ULL,
                                        1000000000000ULL,
                                        10000000000000ULL,
                                        100000000000000ULL,
                                        1000000000000000ULL,
                                        10000000000000000ULL,
                                        100000000000000000ULL,
                                        1000000000000000000ULL,
                                        10000000000000000000ULL};

// Number of decimal digits of v > 0: the bit length times 1233/4096 (just above log10(2)) is
// the count or one less.
inline int decimal_length(uint64_t v) {
  const int t = ((64 - std::countl_zero(v)) * 1233) >> 12;
  return t + (v >= kPow10[t] ? 1 : 0);
}

// Result of a digit generator. The digits live in the generator's scratch area (the calling
// thread's own) until the next generation.
struct DigitString {
  const char* digits = nullptr;
  int32_t count = 0;
  // The number of digits before the decimal point (both generators, fcvt and fixed_from, round
  // at a place after the point).
  int32_t exponent = 0;
  bool negative = false;
  std::string_view view() const { return {digits, static_cast<std::size_t>(count)}; }
};

// |x| rounded half away from zero at q digits after the point (x finite, q >= 0).
DigitString fcvt(double x, int32_t q);

// Decimal digits of |v| without leading zeros (none for 0), and whether v < 0.
struct IntDigits {
  char digits[10];
  int32_t count = 0;
  bool negative = false;
  std::string_view view() const { return {digits, static_cast<std::size_t>(count)}; }
};
IntDigits conv_int(int32_t v);

enum class Sign { none, minus };

// w asterisks in out[0 .. w).
void asterisks(int32_t w, char* out);

// The fast paths of integer editing (m <= 1) and general editing (d = 7) are inline, in
// textio/numtext_fast.h; the choice between them and the exact paths is in textio/numtext.h.

// Lays sign and text out right-justified in out[0 .. w); drops a leading "0" before the point
// when exactly one character is missing; w asterisks otherwise. Nothing for w < 1.
void put_buf(int32_t w, Sign sign, std::string_view text, char* out);

// ---- Exact digit generation shared by the generators and the editing routines ----------

// Truncated decimal digits of a finite nonzero magnitude: the value is
// 0.D1D2...Dcount x 10^exponent plus whatever follows, and nothing nonzero follows when exact.
struct ExactDigits {
  const char* digits = nullptr;
  int32_t count = 0;
  int32_t exponent = 0;
  bool exact = false;
};

// Generates the digits of |x| (finite, nonzero) far enough that at least sig_limit significant
// digits, or every digit down to frac_limit places after the point, are present (fewer only
// when the expansion ends before). The digits live in the calling thread's scratch area until
// its next call.
ExactDigits exact_digits(double x, int32_t sig_limit, int32_t frac_limit);

// Rounds the digits half away from zero to keep k significant digits (k >= 1), writing k digits
// to out. Returns 1 when the rounding carried into a new leading digit (out then holds 1 and
// k - 1 zeros, for a value one power of ten higher), else 0.
int32_t round_digits(const ExactDigits& digits, int32_t k, char* out);

// True when rounding to k significant digits (k >= 1) carries into a new leading digit.
bool rounds_to_power(const ExactDigits& digits, int32_t k);

// fcvt's digits, integer-digit count included, from digits generated at least q + 1 places
// after the point (sign not set). The result lives in the generators' output area.
DigitString fixed_from(const ExactDigits& digits, int32_t q);

// The generators' output area of the calling thread, at least n characters (overwritten by
// fcvt and fixed_from).
char* digit_area(std::size_t n);

// The owner of a grown work area. The areas come from malloc, whose null pointer the
// statement reports itself (210), as every buffer of the layer is grown.
struct FreeArea {
  void operator()(char* area) const { std::free(area); }
};

}  // namespace tavik::textio::detail
