// Storage that cannot be had, end to end: the built program under address-space limits from
// below the size it needs to start up to the first limit at which the run completes, in steps
// of one page, so that every allocation of the run fails at some step. Whatever fails, the run
// ends with status 127 and a report on standard error, never by a signal; a run that completes
// writes nothing on standard error and the files of a run without a limit (the first to
// complete has too little room for the record area, whose storage comes last: its record
// files keep the stream's road).
#include <gtest/gtest.h>

#include <string>

#include "support/run_tavik.h"

namespace {

using tavik_test::RunOptions;
using tavik_test::RunResult;

constexpr unsigned long long kStep = 4096;
constexpr unsigned long long kFirstLimit = 1ull << 20;
constexpr unsigned long long kLastLimit = 64ull << 20;  // a run that needs more is a failure too

struct Sweep {
  int runs = 0;
  int reports = 0;          // runs ended with status 127
  int program_reports = 0;  // of those, reports written by the program itself (not the loader)
  unsigned long long first_success = 0;
  RunResult completed;  // the first run that completed
};

bool program_report(const std::string& err) {
  return err.rfind("0: ", 0) == 0 || err.rfind("PGFIO", 0) == 0;
}

Sweep sweep(const std::string& namelist) {
  Sweep s;
  for (unsigned long long limit = kFirstLimit; limit <= kLastLimit; limit += kStep) {
    RunOptions o;
    o.namelist = namelist;
    o.address_space_limit = limit;
    o.stdout_mode = tavik_test::Stream::dev_null;
    const RunResult r = tavik_test::run_tavik(o);
    ++s.runs;
    EXPECT_FALSE(r.timed_out) << "limit " << limit;
    if (r.status == 0) {
      EXPECT_EQ(r.err, "") << "limit " << limit;
      s.first_success = limit;
      s.completed = r;
      break;
    }
    EXPECT_EQ(r.status, 127) << "limit " << limit << ", standard error:\n" << r.err;
    EXPECT_FALSE(r.err.empty()) << "limit " << limit << ": status 127 without a report";
    if (!r.err.empty()) {
      EXPECT_EQ(r.err.back(), '\n') << "limit " << limit << ": " << r.err;
    }
    ++s.reports;
    if (program_report(r.err)) ++s.program_reports;
  }
  return s;
}

class StorageExhaustion : public ::testing::TestWithParam<std::string> {};

TEST_P(StorageExhaustion, EveryLimitEndsWithAReportOrACompleteRun) {
#if defined(TAVIK_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit swept here";
#endif
  const Sweep s = sweep(GetParam());
  EXPECT_NE(s.first_success, 0u) << "no run completed below " << kLastLimit << " bytes";
  RunOptions unlimited;
  unlimited.namelist = GetParam();
  unlimited.stdout_mode = tavik_test::Stream::dev_null;
  const RunResult whole = tavik_test::run_tavik(unlimited);
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(s.completed.files == whole.files) << "limit " << s.first_success;
  // The sweep crossed the limits at which the program itself runs out of storage.
  EXPECT_GT(s.program_reports, 0);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, StorageExhaustion,
                         ::testing::Values(
                             // Fields of 65884 bytes each, from the heap.
                             "&parmconf im = 91, jm = 181, dlmd = 0.0833333, dphd = 0.0769231,"
                             " tlm0d = -97.0, tph0d = 40.0 /\n",
                             // Fields of 1 MiB each, mapped apart from the heap: the text layer's
                             // own storage comes after them.
                             "&parmconf im = 512, jm = 512, dlmd = 0.1, dphd = 0.1 /\n"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.index == 0 ? std::string("regional_grid")
                                                  : std::string("fields_of_one_mib");
                         });

}  // namespace
