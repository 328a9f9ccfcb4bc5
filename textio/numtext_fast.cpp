// Fast paths of the two fields the list-directed writer asks for: integer editing with at
// most one minimum digit and general editing with 7 significant digits in their F form.
#include <bit>
#include <cstring>

#include "textio/numtext_detail.h"

namespace textio::detail {
namespace {

// 64 blanks: a field is cleared with one fixed-size copy.
constexpr char kBlanks[65] = "                                                                ";

}  // namespace

// Integer editing with m <= 1 in at most 64 columns, digits written from the right.
std::string_view fast_i(int32_t v, int32_t w, int32_t m) {
  char* out = field_area(w);
  std::memcpy(out, kBlanks, 64);
  uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  const int32_t shown = u == 0 ? m : decimal_length(u);
  if (shown + (v < 0 ? 1 : 0) > w) return asterisks(w);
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
  return {out, static_cast<std::size_t>(w)};
}

// General editing with 7 significant digits when the F form is taken and
// 2^-4 <= |x| < 2^24. There |x| = M / 2^b with M < 2^24 and 0 <= b <= 27, so for k <= 8
// M 10^k < 2^51 and R = floor(|x| 10^k + 1/2) is exactly (M 10^k + 2^(b-1)) >> b: one
// multiplication and one shift round at any place the field needs. False when the value lies
// outside that range or takes the E form.
bool fast_g7(float x, int32_t w, int32_t e, char* out) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t biased = (bits >> 23) & 0xff;
  if (biased < 127 - 4 || biased > 127 + 23) return false;
  const uint64_t m = (bits & 0x7fffff) | 0x800000;
  const uint32_t b = 150 - biased;
  const uint64_t half = b == 0 ? 0 : uint64_t{1} << (b - 1);
  const auto scaled = [&](int32_t k) { return (m * kPow10[k] + half) >> b; };
  // p: digits before the point once rounded to 8 significant digits.
  const uint64_t integer = m >> b;
  int32_t p = integer == 0 ? 0 : decimal_length(integer);
  if (p == 0) {
    const uint64_t r8 = scaled(8);
    if (r8 < kPow10[7]) return false;  // below 0.1: E form
    if (r8 >= kPow10[8]) p = 1;        // rounds up to 1
  } else if (scaled(8 - p) >= kPow10[8]) {
    ++p;
  }
  if (p > 7) return false;
  // The F form rounds at 7 - p places; a carry to 10^7 moves the point one place.
  int32_t q = 7 - p;
  uint64_t r = scaled(q);
  if (r >= kPow10[7]) {
    if (p == 7) return false;
    q -= 1;
    p += 1;
    r = scaled(q);
  }
  std::memcpy(out, kBlanks, 64);
  const int32_t end = w - e - 2;  // the body ends in this column, blanks follow
  // The 7 digits of r (with leading zeros when p = 0): first as 8 digits from four pairs.
  const auto hi = static_cast<unsigned>(r / 10000);
  const auto lo = static_cast<unsigned>(r % 10000);
  const unsigned pairs[4] = {hi / 100, hi % 100, lo / 100, lo % 100};
  int32_t sign_at;
  if constexpr (std::endian::native == std::endian::little) {
    // Built in a register and stored once: byte i is the i-th character.
    const auto pair = [](unsigned k) {
      uint16_t two;
      std::memcpy(&two, kDigitPairs + 2 * k, 2);
      return uint64_t{two};
    };
    uint64_t v =
        pair(pairs[0]) | pair(pairs[1]) << 16 | pair(pairs[2]) << 32 | pair(pairs[3]) << 48;
    v >>= 8;  // the 7 digits in bytes 0 to 6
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
    for (int i = 0; i < 4; ++i) std::memcpy(d + 2 * i, kDigitPairs + 2 * pairs[i], 2);
    const char* digits = d + 1;
    if (p > 0) {
      char* body = out + end - 8;
      std::memcpy(body, digits, static_cast<std::size_t>(p));
      body[p] = '.';
      std::memcpy(body + p + 1, digits + p, static_cast<std::size_t>(7 - p));
      sign_at = end - 9;
    } else {
      std::memcpy(out + end - 9, "0.", 2);
      std::memcpy(out + end - 7, digits, 7);
      sign_at = end - 10;
    }
  }
  if (bits >> 31) out[sign_at] = '-';
  return true;
}

}  // namespace textio::detail
