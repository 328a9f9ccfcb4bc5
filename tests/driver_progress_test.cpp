// The run with an observer: it is called at exactly the counts it asked for, within rows and
// across them, and the records, the echo and the exit status are those of the run without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/run_tavik.h"
#include "support/zero_grid.h"

namespace {

using tavik_test::run_tavik;
using tavik_test::RunOptions;
using tavik_test::RunResult;

struct ObserverCase {
  const char* name;
  int IM, JM;
  const char* step;  // records between calls, or "never" (only the call at the start)
};

void PrintTo(const ObserverCase& c, std::ostream* os) {
  *os << c.name;
}

std::string namelist(int IM, int JM) {
  return tavik_test::parmconf(IM, JM, ", dlmd = 0.5, dphd = 0.4, tlm0d = -97, tph0d = 40");
}

// The calls an observer asking every `step` records hears: 0, then each multiple of the step
// up to the total (the run stops a stretch exactly there).
std::string expected_calls(int64_t total, const std::string& step) {
  if (total == 0) return "";
  const std::string tail = " " + std::to_string(total) + "\n";
  std::string out = "0" + tail;
  if (step == "never") return out;
  const int64_t s = std::stoll(step);
  for (int64_t k = s; k <= total; k += s) out += std::to_string(k) + tail;
  return out;
}

class RunObserver : public ::testing::TestWithParam<ObserverCase> {};

TEST_P(RunObserver, HearsTheCountsItAskedForAndChangesNoRecord) {
  const ObserverCase& c = GetParam();
  RunOptions plain;
  plain.namelist = namelist(c.IM, c.JM);
  const RunResult expected = run_tavik(plain);
  ASSERT_EQ(expected.status, 0) << expected.err;

  RunOptions observed = plain;
  observed.program = PROGRESS_DRIVER;
  observed.args = {c.step};
  const RunResult got = run_tavik(observed);
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(got.file("calls"), expected_calls(int64_t{c.IM} * c.JM, c.step));
  for (const char* name : {"fort.100", "fort.110"}) {
    EXPECT_EQ(got.has_file(name), expected.has_file(name)) << name;
    if (expected.has_file(name)) {
      EXPECT_EQ(got.file(name), expected.file(name)) << name;
    }
  }
}

const ObserverCase kCases[] = {
    {"stretches_across_rows", 7, 5, "3"}, {"one_row_a_stretch", 7, 5, "7"},
    {"every_record", 4, 3, "1"},          {"one_long_row", 20, 1, "6"},
    {"one_point_a_row", 1, 20, "4"},      {"step_beyond_the_total", 7, 5, "100"},
    {"only_the_start", 7, 5, "never"},    {"no_points_no_calls", 0, 0, "1"},
};

INSTANTIATE_TEST_SUITE_P(Table, RunObserver, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
