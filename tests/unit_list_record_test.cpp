// Records of two integers and two reals in memory, against the worked examples and against
// the run's record statement (the list-directed writer's own statements) on a file, for values
// of every road of the conversions (F form, E form, NaN, infinities, extremes); and from
// several threads at once.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run/records.h"
#include "run/source.h"
#include "support/run_tavik.h"
#include "support/text_layer_fixture.h"
#include "textio/list_record.h"
#include "textio/testing.h"
#include "textio/textio.h"

namespace {

struct Point {
  int32_t a;
  int32_t b;
  float x;
  float y;
};

std::string text_of(const Point& p) {
  char out[tavik::textio::kPointRecordSize];
  tavik::textio::list_record_text(out, p.a, p.b, p.x, p.y);
  return std::string(out, sizeof out);
}

// Every test in a fresh working directory with the text layer's state as at the start of a
// run, so that the statements write a fort.100 of their own.
class ListRecord : public tavik_test::TextLayerTest {};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Values on either side of every boundary of the writer's fields, and a spread of others.
std::vector<Point> points() {
  std::vector<Point> v = {
      {1, 1, 12.5f, -97.25f},
      {1, 2, 0.001234f, 262.75f},
      {91, 181, 0.0f, -0.0f},
      {3, 1, kNaN, 360.0f},
      {INT32_MIN, INT32_MAX, -kInf, kInf},
      {-1, 0, 1.4e-45f, -3.4028235e38f},
      {9999, 10000, 0.1f, 0.099999994f},
      {99999999, 100000000, 9999999.0f, 10000000.0f},
      {-99999999, -100000000, 0.0625f, 0.062499996f},
      {12345, -678, 16777215.0f, 16777216.0f},
      {7, 8, 9.9999995f, 99.99999f},
  };
  std::mt19937 random(20261220);
  for (int i = 0; i < 3000; ++i) {
    const auto bits = static_cast<uint32_t>(random());
    const auto bits2 = static_cast<uint32_t>(random());
    v.push_back({static_cast<int32_t>(random()), static_cast<int32_t>(random() % 20000),
                 std::bit_cast<float>(bits), std::bit_cast<float>(bits2)});
    // Degrees of a grid: latitudes and longitudes with every exponent the records meet.
    const float lat = std::ldexp(static_cast<float>(random() % 1000000) / 1e6f, -(i % 12)) * 90;
    v.push_back({i, i / 7, lat, -lat * 2});
  }
  return v;
}

TEST_F(ListRecord, WorkedExamples) {
  EXPECT_EQ(text_of({1, 1, 12.5f, -97.25f}),
            "            1            1    12.50000       -97.25000    \n");
  EXPECT_EQ(text_of({1, 2, 0.001234f, 262.75f}),
            "            1            2   1.2340000E-03    262.7500    \n");
  EXPECT_EQ(text_of({91, 181, 0.0f, -0.0f}),
            "           91          181    0.000000        0.000000    \n");
  EXPECT_EQ(text_of({3, 1, kNaN, 360.0f}),
            "            3            1             NaN    360.0000    \n");
}

TEST_F(ListRecord, SameTextAsTheStatements) {
  const std::vector<Point> v = points();
  std::string expected;
  for (const Point& p : v)
    tavik::run::write_point(tavik::run::line::all_points, 100, p.a, p.b, p.x, p.y);
  tavik::textio::reset_unit_table();  // flushes and closes fort.100
  const std::string written = tavik_test::read_file(path("fort.100"));
  std::string texts;
  for (const Point& p : v) texts += text_of(p);
  ASSERT_EQ(texts.size(), v.size() * tavik::textio::kPointRecordSize);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::size_t at = i * tavik::textio::kPointRecordSize;
    ASSERT_EQ(texts.substr(at, tavik::textio::kPointRecordSize),
              written.substr(at, tavik::textio::kPointRecordSize))
        << "point " << i;
  }
  EXPECT_EQ(texts.size(), written.size());
}

// Threads converting at once, many of them on the exact roads (whose work areas are each
// thread's own, without a lock), each get the text a single thread gets.
TEST_F(ListRecord, ThreadsAtOnce) {
  const std::vector<Point> v = points();
  std::vector<std::string> alone;
  for (const Point& p : v) alone.push_back(text_of(p));
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < got.size(); ++t) {
    pool.emplace_back([&v, &out = got[t]] {
      for (const Point& p : v) out.push_back(text_of(p));
    });
  }
  for (std::thread& t : pool) t.join();
  for (const auto& g : got) EXPECT_TRUE(g == alone);
}

}  // namespace
