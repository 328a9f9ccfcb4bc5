// Exact decimal digits of a double: the fixed-point fast path, the C library fallback, the
// rounding of the digits and the generator fcvt built on them. The work areas are each thread's
// own, so that conversions on several threads at once need no lock.
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "textio/numtext_detail.h"
#include "textio/report.h"

namespace tavik::textio::detail {
namespace {

// Fast path: 2^-63 <= |x| < 2^64, biased exponents 960 to 1086. There the integer part fits 64
// bits and the fraction of a 53-bit significand has at most 115 bits below the point.
constexpr int kFastLowBiased = 1023 - 63;
constexpr int kFastHighBiased = 1023 + 63;

// Enough for the fast path (20 integer digits and at most 116 fraction digits) and for the
// complete expansion the fallback reads back (at most 769 significant digits).
constexpr int kRawSize = 832;
thread_local char g_raw[kRawSize];
thread_local char g_printf[kRawSize];

// Output of fcvt, fixed_from and the E form's rounding: 64 characters, enlarged only for wider
// requests.
thread_local char g_out_inline[64];
thread_local std::unique_ptr<char, FreeArea> g_out_grown;
thread_local std::size_t g_out_capacity = 0;

char* out_area(std::size_t n) {
  if (n <= sizeof g_out_inline) return g_out_inline;
  if (g_out_capacity < n) {
    auto* data = static_cast<char*>(std::malloc(n + 64));
    if (data == nullptr) report_failure(Code::no_memory);
    g_out_grown.reset(data);
    g_out_capacity = n + 64;
  }
  return g_out_grown.get();
}

inline void put_pair(char* p, unsigned pair) {
  std::memcpy(p, kDigitPairs + 2 * pair, 2);
}

// Writes the n digits of v (n = decimal_length(v)) ending at end, four digits per division.
inline void put_integer(uint64_t v, char* end) {
  while (v >= 10000) {
    const auto chunk = static_cast<unsigned>(v % 10000);
    v /= 10000;
    end -= 4;
    put_pair(end, chunk / 100);
    put_pair(end + 2, chunk % 100);
  }
  auto rest = static_cast<unsigned>(v);
  if (rest >= 100) {
    end -= 2;
    put_pair(end, rest % 100);
    rest /= 100;
  }
  if (rest >= 10) {
    put_pair(end - 2, rest);
  } else {
    end[-1] = static_cast<char>('0' + rest);
  }
}

// The fraction f / 2^b (0 < f < 2^b) yields two digits per multiplication by 100: the integer
// part of f * 100 / 2^b is the next pair. U must hold f * 100 < 2^(b + 7).
template <typename U>
void fraction_digits(U f, int b, int32_t sig_limit, int32_t frac_limit, ExactDigits& r) {
  const U mask = (U{1} << b) - 1;
  int32_t place = 0;  // fraction digits consumed so far
  for (;;) {
    f *= 100;
    const auto pair = static_cast<unsigned>(f >> b);
    f &= mask;
    place += 2;
    if (r.count == 0) {
      if (pair == 0) {
        r.exponent -= 2;
      } else if (pair < 10) {
        r.exponent -= 1;
        g_raw[r.count++] = static_cast<char>('0' + pair);
      } else {
        put_pair(g_raw, pair);
        r.count = 2;
      }
    } else {
      put_pair(g_raw + r.count, pair);
      r.count += 2;
    }
    if (f == 0 || r.count >= sig_limit || place >= frac_limit) break;
  }
  r.exact = f == 0;
}

ExactDigits fast_digits(uint64_t bits, int32_t sig_limit, int32_t frac_limit) {
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  int e = biased - 1075;
  const int tz = std::countr_zero(m);
  m >>= tz;
  e += tz;
  ExactDigits r;
  r.digits = g_raw;
  uint64_t integer = 0;
  uint64_t f = 0;
  int b = 0;
  if (e >= 0) {
    integer = m << e;  // |x| < 2^64
  } else {
    b = -e;  // at most 115
    if (b < 64) {
      integer = m >> b;
      f = m & ((uint64_t{1} << b) - 1);
    } else {
      f = m;
    }
  }
  if (integer != 0) {
    const int n = decimal_length(integer);
    put_integer(integer, g_raw + n);
    r.count = n;
    r.exponent = n;
    if (f == 0 || n >= sig_limit || frac_limit <= 0) {
      r.exact = f == 0;
      return r;
    }
  }
  if (b <= 57) {
    fraction_digits<uint64_t>(f, b, sig_limit, frac_limit, r);
  } else {
    fraction_digits<unsigned __int128>(f, b, sig_limit, frac_limit, r);
  }
  return r;
}

// Outside the fast range: the C library prints the complete expansion (its digits are exact),
// and the digits are read back truncated. A double M x 2^E with odd M has at most
// 17 + 0.302 E significant digits when E >= 0 and 17 + 0.699 (-E) when E < 0.
ExactDigits printf_digits(double ax, uint64_t bits) {
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  int e = biased == 0 ? -1074 : biased - 1075;
  if (biased != 0) m |= uint64_t{1} << 52;
  e += std::countr_zero(m);
  const int precision = e >= 0 ? 17 + (e * 302 + 999) / 1000 : 17 + (-e * 699 + 999) / 1000;
  std::snprintf(g_printf, sizeof g_printf, "%.*e", precision, ax);
  // "D.DDDD...e+XX": one digit, the point, precision digits, the exponent.
  ExactDigits r;
  r.digits = g_raw;
  g_raw[0] = g_printf[0];
  std::memcpy(g_raw + 1, g_printf + 2, static_cast<std::size_t>(precision));
  int32_t count = precision + 1;
  while (count > 1 && g_raw[count - 1] == '0') --count;
  r.count = count;
  r.exponent = static_cast<int32_t>(std::atoi(g_printf + 3 + precision)) + 1;
  r.exact = true;
  return r;
}

}  // namespace

ExactDigits exact_digits(double x, int32_t sig_limit, int32_t frac_limit) {
  const uint64_t bits = std::bit_cast<uint64_t>(x) & ~(uint64_t{1} << 63);
  const int biased = static_cast<int>(bits >> 52);
  if (biased >= kFastLowBiased && biased <= kFastHighBiased) {
    return fast_digits(bits, sig_limit, frac_limit);
  }
  return printf_digits(std::bit_cast<double>(bits), bits);
}

int32_t round_digits(const ExactDigits& d, int32_t k, char* out) {
  if (k >= d.count) {
    std::memcpy(out, d.digits, static_cast<std::size_t>(d.count));
    std::memset(out + d.count, '0', static_cast<std::size_t>(k - d.count));
    return 0;
  }
  std::memcpy(out, d.digits, static_cast<std::size_t>(k));
  if (d.digits[k] < '5') return 0;
  int32_t i = k - 1;
  while (i >= 0 && out[i] == '9') out[i--] = '0';
  if (i < 0) {
    out[0] = '1';
    return 1;
  }
  ++out[i];
  return 0;
}

bool rounds_to_power(const ExactDigits& d, int32_t k) {
  if (k >= d.count) return false;
  for (int32_t i = 0; i < k; ++i) {
    if (d.digits[i] != '9') return false;
  }
  return d.digits[k] >= '5';
}

DigitString fixed_from(const ExactDigits& raw, int32_t q) {
  DigitString r;
  // R = floor(|x| 10^q + 1/2) keeps k significant digits.
  const int64_t k = raw.count == 0 ? -1 : int64_t{raw.exponent} + q;
  int64_t nd = 0;  // digits of R, 0 for R = 0
  char* out = nullptr;
  if (k >= 1) {
    // k digits and a carry, or q digits once zeros are put on the left.
    out = out_area(static_cast<std::size_t>(k + 1 > q ? k + 1 : q));
    const int32_t carry = round_digits(raw, static_cast<int32_t>(k), out);
    nd = k + carry;
    if (carry) out[k] = '0';
  } else {
    out = out_area(static_cast<std::size_t>(q) + 1);
    if (k == 0 && raw.digits[0] >= '5') {
      out[0] = '1';
      nd = 1;
    }
  }
  r.digits = out;
  if (nd == 0) {
    // R = 0: q zeros, or the single digit 0 when q = 0.
    const int32_t n = q == 0 ? 1 : q;
    std::memset(out, '0', static_cast<std::size_t>(n));
    r.count = n;
    r.exponent = q == 0 ? 1 : 0;
    return r;
  }
  if (nd >= q) {
    r.count = static_cast<int32_t>(nd);
    r.exponent = static_cast<int32_t>(nd - q);
    return r;
  }
  // Fewer digits than fraction places: zeros on the left up to q digits.
  const auto lead = static_cast<std::size_t>(q - nd);
  std::memmove(out + lead, out, static_cast<std::size_t>(nd));
  std::memset(out, '0', lead);
  r.count = q;
  r.exponent = 0;
  return r;
}

DigitString fcvt(double x, int32_t q) {
  if (x == 0) {
    DigitString r;
    char* out = out_area(static_cast<std::size_t>(q));
    std::memset(out, '0', static_cast<std::size_t>(q));
    r.digits = out;
    r.count = q;
    r.exponent = 0;
    r.negative = std::signbit(x);
    return r;
  }
  const int32_t frac_limit = q == INT32_MAX ? q : q + 1;
  DigitString r = fixed_from(exact_digits(x, INT32_MAX, frac_limit), q);
  r.negative = std::signbit(x);
  return r;
}

char* digit_area(std::size_t n) {
  return out_area(n);
}

}  // namespace tavik::textio::detail
