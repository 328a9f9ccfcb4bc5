// The row and column loops of the run: every index from first to last once, in order, and an
// end also when last is the largest 32-bit index (a grid of JM or IM 2147483647), where a
// 32-bit counter would overflow on the step past it and never end.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "run/indices.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The indices a loop takes, stopping after `guard` of them so that a loop that never ends
// shows up as too many values rather than a stuck test.
std::vector<int32_t> taken(int32_t first, int64_t last, std::size_t guard = 16) {
  std::vector<int32_t> values;
  for (const int32_t i : tavik::run::indices(first, last)) {
    values.push_back(i);
    if (values.size() > guard) break;
  }
  return values;
}

TEST(Indices, EndsAtTheLargestIndex) {
  EXPECT_EQ(taken(kMax - 2, kMax), (std::vector<int32_t>{kMax - 2, kMax - 1, kMax}));
  EXPECT_EQ(taken(kMax, kMax), (std::vector<int32_t>{kMax}));
  // The inner ring columns of IM = 2147483647 end one before it.
  EXPECT_EQ(taken(kMax - 3, int64_t{kMax} - 1),
            (std::vector<int32_t>{kMax - 3, kMax - 2, kMax - 1}));
}

TEST(Indices, FromTheSmallestIndex) {
  EXPECT_EQ(taken(kMin, int64_t{kMin} + 1), (std::vector<int32_t>{kMin, kMin + 1}));
}

TEST(Indices, EmptyWhenLastIsBeforeFirst) {
  EXPECT_TRUE(taken(1, 0).empty());                  // JM or IM of 0
  EXPECT_TRUE(taken(1, kMin).empty());               // a negative parameter
  EXPECT_TRUE(taken(2, 1).empty());                  // the inner ring columns of IM = 2
  EXPECT_TRUE(taken(2, int64_t{kMin} - 1).empty());  // IM - 1 for IM = -2147483648
}

// The whole loop over the rows of a 1 x 2147483647 grid: every row once, the last one
// 2147483647, and then the end.
TEST(Indices, WholeLoopOverTheLargestRowCount) {
  int64_t count = 0;
  int64_t sum = 0;
  int32_t last = 0;
  for (const int32_t J : tavik::run::indices(1, kMax)) {
    ++count;
    sum += J;
    last = J;
  }
  EXPECT_EQ(count, int64_t{kMax});
  EXPECT_EQ(sum, int64_t{kMax} * (int64_t{kMax} + 1) / 2);  // each of 1 .. 2147483647 once
  EXPECT_EQ(last, kMax);
}

}  // namespace
