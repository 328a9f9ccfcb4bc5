// A slow, independent reference for the numeric fields: the C library prints the complete
// decimal expansion of the value (a double's expansion is finite and glibc prints it exactly),
// and the rounding and the layout are done here on decimal strings, half away from zero.
// Shared by the tests and the exhaustive verifier; it uses nothing of the conversion core.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace numtext_reference {

// |x| = integer_digits.fraction_digits exactly; integer_digits is "0" below 1.
struct Expansion {
  std::string digits;  // integer digits followed by fraction digits
  int point = 0;       // number of integer digits
  bool negative = false;
};

inline Expansion expand(double x) {
  Expansion r;
  r.negative = std::signbit(x);
  const double a = std::fabs(x);
  // x = M 2^E: -E fraction digits are exact and enough.
  int e = 0;
  std::frexp(a, &e);
  const int fraction = a == 0 ? 0 : std::max(0, 53 - e + 1);
  std::vector<char> text(static_cast<std::size_t>(fraction) + 400);
  std::snprintf(text.data(), text.size(), "%.*f", fraction, a);
  const std::string s(text.data());
  const std::size_t dot = s.find('.');
  r.point = static_cast<int>(dot == std::string::npos ? s.size() : dot);
  r.digits = s.substr(0, static_cast<std::size_t>(r.point));
  if (dot != std::string::npos) r.digits += s.substr(dot + 1);
  return r;
}

// Digit at position i of the expansion (0 past its end).
inline char digit_at(const Expansion& x, long i) {
  return i >= 0 && i < static_cast<long>(x.digits.size()) ? x.digits[static_cast<std::size_t>(i)]
                                                          : '0';
}

// Adds 1 to a decimal string.
inline std::string increment(std::string s) {
  long i = static_cast<long>(s.size()) - 1;
  while (i >= 0 && s[static_cast<std::size_t>(i)] == '9') s[static_cast<std::size_t>(i--)] = '0';
  if (i < 0) return "1" + s;
  ++s[static_cast<std::size_t>(i)];
  return s;
}

inline std::string strip_leading_zeros(const std::string& s) {
  const std::size_t i = s.find_first_not_of('0');
  return i == std::string::npos ? "0" : s.substr(i);
}

// The digits of floor(|x| 10^q + 1/2), without leading zeros ("0" for zero).
inline std::string rounded_fixed(const Expansion& x, int q) {
  std::string kept;
  for (long i = 0; i < x.point + q; ++i) kept += digit_at(x, i);
  if (kept.empty()) kept = "0";
  if (digit_at(x, x.point + q) >= '5') kept = increment(kept);
  return strip_leading_zeros(kept);
}

struct Ecvt {
  std::string digits;
  int exponent = 0;  // value 0.D1D2... x 10^exponent
};

// n significant digits of a nonzero expansion.
inline Ecvt ecvt(const Expansion& x, int n) {
  const long first = static_cast<long>(x.digits.find_first_not_of('0'));
  Ecvt r;
  r.exponent = static_cast<int>(x.point - first);
  for (long i = first; i < first + n; ++i) r.digits += digit_at(x, i);
  if (digit_at(x, first + n) >= '5') r.digits = increment(r.digits);
  if (static_cast<int>(r.digits.size()) > n) {
    r.digits.pop_back();
    ++r.exponent;
  }
  return r;
}

struct Fcvt {
  std::string digits;  // p + q digits
  int p = 0;           // digits before the point
};

inline Fcvt fcvt(const Expansion& x, int q) {
  Fcvt r;
  if (x.digits.find_first_not_of('0') == std::string::npos) {
    r.digits.assign(static_cast<std::size_t>(q), '0');
    return r;
  }
  const std::string big_r = rounded_fixed(x, q);
  r.p = std::max(0, static_cast<int>(big_r.size()) - q);
  r.digits = std::string(static_cast<std::size_t>(r.p + q) -
                             std::min(big_r.size(), static_cast<std::size_t>(r.p + q)),
                         '0') +
             big_r;
  return r;
}

inline std::string put_buf(int w, bool minus, std::string text) {
  const int s = minus ? 1 : 0;
  const int n = static_cast<int>(text.size());
  if (s + n > w) {
    if (s + n == w + 1 && text.rfind("0.", 0) == 0) {
      text.erase(0, 1);
    } else {
      return std::string(static_cast<std::size_t>(w), '*');
    }
  }
  return std::string(static_cast<std::size_t>(w - s - static_cast<int>(text.size())), ' ') +
         (minus ? "-" : "") + text;
}

inline std::string non_finite(double x, int w) {
  if (std::isnan(x)) return put_buf(w, false, "NaN");
  return put_buf(w, std::signbit(x), "Inf");
}

// F layout of p + q digits with p before the point.
inline std::string f_layout(int w, bool negative, const Fcvt& f, int q) {
  if (f.p > w - q - 1) return std::string(static_cast<std::size_t>(w), '*');
  std::string body = f.p > 0 ? f.digits.substr(0, static_cast<std::size_t>(f.p)) : "0";
  body += '.';
  body += f.digits.substr(static_cast<std::size_t>(f.p));
  const bool minus = negative && f.digits.find_first_not_of('0') != std::string::npos;
  return put_buf(w, minus, body);
}

inline std::string fmt_f(const Expansion& x, int w, int d) {
  return f_layout(w, x.negative, fcvt(x, d), d);
}

inline std::string fmt_f(double x, int w, int d) {
  if (!std::isfinite(x)) return non_finite(x, w);
  return fmt_f(expand(x), w, d);
}

inline std::string fmt_g(const Expansion& x, int w, int d, int e) {
  const bool zero = x.digits.find_first_not_of('0') == std::string::npos;
  Ecvt ec;
  int p = 1;
  if (!zero) {
    ec = ecvt(x, d + 1);
    p = ec.exponent;
  }
  if (zero || (p >= 0 && p <= d)) {
    int q = d - p;
    Fcvt f = fcvt(x, q);
    if (!zero && f.p != p) q = d - f.p;
    // Rounding to d digits that reaches 10^d leaves no fraction place: the E form shows it.
    if (q >= 0) {
      if (!zero && f.p != p) f = fcvt(x, q);
      return f_layout(w - e - 2, x.negative, f, q) +
             std::string(static_cast<std::size_t>(e + 2), ' ');
    }
  }
  const int exponent = ec.exponent - 1;
  std::string mag = std::to_string(std::abs(exponent));
  if (static_cast<int>(mag.size()) > e) return std::string(static_cast<std::size_t>(w), '*');
  mag.insert(0, static_cast<std::size_t>(e) - mag.size(), '0');
  const std::string body =
      ec.digits.substr(0, 1) + "." + ec.digits.substr(1) + "E" + (exponent < 0 ? "-" : "+") + mag;
  return put_buf(w, x.negative, body);
}

inline std::string fmt_g(double x, int w, int d, int e) {
  if (!std::isfinite(x)) return non_finite(x, w);
  return fmt_g(expand(x), w, d, e);
}

inline std::string fmt_i(int32_t v, int w, int m) {
  const long long a = std::llabs(static_cast<long long>(v));
  std::string digits = a == 0 ? "" : std::to_string(a);
  if (static_cast<int>(digits.size()) < m)
    digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  const int s = v < 0 ? 1 : 0;
  if (static_cast<int>(digits.size()) + s > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w - s) - digits.size(), ' ') + (v < 0 ? "-" : "") +
         digits;
}

}  // namespace numtext_reference
