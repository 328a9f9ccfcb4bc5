// The conversion entries that write a field into the caller's area, as the list-directed writer
// uses them: on both sides of every condition of the fast paths (value range, width, digits,
// minimum digits), each field against the reference built from the C library's exact
// expansion, into an area that starts out filled with junk, and nothing written past the area.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "textio/numtext.h"
#include "tools/numtext_reference.h"

namespace {

namespace ref = numtext_reference;

constexpr int kGuard = 16;

// An area of w rounded up to 16 characters, filled with junk, with a guard band after it.
struct Area {
  explicit Area(int32_t w) : room((w + 15) / 16 * 16), bytes(room + kGuard, '#') {}
  char* data() { return bytes.data(); }
  std::string field(int32_t w) const { return bytes.substr(0, static_cast<std::size_t>(w)); }
  bool guard_intact() const { return bytes.find_first_not_of('#', room) == std::string::npos; }
  std::size_t room;
  std::string bytes;
};

std::vector<float> sample_floats() {
  std::vector<float> v;
  std::mt19937 gen(1871);
  std::uniform_int_distribution<uint32_t> mantissa(0, (1u << 23) - 1);
  // Every exponent: inside the fast range 2^-4 to 2^24 of general editing and outside it.
  for (uint32_t exp = 0; exp < 255; ++exp) {
    for (int i = 0; i < 24; ++i) v.push_back(std::bit_cast<float>(exp << 23 | mantissa(gen)));
    v.push_back(std::bit_cast<float>(exp << 23));
  }
  // The edges of the fast range and of its forms: 0.1 (E form below), powers of ten whose
  // rounding moves the point, 10^7 (E form from there), 2^-4 and 2^24.
  const float inf = std::numeric_limits<float>::infinity();
  for (const float t : {0.1f, 0.0625f, 1.0f, 9.9999995f, 99.999995f, 999999.94f, 9999999.0f,
                        10000000.0f, 16777216.0f, 0.99999997f, 0.099999994f}) {
    v.insert(v.end(), {t, std::nextafter(t, 0.0f), std::nextafter(t, inf)});
  }
  v.insert(v.end(), {0.0f, inf, std::nanf(""), std::numeric_limits<float>::denorm_min(),
                     std::numeric_limits<float>::max()});
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  return v;
}

TEST(FieldIntoArea, GeneralEditingMatchesTheReference) {
  struct Editing {
    int32_t w, d, e;
  };
  // The writer's field first; then the narrowest fast width, one narrower, other digit and
  // exponent counts, and the widest area the entry takes.
  const Editing editings[] = {{15, 7, 2}, {12, 7, 0}, {11, 7, 0}, {14, 7, 3},
                              {15, 6, 2}, {16, 8, 2}, {64, 7, 2}, {64, 7, 40}};
  int differed = 0;
  for (const float x : sample_floats()) {
    for (const Editing& ed : editings) {
      Area area(ed.w);
      tavik::textio::put_g(x, ed.w, ed.d, ed.e, area.data());
      const std::string want = ref::fmt_g(x, ed.w, ed.d, ed.e);
      const std::string got = area.field(ed.w);
      if ((got != want || !area.guard_intact()) && ++differed <= 20) {
        ADD_FAILURE() << "w " << ed.w << " d " << ed.d << " e " << ed.e << " of "
                      << std::bit_cast<uint32_t>(x) << " (" << x << "): got [" << got << "] want ["
                      << want << "]" << (area.guard_intact() ? "" : ", guard hit");
      }
    }
  }
  EXPECT_EQ(differed, 0);
}

TEST(FieldIntoArea, IntegerEditingMatchesTheReference) {
  std::mt19937 gen(29);
  std::vector<int32_t> values = {
      0,     1,      -1,       9,         -9,        10,        9999,
      10000, -10000, 99999999, 100000000, INT32_MIN, INT32_MAX, INT32_MIN + 1};
  for (int i = 0; i < 3000; ++i) values.push_back(static_cast<int32_t>(gen()));
  // The writer's field first; fields too narrow for some values; minimum digits the fast path
  // does not take; the widest area.
  const std::pair<int32_t, int32_t> editings[] = {{12, 1}, {12, 0}, {12, -3}, {5, 1}, {1, 1},
                                                  {8, 0},  {10, 1}, {12, 2},  {9, 6}, {64, 1}};
  for (const int32_t v : values) {
    for (const auto& [w, m] : editings) {
      Area area(w);
      tavik::textio::put_i(v, w, m, area.data());
      ASSERT_EQ(area.field(w), ref::fmt_i(v, w, m)) << "I" << w << "." << m << " " << v;
      ASSERT_TRUE(area.guard_intact()) << "I" << w << "." << m << " " << v;
    }
  }
}

}  // namespace
