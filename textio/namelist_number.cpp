// The number scanner of the namelist reader: classifies the text of a numeric constant and
// converts it to a 64-bit integer or a double.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "textio/namelist_detail.h"
#include "textio/report.h"

namespace tavik::textio::detail {

Scalar scan_number(const char* text, std::size_t len) {
  const auto at = [&](std::size_t i) -> unsigned char {
    return i < len ? static_cast<unsigned char>(text[i]) : 0;
  };
  std::size_t i = 0;
  const bool negative = at(0) == '-';
  if (is_sign(at(0))) ++i;
  const std::size_t int_begin = i;
  while (is_digit(at(i))) ++i;
  const std::size_t int_end = i;
  bool point = false;
  std::size_t frac_begin = i, frac_end = i;
  if (at(i) == '.') {
    point = true;
    frac_begin = ++i;
    while (is_digit(at(i))) ++i;
    frac_end = i;
  }
  if (int_end == int_begin && frac_end == frac_begin) report_failure(Code::conversion_error);

  Scalar result;
  if (!point && i == len) {
    // An integer: the signed decimal number, within the signed 64-bit range.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (std::size_t k = int_begin; k < int_end; ++k) {
      const unsigned digit = static_cast<unsigned char>(text[k]) - '0';
      if (magnitude > (limit - digit) / 10) report_failure(Code::conversion_error);
      magnitude = magnitude * 10 + digit;
    }
    result.kind = ConstKind::integer;
    result.integer =
        negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return result;
  }

  // A real: an optional exponent, with its letter or as a signed number alone; a letter or a
  // sign with no digit after it is passed over.
  char exponent_sign = '+';
  std::size_t exp_begin = i, exp_end = i;
  if (is_exponent_letter(at(i)) || is_sign(at(i))) {
    std::size_t j = i;
    if (is_exponent_letter(at(j))) ++j;
    if (is_sign(at(j))) exponent_sign = text[j++];
    if (is_digit(at(j))) {
      exp_begin = j;
      while (is_digit(at(j))) ++j;
      exp_end = j;
    }
    i = j;
  }
  if (i != len) report_failure(Code::conversion_error);

  // The C library rounds the decimal text to the nearest double; the text handed to it has
  // only digits, one point and an "e", so the "C" locale's point is the only one it can meet.
  char buf[token_max + 8];
  std::size_t n = 0;
  if (negative) buf[n++] = '-';
  std::memcpy(buf + n, text + int_begin, int_end - int_begin);
  n += int_end - int_begin;
  buf[n++] = '.';
  std::memcpy(buf + n, text + frac_begin, frac_end - frac_begin);
  n += frac_end - frac_begin;
  if (exp_end > exp_begin) {
    buf[n++] = 'e';
    buf[n++] = exponent_sign;
    std::memcpy(buf + n, text + exp_begin, exp_end - exp_begin);
    n += exp_end - exp_begin;
  }
  buf[n] = '\0';
  const int saved_errno = errno;
  result.kind = ConstKind::real;
  result.real = std::strtod(buf, nullptr);
  errno = saved_errno;
  return result;
}

}  // namespace tavik::textio::detail
