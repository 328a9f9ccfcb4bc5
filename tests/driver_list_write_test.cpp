// The list-directed writer seen from outside: a driver program writes the records
// (K, 1, 12.5, -97.25) for K = 1 to N to unit 100 and ends the run through end_run, which
// flushes the unit; standard error, the exit status and the files are checked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/legacy_texts.h"
#include "support/run_check.h"

namespace {

using tavik_test::like;
using tavik_test::RunResult;
using tavik_test::Scenario;

// The driver's records K = 1 to n.
std::string records(long n) {
  std::string out;
  for (long k = 1; k <= n; ++k) {
    char line[96];  // room for any long, so the text is never cut
    std::snprintf(line, sizeof line, " %12ld %12d    12.50000       -97.25000    \n", k, 1);
    out += line;
  }
  return out;
}

// On a regular file the stream hands its buffer of st_blksize bytes to the system when it is
// full and more text comes, so a write past the file-size limit fails in the statement whose
// record holds the first byte after the buffer that crosses the limit; the file keeps the
// records up to the limit.
Scenario write_failing_on_a_regular_file() {
  constexpr long kLimit = 10000;
  constexpr long kRecords = 3000;
  constexpr long kRecordLength = 59;
  auto block = std::make_shared<long>(0);
  return {
      .name = "write_failing_on_a_regular_file_ends_the_statement_that_fills_the_buffer",
      .program = LIST_WRITE_DRIVER,
      .args = {std::to_string(kRecords)},
      .env = {{"FOR100", "points.txt"}},
      .file_size_limit = kLimit,
      .err = like("*"),  // names the failing record, which depends on the block size: below
      .status = 127,
      .out = "",
      .files_after = {{"points.txt", records(kRecords).substr(0, kLimit)}},
      .also =
          [block](const RunResult& r) {
            ASSERT_GT(*block, 0);
            ASSERT_LT(kLimit / *block * *block + *block, kRecords * kRecordLength);
            // The buffer that crosses the limit starts at a multiple of the block below it; it
            // is handed over while the record holding the byte after it is written.
            const long failing_record = (kLimit / *block + 1) * *block / kRecordLength + 1;
            EXPECT_EQ(r.err, tavik_test::host_report(
                                 EFBIG, "list-directed write", 100,
                                 tavik_test::unit_line("points.txt", failing_record), 120));
          },
      .inspect =
          [block](const std::string& dir) {
            struct stat st {};
            if (::stat((dir + "/points.txt").c_str(), &st) == 0) *block = st.st_blksize;
          },
  };
}

std::vector<Scenario> scenarios() {
  return {
      // A regular file gets each record in one piece; a pipe is a device and gets the pieces
      // one by one, with the same bytes.
      {.name = "records_reach_the_regular_file_named_by_for100",
       .program = LIST_WRITE_DRIVER,
       .args = {"3"},
       .env = {{"FOR100", "points.txt"}},
       .err = "",
       .status = 0,
       .out = "",
       .files_after = {{"points.txt", records(3)}, {"fort.100", std::nullopt}}},
      {.name = "records_reach_the_pipe_named_by_for100",
       .program = LIST_WRITE_DRIVER,
       .args = {"3"},
       .env = {{"FOR100", "/dev/stdout"}},
       .err = "",
       .status = 0,
       .out = records(3),
       .files_after = {{"fort.100", std::nullopt}}},
      // A write the device refuses ends the statement in which the stream hands its buffer
      // over.
      {.name = "full_device_ends_the_run_with_the_host_error",
       .program = LIST_WRITE_DRIVER,
       .args = {"1000"},
       .env = {{"FOR100", "/dev/full"}},
       .err = like("PGFIO/stdio: No space left on device\n"
                   "PGFIO-F-/list-directed write/unit=100/error code returned by host stdio - 28.\n"
                   " File name = /dev/full    formatted, sequential access   record = #\n"
                   " In source file TAVIK, at line number 120\n"),
       .status = 127,
       .out = "",
       .also =
           [](const RunResult& r) {
             const std::string key = "record = ";
             const std::size_t at = r.err.find(key);
             ASSERT_NE(at, std::string::npos);
             const long record = std::stol(r.err.substr(at + key.size()));
             EXPECT_GE(record, 1);
             EXPECT_LT(record, 1000);
           }},
      write_failing_on_a_regular_file(),
  };
}

class ListWriteRun : public ::testing::TestWithParam<Scenario> {};

TEST_P(ListWriteRun, Run) {
  tavik_test::check_run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Driver, ListWriteRun, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return info.param.name;
                         });

}  // namespace
