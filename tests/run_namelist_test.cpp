// The namelist case table once more, through the whole program: a configuration the reader
// accepts gives the echo of IM and JM (or the grid guard's line), one it rejects gives the
// reader's report alone, with nothing on standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/namelist_cases.h"
#include "support/run_tavik.h"

namespace {

const std::map<int32_t, std::string> kMessages = {
    {225, "lexical error-- unknown token type"},
    {228, "end of file reached without finding group"},
    {229, "end of file reached while processing group"},
    {231, "error on data conversion"},
    {233, "too many constants to initialize group item"},
    {239, "entity name is not member of group"},
    {244, "syntax error - entity name expected"},
    {245, "syntax error within group definition"},
};

std::string i5(int32_t v) {
  char buf[16];
  if (v > 99999 || v < -9999) return "*****";
  std::snprintf(buf, sizeof buf, "%5d", v);
  return buf;
}

bool guarded(int32_t IM, int32_t JM) {
  return (IM < 1 && JM >= 1) || (JM < 1 && IM >= 3) ||
         (IM >= 1 && JM >= 1 && int64_t{IM} * JM > 2147483647);
}

TEST(RunNamelist, TableThroughTheProgram) {
  const auto cases = tavik_test::load_namelist_cases(TAVIK_TEST_DATA "/namelist_cases.txt");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE("namelist_cases.txt line " + std::to_string(c.line) + ": " + c.name);
    tavik_test::RunOptions o;
    o.namelist = tavik_test::decode_input(c.input);
    // The records themselves are not the point here: a character device is never cut.
    o.env = {{"FOR100", "/dev/null"}, {"FOR110", "/dev/null"}};
    const auto r = tavik_test::run_tavik(o);
    if (!c.accepted) {
      ASSERT_TRUE(kMessages.count(c.code)) << c.code;
      EXPECT_EQ(r.status, 127);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "PGFIO-F-" + std::to_string(c.code) + "/namelist read/unit=1/" +
                           kMessages.at(c.code) +
                           ".\n File name = NAMELIST_CONF    formatted, sequential access   "
                           "record = " +
                           std::to_string(c.record) +
                           "\n In source file TAVIK, at line number 104\n");
    } else if (guarded(c.im, c.jm)) {
      EXPECT_EQ(r.status, 127);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "0: GRID: IM = " + std::to_string(c.im) +
                           " and JM = " + std::to_string(c.jm) +
                           " not supported; IM and JM must be at least 1 and IM x JM at most "
                           "2147483647\n");
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.substr(0, 28), "IM    = " + i5(c.im) + "\nJM    = " + i5(c.jm) + "\n");
    }
  }
}

}  // namespace
