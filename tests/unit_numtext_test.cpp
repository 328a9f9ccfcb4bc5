// The conversion core: the field table, the digit generators on their own, and a sampled
// comparison with the reference built from the C library's exact expansion.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/allocation_count.h"
#include "textio/numtext.h"
#include "textio/numtext_detail.h"
#include "tools/numtext_fields.h"
#include "tools/numtext_reference.h"

namespace {

namespace ref = numtext_reference;
using numtext_fields::fmt_f;
using numtext_fields::fmt_g;
using numtext_fields::fmt_i;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

float from_bits(uint32_t b) {
  return std::bit_cast<float>(b);
}

// ---- The fields of single values -------------------------------------------------------------

struct RealCase {
  float x;
  char editing;  // 'F' or 'G' (general, w 15, d 7, e 2)
  int w, d;
  const char* field;
};

const RealCase kRealCases[] = {
    {0.125f, 'F', 7, 2, "   0.13"},
    {2.675f, 'F', 7, 2, "   2.67"},
    {-0.005f, 'F', 7, 2, "   0.00"},
    {-0.0f, 'F', 7, 2, "   0.00"},
    {-999.99f, 'F', 7, 2, "-999.99"},
    {-1000.0f, 'F', 7, 2, "*******"},
    {9999.996f, 'F', 7, 2, "*******"},
    {-kInf, 'F', 7, 2, "   -Inf"},
    {kInf, 'F', 7, 2, "    Inf"},
    {0.0833333f, 'F', 20, 18, "0.083333298563957214"},
    {0.0769231f, 'F', 20, 18, "0.076923102140426636"},
    {-0.08f, 'F', 20, 18, "-.079999998211860657"},
    {0.0f, 'F', 20, 18, "0.000000000000000000"},
    {-0.0f, 'F', 20, 18, "0.000000000000000000"},
    {1.5f, 'F', 20, 18, "1.500000000000000000"},
    {-1.5f, 'F', 20, 18, "********************"},
    {10.0f, 'F', 20, 18, "********************"},
    {kNaN, 'F', 20, 18, "                 NaN"},
    {-kNaN, 'F', 20, 18, "                 NaN"},
    {kNaN, 'F', 2, 0, "**"},
    // Rounding at the units place: q = 0 keeps the point; below 1/2 the digit is 0.
    {0.3f, 'F', 3, 0, " 0."},
    {0.5f, 'F', 3, 0, " 1."},
    {-0.5f, 'F', 3, 0, "-1."},
    {-0.3f, 'F', 3, 0, " 0."},
    // The 0 before the point goes only when exactly one column is missing.
    {0.5f, 'F', 3, 2, ".50"},
    {-0.5f, 'F', 4, 2, "-.50"},
    {-0.5f, 'F', 3, 2, "***"},
    {0.0f, 'G', 15, 7, "   0.000000    "},
    {-0.0f, 'G', 15, 7, "   0.000000    "},
    {0.1f, 'G', 15, 7, "  0.1000000    "},
    {0.099999994f, 'G', 15, 7, "  9.9999994E-02"},
    {12.5f, 'G', 15, 7, "   12.50000    "},
    {-97.25f, 'G', 15, 7, "  -97.25000    "},
    {-179.99998f, 'G', 15, 7, "  -180.0000    "},
    {9999999.0f, 'G', 15, 7, "   9999999.    "},
    {10000000.0f, 'G', 15, 7, "  1.0000000E+07"},
    {0.001234f, 'G', 15, 7, "  1.2340000E-03"},
    {from_bits(1), 'G', 15, 7, "  1.4012985E-45"},
    {kNaN, 'G', 15, 7, "            NaN"},
    {-kInf, 'G', 15, 7, "           -Inf"},
    {FLT_MAX, 'G', 15, 7, "  3.4028235E+38"},
    {-FLT_MAX, 'G', 15, 7, " -3.4028235E+38"},
    {0.99999994f, 'G', 15, 7, "  0.9999999    "},
    // 9.9996 has 5 digits 9.9996 but rounds to 10.000 at 4: the F form is taken again with
    // one decimal fewer.
    {9.9996f, 'G', 12, 4, "   10.00    "},
    // 99.94 at 2 digits rounds to 100, which leaves no fraction place: the E form shows it.
    {99.94f, 'G', 10, 2, "  9.99E+01"},
    {262.75f, 'G', 15, 7, "   262.7500    "},
    {360.0f, 'G', 15, 7, "   360.0000    "},
};

TEST(NumericFields, RealTable) {
  for (const RealCase& c : kRealCases) {
    const std::string got(c.editing == 'F' ? fmt_f(c.x, c.w, c.d) : fmt_g(c.x, c.w, c.d, 2));
    EXPECT_EQ(got, c.field) << c.editing << c.w << "." << c.d << " of " << c.x;
  }
}

struct IntCase {
  int32_t v;
  int w, m;
  const char* field;
};

const IntCase kIntCases[] = {
    {0, 5, 1, "    0"},
    {-1234, 5, 1, "-1234"},
    {-12345, 5, 1, "*****"},
    {123456, 5, 1, "*****"},
    {INT32_MIN, 12, 1, " -2147483648"},
    {INT32_MAX, 12, 1, "  2147483647"},
    {INT32_MIN, 11, 1, "-2147483648"},
    {INT32_MIN, 10, 1, "**********"},
    {7, 5, 3, "  007"},
    {-7, 5, 3, " -007"},
    {-7, 4, 4, "****"},
    {0, 3, 0, "   "},
    {0, 3, 2, " 00"},
    {1, 12, 1, "           1"},
    {181, 12, 1, "         181"},
};

TEST(NumericFields, IntegerTable) {
  for (const IntCase& c : kIntCases) {
    EXPECT_EQ(fmt_i(c.v, c.w, c.m), c.field) << "I" << c.w << "." << c.m << " of " << c.v;
  }
}

TEST(NumericFields, FieldsWiderThanTheInitialBufferGrowIt) {
  // 96 characters is the buffer's first capacity; wider fields must come out whole and exact.
  const float values[] = {0.1f, -3.0e-20f, 123456.78f, from_bits(1), -FLT_MAX};
  for (const float x : values) {
    EXPECT_EQ(fmt_f(x, 200, 150), ref::fmt_f(x, 200, 150)) << x;
    EXPECT_EQ(fmt_f(x, 96, 60), ref::fmt_f(x, 96, 60)) << x;
    EXPECT_EQ(fmt_g(x, 140, 120, 3), ref::fmt_g(x, 140, 120, 3)) << x;
  }
  EXPECT_EQ(fmt_i(-42, 300, 250), ref::fmt_i(-42, 300, 250));
  // Narrow fields after the growth still work.
  EXPECT_EQ(fmt_f(0.125f, 7, 2), "   0.13");
}

TEST(NumericFields, FieldsOfTheSystemsWidthsAllocateNothing) {
  const float values[] = {0.0f, -0.0f, 12.5f,        -97.25f,    0.001234f, 1e-30f,     3e38f,
                          kNaN, -kInf, from_bits(1), 9999999.0f, 0.1f,      -179.99998f};
  char field[32];
  const long before = tavik_test::allocation_count();
  for (const float x : values) {
    tavik::textio::put_g(x, 15, 7, 2, field);
    tavik::textio::put_f(x, 7, 2, field);
    tavik::textio::put_f(x, 20, 18, field);
  }
  for (const int32_t v : {0, 1, -1, INT32_MIN, INT32_MAX}) tavik::textio::put_i(v, 12, 1, field);
  EXPECT_EQ(tavik_test::allocation_count() - before, 0);
}

// ---- The digit generators on their own ---------------------------------------------------------

struct EcvtCase {
  double x;
  int n;
  const char* digits;
  int exponent;
};

const EcvtCase kEcvtCases[] = {
    {0.125, 2, "13", 0},
    {-0.125, 2, "13", 0},
    {9.96, 2, "10", 2},    // carry into a new digit
    {99.5, 2, "10", 3},    // an exact tie goes away from zero
    {2.675, 3, "267", 1},  // 2.67499999999999982236431605997495353221893310546875
    {1.0, 1, "1", 1},
    {0.1, 1, "1", 0},
    {1e23, 3, "100", 24},  // 99999999999999991611392
    {1e23, 17, "99999999999999992", 23},
    {0x1p64, 20, "18446744073709551616", 20},  // first value above the fixed-point range
    {0x1p-64, 5, "54210", -19},                // first value below it: 5.42101086...e-20
    {DBL_MAX, 4, "1798", 309},
    {DBL_TRUE_MIN, 6, "494066", -323},
    {5e-324, 1, "5", -323},
};

// n significant digits of a finite nonzero x (n >= 1), rounded half away from zero: the
// generator of significant digits, from the conversion core's digits and their rounding (the
// exact path of general editing takes the same two steps).
struct Significant {
  std::string digits;
  int32_t exponent;  // the value is 0.D1D2...Dn x 10^exponent
  bool negative;
  std::string_view view() const { return digits; }
};

Significant ecvt(double x, int32_t n) {
  namespace detail = tavik::textio::detail;
  const detail::ExactDigits raw = detail::exact_digits(x, n + 1, INT32_MAX);
  std::string digits(static_cast<std::size_t>(n), '\0');
  const int32_t carry = detail::round_digits(raw, n, digits.data());
  return {digits, raw.exponent + carry, std::signbit(x)};
}

TEST(DigitGenerators, Ecvt) {
  for (const EcvtCase& c : kEcvtCases) {
    const auto r = ecvt(c.x, c.n);
    EXPECT_EQ(r.view(), c.digits) << c.x << " n=" << c.n;
    EXPECT_EQ(r.exponent, c.exponent) << c.x << " n=" << c.n;
    EXPECT_EQ(r.negative, std::signbit(c.x)) << c.x;
  }
}

struct FcvtCase {
  double x;
  int q;
  const char* digits;
  int p;
};

const FcvtCase kFcvtCases[] = {
    {0.0, 3, "000", 0},
    {-0.0, 0, "", 0},
    {0.3, 0, "0", 1},  // a value below 1/2 keeps one digit 0
    {0.5, 0, "1", 1},
    {0.001, 2, "00", 0},
    {0.005, 2, "01", 0},  // 0.005000000000000000104083408558608425664715468883514404296875
    {0.125, 2, "13", 0},
    {0.96, 1, "10", 1},
    {9.96, 1, "100", 2},
    {123.456, 2, "12346", 3},
    {-123.456, 0, "123", 3},
    {1e20, 1, "1000000000000000000000", 21},
    {1e-30, 29, "00000000000000000000000000000", 0},
    {6e-30, 29, "00000000000000000000000000001", 0},
};

TEST(DigitGenerators, Fcvt) {
  for (const FcvtCase& c : kFcvtCases) {
    const auto r = tavik::textio::detail::fcvt(c.x, c.q);
    EXPECT_EQ(r.view(), c.digits) << c.x << " q=" << c.q;
    EXPECT_EQ(r.exponent, c.p) << c.x << " q=" << c.q;
    EXPECT_EQ(r.negative, std::signbit(c.x)) << c.x;
  }
}

TEST(DigitGenerators, ConvInt) {
  const struct {
    int32_t v;
    const char* digits;
  } cases[] = {{0, ""},
               {5, "5"},
               {-5, "5"},
               {10, "10"},
               {99, "99"},
               {100, "100"},
               {-1234567890, "1234567890"},
               {INT32_MIN, "2147483648"},
               {INT32_MAX, "2147483647"}};
  for (const auto& c : cases) {
    const auto r = tavik::textio::detail::conv_int(c.v);
    EXPECT_EQ(r.view(), c.digits) << c.v;
    EXPECT_EQ(r.negative, c.v < 0) << c.v;
  }
}

TEST(DigitGenerators, PutBuf) {
  using tavik::textio::detail::put_buf;
  using tavik::textio::detail::Sign;
  const struct {
    int w;
    Sign sign;
    const char* text;
    const char* field;
  } cases[] = {
      {5, Sign::none, "1.5", "  1.5"},  {5, Sign::minus, "1.5", " -1.5"},
      {4, Sign::minus, "1.5", "-1.5"},  {3, Sign::minus, "1.5", "***"},
      {4, Sign::minus, "0.25", "-.25"}, {3, Sign::none, "0.25", ".25"},
      {3, Sign::minus, "0.25", "***"},  {2, Sign::none, "10.", "**"},
      {1, Sign::none, "0.", "."},       {6, Sign::minus, "Inf", "  -Inf"},
  };
  for (const auto& c : cases) {
    std::string field(static_cast<std::size_t>(c.w), '\0');
    put_buf(c.w, c.sign, c.text, field.data());
    EXPECT_EQ(field, c.field) << c.text << " in " << c.w;
  }
}

// ---- Sampled comparison with the reference ----------------------------------------------------

// Every exponent with random significands, values on both sides of decimal ties, subnormals
// and the largest floats, both signs.
std::vector<float> sample_floats() {
  std::vector<float> v;
  std::mt19937 gen(20240611);
  std::uniform_int_distribution<uint32_t> mantissa(0, (1u << 23) - 1);
  for (uint32_t exp = 0; exp < 255; ++exp) {
    for (int i = 0; i < 40; ++i) v.push_back(from_bits(exp << 23 | mantissa(gen)));
    v.push_back(from_bits(exp << 23));
    v.push_back(from_bits(exp << 23 | ((1u << 23) - 1)));
  }
  // Decimal ties at 1 to 9 places and the floats next to them: k + 1/2 units of the last place.
  for (int places = 0; places <= 9; ++places) {
    const double unit = std::pow(10.0, -places);
    for (int i = 0; i < 300; ++i) {
      const double tie = (std::uniform_int_distribution<int>(0, 99999)(gen) + 0.5) * unit;
      const float t = static_cast<float>(tie);
      v.insert(v.end(), {t, std::nextafter(t, 0.0f), std::nextafter(t, kInf)});
    }
  }
  for (const float t : {0.125f, 2.675f, 0.005f, 9999.995f, 0.5f, 1.5f, 2.5f, 999999.5f, 9999999.5f,
                        0.99999995f, 0.09999999f, 0x1p-63f, 0x1p64f, 0x1p-34f}) {
    v.insert(v.end(), {t, std::nextafter(t, 0.0f), std::nextafter(t, kInf)});
  }
  for (uint32_t b = 1; b < 64; ++b) v.push_back(from_bits(b));
  for (uint32_t b = 0; b < 64; ++b) v.push_back(from_bits(0x7f7fffffu - b));
  // Degrees as the grid writes them: latitudes and longitudes on a fine step.
  for (int i = -1800; i <= 3600; i += 7) v.push_back(static_cast<float>(i) * 0.1f);
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  return v;
}

TEST(SampledComparison, FieldsMatchTheExactReference) {
  struct Editing {
    char kind;
    int w, d, e;
  };
  const Editing editings[] = {{'G', 15, 7, 2}, {'F', 7, 2, 0},  {'F', 20, 18, 0},
                              {'F', 12, 0, 0}, {'F', 30, 5, 0}, {'F', 60, 45, 0},
                              {'G', 12, 4, 2}, {'G', 10, 2, 2}, {'G', 16, 8, 3}};
  int differed = 0;
  for (const float x : sample_floats()) {
    const ref::Expansion exp = ref::expand(x);
    for (const Editing& ed : editings) {
      const std::string got(ed.kind == 'F' ? fmt_f(x, ed.w, ed.d) : fmt_g(x, ed.w, ed.d, ed.e));
      const std::string want =
          ed.kind == 'F' ? ref::fmt_f(exp, ed.w, ed.d) : ref::fmt_g(exp, ed.w, ed.d, ed.e);
      if (got != want && ++differed <= 20) {
        ADD_FAILURE() << ed.kind << ed.w << "." << ed.d << " of " << std::bit_cast<uint32_t>(x)
                      << " (" << x << "): got [" << got << "] want [" << want << "]";
      }
    }
  }
  EXPECT_EQ(differed, 0);
}

TEST(SampledComparison, IntegersMatchTheReference) {
  std::mt19937 gen(7);
  std::vector<int32_t> values = {0, 1, -1, 9, 10, 99, 100, INT32_MIN, INT32_MAX, INT32_MIN + 1};
  for (int64_t p = 1; p <= 1000000000; p *= 10) {
    values.insert(values.end(), {static_cast<int32_t>(p), static_cast<int32_t>(p - 1),
                                 static_cast<int32_t>(-p), static_cast<int32_t>(1 - p)});
  }
  for (int i = 0; i < 5000; ++i) values.push_back(static_cast<int32_t>(gen()));
  for (const int32_t v : values) {
    for (const auto& [w, m] : {std::pair{12, 1}, {5, 1}, {11, 1}, {10, 0}, {8, 6}, {3, 3}}) {
      ASSERT_EQ(fmt_i(v, w, m), ref::fmt_i(v, w, m)) << "I" << w << "." << m << " " << v;
    }
  }
}

// The generators take any double: across the whole exponent range, through the 64-bit and the
// 128-bit fraction paths and the C library outside them.
TEST(SampledComparison, GeneratorsMatchTheReferenceOnDoubles) {
  std::mt19937_64 gen(99);
  int differed = 0;
  for (uint64_t exp = 0; exp < 2047; exp += 1) {
    for (int i = 0; i < 6; ++i) {
      const uint64_t bits =
          exp << 52 | (gen() & ((uint64_t{1} << 52) - 1)) | (i % 2 ? uint64_t{1} << 63 : 0);
      const double x = std::bit_cast<double>(bits);
      if (x == 0) continue;
      const ref::Expansion e = ref::expand(x);
      const int n = 1 + static_cast<int>(gen() % 25);
      const int q = static_cast<int>(gen() % 40);
      const auto ge = ecvt(x, n);
      const ref::Ecvt re = ref::ecvt(e, n);
      if ((ge.view() != re.digits || ge.exponent != re.exponent) && ++differed <= 10) {
        ADD_FAILURE() << "ecvt " << x << " n=" << n << ": " << ge.view() << " " << ge.exponent
                      << " want " << re.digits << " " << re.exponent;
      }
      if (std::fabs(x) > 1e30) continue;  // fcvt of huge values: 10^30 digits and more
      const auto gf = tavik::textio::detail::fcvt(x, q);
      const ref::Fcvt rf = ref::fcvt(e, q);
      if ((gf.view() != rf.digits || gf.exponent != rf.p) && ++differed <= 10) {
        ADD_FAILURE() << "fcvt " << x << " q=" << q << ": " << gf.view() << " " << gf.exponent
                      << " want " << rf.digits << " " << rf.p;
      }
    }
  }
  EXPECT_EQ(differed, 0);
}

}  // namespace
