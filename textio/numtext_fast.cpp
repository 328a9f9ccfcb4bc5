// Fast paths of the two fields the list-directed writer asks for: integer editing with at
// most one minimum digit and general editing with 7 significant digits in their F form. Both
// write straight into the caller's area, so that the writer can convert into its record.
#include <bit>
#include <cstring>

#include "textio/numtext_detail.h"

namespace textio::detail {
namespace {

constexpr char kBlanks[17] = "                ";

// Blanks in the first w characters (w <= 64), written 16 at a time.
inline void fill_blanks(char* out, int32_t w) {
  for (int32_t i = 0; i < w; i += 16) std::memcpy(out + i, kBlanks, 16);
}

// The 8 decimal digits of n < 10^8 as characters in one 64-bit word, the first digit in the
// lowest byte (the memory order of a little-endian store). Two 4-digit halves in 32-bit lanes,
// split into 2-digit and then 1-digit lanes: n * 10486 >> 20 is n / 100 for n < 43699 and
// n * 103 >> 10 is n / 10 for n < 179, so no lane's quotient is ever off.
inline uint64_t eight_digits(uint32_t n) {
  uint64_t v = uint64_t{n / 10000} | uint64_t{n % 10000} << 32;
  const uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007f0000007fULL;
  v = hundreds | (v - hundreds * 100) << 16;
  const uint64_t tens = ((v * 103) >> 10) & 0x000f000f000f000fULL;
  v = tens | (v - tens * 10) << 8;
  return v | 0x3030303030303030ULL;
}

}  // namespace

bool fast_i(int32_t v, int32_t w, int32_t m, char* out) {
  uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  // Ten digits and a sign fit in 11 columns.
  if (w < 11) {
    const int32_t shown = u == 0 ? m : decimal_length(u);
    if (shown + (v < 0 ? 1 : 0) > w) return false;
  }
  fill_blanks(out, w);
  char* p = out + w;
  while (u >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * u, 2);
  } else if (u != 0 || m == 1) {
    *--p = static_cast<char>('0' + u);
  }
  if (v < 0) p[-1] = '-';
  return true;
}

// General editing with 7 significant digits in the F form, for 2^-4 <= |x| < 2^24. There
// |x| = M / 2^b with M < 2^24 and 0 <= b <= 27, so for k <= 7 M 10^k < 2^48 and
// R = floor(|x| 10^k + 1/2) is exactly (M 10^k + 2^(b-1)) >> b: one multiplication and one
// shift round at the place the field needs.
//
// The form and the integer-digit count p come from the integer part of |x| alone. They are
// decided on |x| rounded to 8 significant digits, and that rounding never carries into a new
// leading digit for a single-precision value: below a power of ten 10^k a float is at most
// 10^k / (1 + 2^-24) < 10^k (1 - 5.9e-8), while a carry needs at least 10^k (1 - 5e-9). So
// |x| < 0.1 takes the E form, 0.1 <= |x| < 1 has p = 0, and otherwise p is the number of
// digits of the integer part, the E form from 10^7 on.
bool fast_g7(float x, int32_t w, int32_t e, char* out) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t biased = (bits >> 23) & 0xff;
  if (biased - (127 - 4) > 27) return false;  // outside [2^-4, 2^24) (unsigned wrap below)
  const uint64_t m = (bits & 0x7fffff) | 0x800000;
  const uint32_t b = 150 - biased;
  const uint64_t integer = m >> b;
  int32_t p = 0;
  if (integer == 0) {
    if (m * 10 < (uint64_t{1} << b)) return false;  // below 0.1
  } else {
    p = decimal_length(integer);
    if (p > 7) return false;  // 10^7 and above
  }
  // The F form rounds at 7 - p places. Should that carry to 10^7 (the value then is within half
  // a unit of 10^p), the point moves one place and the digits are 1000000.
  const uint64_t half = (uint64_t{1} << b) >> 1;
  auto r = static_cast<uint32_t>((m * kPow10[7 - p] + half) >> b);
  if (r >= kPow10[7]) {
    if (p == 7) return false;
    ++p;
    r = static_cast<uint32_t>(kPow10[6]);
  }
  fill_blanks(out, w);
  const int32_t end = w - e - 2;  // the body ends before this column, blanks follow
  int32_t sign_at;
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t v = eight_digits(r) >> 8;  // the 7 digits in bytes 0 to 6
    if (p > 0) {
      // p digits, the point, 7 - p digits: the fraction moves up one byte.
      const uint64_t low = (uint64_t{1} << (8 * p)) - 1;
      v = (v & low) | (uint64_t{'.'} << (8 * p)) | ((v & ~low) << 8);
      std::memcpy(out + end - 8, &v, 8);
      sign_at = end - 9;
    } else {
      v |= uint64_t{' '} << 56;  // the blank that follows the body
      std::memcpy(out + end - 9, "0.", 2);
      std::memcpy(out + end - 7, &v, 8);
      sign_at = end - 10;
    }
  } else {
    char d[8];
    uint32_t n = r;
    for (int i = 6; i >= 0; --i, n /= 10) d[i] = static_cast<char>('0' + n % 10);
    if (p > 0) {
      char* body = out + end - 8;
      std::memcpy(body, d, static_cast<std::size_t>(p));
      body[p] = '.';
      std::memcpy(body + p + 1, d + p, static_cast<std::size_t>(7 - p));
      sign_at = end - 9;
    } else {
      std::memcpy(out + end - 9, "0.", 2);
      std::memcpy(out + end - 7, d, 7);
      sign_at = end - 10;
    }
  }
  if (bits >> 31) out[sign_at] = '-';
  return true;
}

}  // namespace textio::detail
