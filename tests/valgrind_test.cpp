// The built program under Valgrind's memcheck: a small complete run and a failing read, each
// free of memory errors (an error, a definite leak included, makes the status 99 and puts
// Valgrind's account on standard error), with the outputs of the program unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_tavik.h"

namespace {

using tavik_test::RunOptions;
using tavik_test::RunResult;

const char* const kValgrind = "/usr/bin/valgrind";

RunOptions under_valgrind(const std::string& namelist) {
  RunOptions o;
  o.namelist = namelist;
  o.program = kValgrind;
  o.args = {"-q",
            "--error-exitcode=99",
            "--track-fds=no",
            "--leak-check=full",
            "--errors-for-leak-kinds=definite",
            TAVIK_EXE};
  o.timeout_seconds = 240;
  return o;
}

struct MemcheckCase {
  const char* name;
  const char* namelist;
  int status;
  const char* out;
  const char* err;
};

const MemcheckCase kCases[] = {
    {"complete_run",
     "&parmconf im = 3, jm = 2, dlmd = 0.5, dphd = 0.25, tlm0d = 10.0, tph0d = 50.0 /\n", 0,
     "IM    =     3\nJM    =     2\nDLMD  = 0.500000000000000000\n"
     "DPHD  = 0.250000000000000000\nTLM0D =   10.00\nTPH0D =   50.00\n",
     ""},
    {"failing_read", "! grid\n&parmconf\n nx = 5 /\n", 127, "",
     "PGFIO-F-239/namelist read/unit=1/entity name is not member of group.\n"
     " File name = NAMELIST_CONF    formatted, sequential access   record = 3\n"
     " In source file TAVIK, at line number 104\n"},
};

TEST(Memcheck, SmallRunsAreClean) {
#ifdef TAVIK_SANITIZED
  GTEST_SKIP() << "Valgrind does not run programs built with the address sanitizer";
#endif
  if (access(kValgrind, X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  for (const MemcheckCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunResult r = tavik_test::run_tavik(under_valgrind(c.namelist));
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    // The records are those of the same run without Valgrind.
    RunOptions plain;
    plain.namelist = c.namelist;
    const RunResult p = tavik_test::run_tavik(plain);
    EXPECT_EQ(r.files, p.files);
  }
}

}  // namespace
