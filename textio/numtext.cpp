// Integer, F and general editing into the caller's memory: the exact paths of every field,
// and F editing.
#include "textio/numtext.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "textio/numtext_detail.h"
#include "textio/report.h"

namespace tavik::textio {
namespace detail {
namespace {

// A text area of 96 characters, replaced by one of w + 128 characters when a field of width
// w >= its capacity is asked for. Each thread has its own (below), so that conversions on
// several threads at once need no lock.
class GrowingArea {
 public:
  char* reserve(int64_t w) {
    if (w >= capacity()) grow(w);
    return grown_ != nullptr ? grown_.get() : inline_;
  }

 private:
  int64_t capacity() const { return grown_ != nullptr ? capacity_ : int64_t{sizeof inline_}; }
  void grow(int64_t w) {
    const int64_t capacity = w + 128;
    auto* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(capacity)));
    if (data == nullptr) report_failure(Code::no_memory);
    grown_.reset(data);
    capacity_ = capacity;
  }

  char inline_[96];
  std::unique_ptr<char, FreeArea> grown_;
  int64_t capacity_ = 0;
};

// The body area: the text of a field before it is laid out in the caller's memory.
thread_local GrowingArea g_body;

bool all_zero(const char* digits, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (digits[i] != '0') return false;
  }
  return true;
}

// The layout of an F field from the rounded digits: p integer digits (a 0 when there are
// none), the point, q fraction digits, with the sign, right-justified in w; asterisks when p
// integer digits, the point and q fraction digits pass w.
void f_layout(int32_t w, const DigitString& ds, int32_t q, char* out) {
  const int32_t p = ds.exponent;
  if (int64_t{p} > int64_t{w} - q - 1) return asterisks(w, out);
  // p + 1 + q <= w, or 2 + q <= w + 1 when p = 0: the body never passes w + 1 characters.
  char* body = g_body.reserve(int64_t{w} + 1);
  char* b = body;
  if (p > 0) {
    std::memcpy(b, ds.digits, static_cast<std::size_t>(p));
    b += p;
  } else {
    *b++ = '0';
  }
  *b++ = '.';
  std::memcpy(b, ds.digits + p, static_cast<std::size_t>(q));
  b += q;
  const bool minus = ds.negative && !all_zero(ds.digits, ds.count);
  put_buf(w, minus ? Sign::minus : Sign::none, {body, static_cast<std::size_t>(b - body)}, out);
}

void non_finite(float x, int32_t w, char* out) {
  if (std::isnan(x)) return put_buf(w, Sign::none, "NaN", out);
  put_buf(w, std::signbit(x) ? Sign::minus : Sign::none, "Inf", out);
}

// F form of general editing: d significant digits in w - (e + 2) columns, then e + 2 blanks.
// raw holds the digits of x (nonzero) generated to d + 2 significant digits, which reach every
// place the F form rounds at (p is at least raw.exponent). False, out untouched, when the
// rounding reaches 10^d, which leaves no place for a fraction digit; the caller then takes the
// E form.
bool g_f_form(float x, const ExactDigits* raw, int32_t w, int32_t d, int32_t e, int32_t p,
              char* out) {
  const int32_t n = e + 2;
  const int32_t width = w - n;
  if (width < 1) {
    asterisks(w, out);
    return true;
  }
  int32_t q = d - p;
  DigitString ds;
  if (raw == nullptr) {
    ds = fcvt(x, q);
  } else {
    ds = fixed_from(*raw, q);
    if (ds.exponent != p) {
      q = d - ds.exponent;
      if (q < 0) return false;
      ds = fixed_from(*raw, q);
    }
    ds.negative = std::signbit(x);
  }
  f_layout(width, ds, q, out);
  std::memset(out + width, ' ', static_cast<std::size_t>(n));
  return true;
}

// E form: D1, the point, D2 to D(d+1), "E", the exponent's sign and at least e digits.
void g_e_form(bool negative, const ExactDigits& raw, int32_t w, int32_t d, int32_t e, char* out) {
  char* digits = digit_area(static_cast<std::size_t>(d) + 1);
  const int32_t exponent = raw.exponent + round_digits(raw, d + 1, digits) - 1;
  const uint32_t magnitude =
      exponent < 0 ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
  char exp_digits[12];
  int32_t exp_count = 0;
  for (uint32_t v = magnitude; v != 0 || exp_count == 0; v /= 10) {
    exp_digits[exp_count++] = static_cast<char>('0' + v % 10);
  }
  if (exp_count > e) return asterisks(w, out);
  const int64_t length = int64_t{d} + 4 + e;
  if (length + (negative ? 1 : 0) > w) return asterisks(w, out);
  char* body = g_body.reserve(length);
  char* b = body;
  *b++ = digits[0];
  *b++ = '.';
  std::memcpy(b, digits + 1, static_cast<std::size_t>(d));
  b += d;
  *b++ = 'E';
  *b++ = exponent < 0 ? '-' : '+';
  for (int32_t i = e; i > exp_count; --i) *b++ = '0';
  for (int32_t i = exp_count; i > 0; --i) *b++ = exp_digits[i - 1];
  put_buf(w, negative ? Sign::minus : Sign::none, {body, static_cast<std::size_t>(b - body)}, out);
}

}  // namespace

void asterisks(int32_t w, char* out) {
  std::memset(out, '*', static_cast<std::size_t>(w));
}

IntDigits conv_int(int32_t v) {
  IntDigits r;
  r.negative = v < 0;
  uint32_t u = r.negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  char tmp[10];
  char* end = tmp + sizeof tmp;
  const char* p = digits_before(end, u);
  r.count = static_cast<int32_t>(end - p);
  std::memcpy(r.digits, p, static_cast<std::size_t>(r.count));
  return r;
}

void put_buf(int32_t w, Sign sign, std::string_view text, char* out) {
  if (w < 1) return;
  const int64_t s = sign == Sign::minus ? 1 : 0;
  const auto n = static_cast<int64_t>(text.size());
  if (s + n > w) {
    if (s + n == int64_t{w} + 1 && n >= 2 && text[0] == '0' && text[1] == '.') {
      text.remove_prefix(1);
    } else {
      return asterisks(w, out);
    }
  }
  const auto len = static_cast<int64_t>(text.size());
  const int64_t blanks = w - s - len;
  std::memset(out, ' ', static_cast<std::size_t>(blanks));
  if (s) out[blanks] = '-';
  std::memcpy(out + blanks + s, text.data(), text.size());
}

void exact_i(int32_t v, int32_t w, int32_t m, char* out) {
  if (w < 1) return;
  if (m < 0) m = 0;
  const IntDigits id = conv_int(v);
  const int32_t shown = id.count > m ? id.count : m;
  if (int64_t{shown} + (id.negative ? 1 : 0) > w) return asterisks(w, out);
  const int32_t blanks = w - shown - (id.negative ? 1 : 0);
  std::memset(out, ' ', static_cast<std::size_t>(blanks));
  char* p = out + blanks;
  if (id.negative) *p++ = '-';
  std::memset(p, '0', static_cast<std::size_t>(shown - id.count));
  std::memcpy(p + shown - id.count, id.digits, static_cast<std::size_t>(id.count));
}

void exact_g(float x, int32_t w, int32_t d, int32_t e, char* out) {
  if (w < 1) return;
  if (!std::isfinite(x)) return non_finite(x, w, out);
  if (d < 1) d = 1;
  if (e < 0) e = 0;
  if (x == 0) {
    g_f_form(x, nullptr, w, d, e, 1, out);
    return;
  }
  // One generation serves both forms: d + 1 significant digits decide the form and give the
  // E form's digits, one more decides their rounding.
  const ExactDigits raw = exact_digits(x, d + 2, INT32_MAX);
  const int32_t p = raw.exponent + (rounds_to_power(raw, d + 1) ? 1 : 0);
  if (p >= 0 && p <= d && g_f_form(x, &raw, w, d, e, p, out)) return;
  g_e_form(std::signbit(x), raw, w, d, e, out);
}

}  // namespace detail

using namespace detail;

void put_f(float x, int32_t w, int32_t d, char* out) {
  if (w < 1) return;
  if (d < 0) d = 0;
  if (!std::isfinite(x)) return non_finite(x, w, out);
  // The point and d digits need d + 1 columns at least: with d >= w the field is asterisks
  // whatever the value (f_layout would find p > w - d - 1 for every p >= 0), and the d digits
  // are not formed, however large d is (a zero would otherwise have d zeros formed).
  if (d >= w) return asterisks(w, out);
  if (x == 0) return f_layout(w, fcvt(x, d), d, out);
  // Rounding never lowers the count of integer digits: a value with too many is asterisks
  // before any fraction digit is formed.
  const ExactDigits raw = exact_digits(x, INT32_MAX, d == INT32_MAX ? d : d + 1);
  if (int64_t{raw.exponent} > int64_t{w} - d - 1) return asterisks(w, out);
  DigitString ds = fixed_from(raw, d);
  ds.negative = std::signbit(x);
  f_layout(w, ds, d, out);
}

}  // namespace tavik::textio
