// The table of namelist input cases (tests/data/namelist_cases.txt) through the built program:
// a configuration the reader accepts gives the echo of IM and JM (or the grid guard's line),
// one it rejects gives the reader's report alone, with nothing on standard output. A test
// process of its own, kept small, since each of its runs forks it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/legacy_texts.h"
#include "support/namelist_cases.h"
#include "support/run_check.h"

namespace {

using tavik_test::conf;
using tavik_test::Scenario;

// IM or JM as the echo writes it under I5.
std::string i5(int32_t v) {
  char buf[16];
  if (v > 99999 || v < -9999) return "*****";
  std::snprintf(buf, sizeof buf, "%5d", v);
  return buf;
}

// Whether the grid guard refuses the grid: no columns under rows, rows missing under three or
// more columns, or more points than 32 bits count.
bool guarded(int32_t IM, int32_t JM) {
  return (IM < 1 && JM >= 1) || (JM < 1 && IM >= 3) ||
         (IM >= 1 && JM >= 1 && int64_t{IM} * JM > 2147483647);
}

TEST(RunNamelist, TableThroughTheProgram) {
  const auto cases = tavik_test::load_namelist_cases(TAVIK_TEST_DATA "/namelist_cases.txt");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE("namelist_cases.txt line " + std::to_string(c.line) + ": " + c.name);
    Scenario s{.name = "namelist_case_line_" + std::to_string(c.line),
               // The records themselves are not the point here: a character device is never
               // cut.
               .env = {{"FOR100", "/dev/null"}, {"FOR110", "/dev/null"}},
               .files_before = {conf(tavik_test::decode_input(c.input))}};
    if (!c.accepted) {
      ASSERT_NE(tavik_test::namelist_message(c.code), nullptr) << c.code;
      s.status = 127;
      s.err = tavik_test::namelist_report(c.code, c.record);
    } else if (guarded(c.im, c.jm)) {
      s.status = 127;
      s.err = tavik_test::grid_guard_report(c.im, c.jm);
    } else {
      s.status = 0;
      s.out = tavik_test::like(
          tavik_test::literal("IM    = " + i5(c.im) + "\nJM    = " + i5(c.jm) + "\n") + "*");
    }
    tavik_test::check_run(s);
  }
}

}  // namespace
