// Units, failure reports and the end of the run seen from outside: a driver program issues the
// statements of a run; standard error byte for byte, the exit status, standard output and the
// files left are checked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/euc_jp.h"
#include "support/run_tavik.h"

namespace {

using tavik_test::RunOptions;
using tavik_test::RunResult;
using tavik_test::Stream;

// The records the driver writes to a unit: its k-th record holds k and the unit number.
std::string records(int unit, int from, int to) {
  std::string out;
  // Both ends are included, and an empty string results when from is greater than to.
  for (int k = from; k <= to; ++k) {
    char line[96];
    // Every record is 57 bytes long: four fields of 12, 12, 14 and 14 characters, four blanks and
    // the newline. An int needs at most 11 characters, so the fields do not widen and 96 bytes are
    // enough. Three records make 171 bytes.
    std::snprintf(line, sizeof line, " %12d %12d %14s %14s\n", k, unit, "1.000000", "2.000000");
    out += line;
  }
  return out;
}

// True when text equals the pattern, in which each '#' stands for a positive decimal number.
bool matches(const std::string& pattern, const std::string& text) {
  // The position in the text; it moves one character for a literal and over a whole run of digits
  // for '#'.
  std::size_t t = 0;
  for (char p : pattern) {
    if (p != '#') {
      if (t >= text.size() || text[t] != p) return false;
      ++t;
      continue;
    }
    // The first digit must be 1 to 9, so "record = 0" does not match "record = #", while "record =
    // 1437" does. The run of digits is then taken to its end, so a pattern must not put a digit
    // right after '#'.
    if (t >= text.size() || text[t] < '1' || text[t] > '9') return false;
    while (t < text.size() && text[t] >= '0' && text[t] <= '9') ++t;
  }
  // Text left over after the pattern is a mismatch, so an extra line on standard error is noticed.
  return t == text.size();
}

// What one echo step prints; a case with "echo:6" expects it six times.
const std::string kEcho = "IM    =     3\n";
// Four lines, hence "read:4" in the cases that read the whole group.
const std::string kConf = "&parmconf\n im=3\n jm=2\n/\n";

// The cases use designated initializers, which must follow the order of the members here. Omitted
// members take the defaults, and these describe a run that fails: a successful case has to state
// status 0.
struct RunCase {
  const char* name;
  std::vector<std::string> steps;
  // Content of NAMELIST_CONF in the run directory; nullopt means that the file is absent.
  std::optional<std::string> namelist = kConf;
  std::vector<std::pair<std::string, std::string>> env = {};
  // Receives the run directory before the driver starts, to set modes or to put pipes, links and
  // older files in place.
  std::function<void(const std::string&)> prepare = nullptr;
  // Set where the expected result rests on permission bits, since root would pass them and the
  // failure would not occur.
  bool unprivileged = false;
  // With dev_full or closed nothing can be collected, so such cases leave out empty even when they
  // have echo steps.
  Stream stdout_mode = Stream::pipe;
  std::string err = "";               // exact, unless err_pattern is set
  const char* err_pattern = nullptr;  // '#' stands for a positive number
  // The same status is expected after a unit failure report and after a failed allocation.
  int status = 127;
  // Compared in failing cases too. The empty default there states that echoed lines still in the
  // buffer are lost, as in record_file_cannot_be_created.
  std::string out = "";
  // Files of the run directory: expected content, or nullopt when the file must not exist.
  std::map<std::string, std::optional<std::string>> files = {};
  // Looks at the run directory for what files cannot express, such as permission bits.
  std::function<void(const std::string&)> inspect = nullptr;
};

std::string path(const std::string& dir, const char* name) {
  return dir + "/" + name;
}

// The unit was not connected, so the file name stands alone; a report on a connected unit adds
// form, access and record number. The location tells the steps apart: 102 is the connect, 103 the
// rewind and 104 the read.
const std::string kMissingConfReport =
    "PGFIO-F-209/OPEN/unit=1/'OLD' specified for file which does not exist.\n"
    " File name = NAMELIST_CONF\n"
    " In source file TAVIK, at line number 102\n";

// Few records stay in the stream buffer, so 3 records to /dev/full (171 bytes) fail only at CLOSE.
// 100000 records (5700000 bytes) fail during a write, at a record that depends on the buffer,
// hence a pattern. At the end the latest connection is closed first, so 110 is reported before
// 100, and standard output comes after the record files. One echo line to a closed standard output
// fails at CLOSE, but 400 lines already fail in a formatted write.
const RunCase kCases[] = {
    {.name = "complete_run",
     .steps = {"open-conf", "rewind", "read:4", "echo:6", "write:100:3", "write:110:2:125", "end"},
     .err = "",
     .status = 0,
     .out = kEcho + kEcho + kEcho + kEcho + kEcho + kEcho,
     .files = {{"fort.100", records(100, 1, 3)},
               {"fort.110", records(110, 1, 2)},
               {"NAMELIST_CONF", kConf}}},
    {.name = "conf_missing",
     .steps = {"open-conf", "rewind", "read:1", "echo:1", "write:100:1", "end"},
     .namelist = std::nullopt,
     .err = kMissingConfReport,
     .files = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
    {.name = "conf_missing_japanese",
     .steps = {"open-conf", "end"},
     .namelist = std::nullopt,
     .env = {{"LANG", "japan"}},
     .err = "PGFIO-F-209/OPEN/unit=1/" +
            tavik_test::to_euc_jp("存在していないファイルに対して'OLD'を指定しています") +
            ".\n File name = NAMELIST_CONF\n In source file TAVIK, at line number 102\n"},
    {.name = "conf_not_readable",
     .steps = {"open-conf", "rewind", "end"},
     .prepare = [](const std::string& dir) { chmod(path(dir, "NAMELIST_CONF").c_str(), 0); },
     .unprivileged = true,
     .err = "PGFIO/stdio: Permission denied\n"
            "PGFIO-F-/OPEN/unit=1/error code returned by host stdio - 13.\n"
            " File name = NAMELIST_CONF\n"
            " In source file TAVIK, at line number 102\n"},
    {.name = "conf_readable_not_writable",
     .steps = {"open-conf", "rewind", "read:4", "write:100:1", "end"},
     .prepare = [](const std::string& dir) { chmod(path(dir, "NAMELIST_CONF").c_str(), 0444); },
     .unprivileged = true,
     .err = "",
     .status = 0,
     .files = {{"NAMELIST_CONF", kConf}, {"fort.100", records(100, 1, 1)}}},
    {.name = "conf_named_pipe",
     .steps = {"open-conf", "rewind", "end"},
     .namelist = std::nullopt,
     .prepare = [](const std::string& dir) { mkfifo(path(dir, "NAMELIST_CONF").c_str(), 0644); },
     .err = "PGFIO/stdio: Illegal seek\n"
            "PGFIO-F-/REWIND/unit=1/error code returned by host stdio - 29.\n"
            " File name = NAMELIST_CONF    formatted, sequential access   record = 0\n"
            " In source file TAVIK, at line number 103\n"},
    {.name = "misspelt_item_on_third_record",
     .steps = {"open-conf", "rewind", "read:3", "fail:239"},
     .err = "PGFIO-F-239/namelist read/unit=1/entity name is not member of group.\n"
            " File name = NAMELIST_CONF    formatted, sequential access   record = 3\n"
            " In source file TAVIK, at line number 104\n"},
    {.name = "record_file_cannot_be_created",
     .steps = {"echo:1", "write:100:1", "end"},
     .prepare = [](const std::string& dir) { chmod(dir.c_str(), 0555); },
     .unprivileged = true,
     .err = "PGFIO/stdio: Permission denied\n"
            "PGFIO-F-/list-directed write/unit=100/error code returned by host stdio - 13.\n"
            " In source file TAVIK, at line number 120\n",
     .files = {{"fort.100", std::nullopt}}},
    {.name = "existing_longer_record_file_cut_in_place",
     .steps = {"write:100:3", "end"},
     .prepare =
         [](const std::string& dir) {
           // The first three old records equal those the run writes, so only the length tells a
           // cut file from an uncut one: 28500 bytes before, 171 after.
           tavik_test::write_file(path(dir, "fort.100"), records(100, 1, 500));
           // The mode is set after the file exists, so the creation mask has no part in it. It
           // must survive the run, which a replaced file would not ensure.
           chmod(path(dir, "fort.100").c_str(), 0604);
         },
     .err = "",
     .status = 0,
     .files = {{"fort.100", records(100, 1, 3)}},
     .inspect =
         [](const std::string& dir) {
           struct stat st;
           // A failed ASSERT returns from this lambda only; the remaining checks of the case still
           // run.
           ASSERT_EQ(stat(path(dir, "fort.100").c_str(), &st), 0);
           EXPECT_EQ(st.st_mode & 0777, 0604u);
         }},
    {.name = "existing_read_only_record_file",
     .steps = {"write:100:1", "end"},
     .prepare =
         [](const std::string& dir) {
           tavik_test::write_file(path(dir, "fort.100"), "older\n");
           // Reading stays allowed, so the connection comes about, as the file name line with form
           // and access shows. The write then fails before its record is counted, hence record =
           // 0.
           chmod(path(dir, "fort.100").c_str(), 0444);
         },
     .unprivileged = true,
     .err = "PGFIO/stdio: Invalid argument\n"
            "PGFIO-F-/list-directed write/unit=100/error code returned by host stdio - 22.\n"
            " File name = fort.100    formatted, sequential access   record = 0\n"
            " In source file TAVIK, at line number 120\n",
     .files = {{"fort.100", "older\n"}}},
    {.name = "env_names_another_file",
     .steps = {"write:100:2", "write:110:1:129", "end"},
     .env = {{"FOR100", "all points"}, {"FOR110", "ring.txt"}},
     .prepare =
         [](const std::string& dir) {
           // The default file must be ignored while FOR100 names another one, so its text has to
           // outlive the run.
           tavik_test::write_file(path(dir, "fort.100"), "untouched\n");
         },
     .err = "",
     .status = 0,
     .files = {{"all points", records(100, 1, 2)},
               {"ring.txt", records(110, 1, 1)},
               {"fort.100", "untouched\n"},
               {"fort.110", std::nullopt}}},
    {.name = "env_set_but_empty",
     .steps = {"echo:1", "write:100:1", "end"},
     .env = {{"FOR100", ""}},
     .err = "PGFIO/stdio: No such file or directory\n"
            "PGFIO-F-/list-directed write/unit=100/error code returned by host stdio - 2.\n"
            " In source file TAVIK, at line number 120\n",
     .files = {{"fort.100", std::nullopt}}},
    {.name = "env_set_but_empty_japanese",
     .steps = {"write:100:1", "end"},
     .env = {{"FOR100", ""}, {"LANG", "japan"}},
     .err = "PGFIO/stdio: No such file or directory\n"
            "PGFIO-F-/list-directed write/unit=100/error code returned by host stdio - 2.\n"
            " In source file TAVIK, at line number 120\n"},
    {.name = "record_file_is_a_character_device",
     .steps = {"write:100:3", "end"},
     .prepare = [](const std::string& dir) { symlink("/dev/null", path(dir, "fort.100").c_str()); },
     .err = "",
     .status = 0},
    {.name = "record_file_is_a_fifo",
     // Opened for reading and writing, a FIFO takes the records without a reader; any cut or
     // seek of it would fail.
     .steps = {"write:100:3", "end"},
     .prepare = [](const std::string& dir) { mkfifo(path(dir, "fort.100").c_str(), 0644); },
     .err = "",
     .status = 0},
    {.name = "full_device_only_at_the_final_flush",
     .steps = {"echo:1", "write:100:3", "end"},
     .env = {{"FOR100", "/dev/full"}},
     .err = "PGFIO/stdio: No space left on device\n"
            "PGFIO-F-/CLOSE/unit=100/error code returned by host stdio - 28.\n"
            " File name = /dev/full    formatted, sequential access   record = 3\n"
            " In source file TAVIK, at line number 120\n"},
    {.name = "full_device_fills_a_stream_buffer",
     .steps = {"echo:1", "write:100:100000", "end"},
     .env = {{"FOR100", "/dev/full"}},
     .err_pattern =
         "PGFIO/stdio: No space left on device\n"
         "PGFIO-F-/list-directed write/unit=100/error code returned by host stdio - 28.\n"
         " File name = /dev/full    formatted, sequential access   record = #\n"
         " In source file TAVIK, at line number 120\n"},
    {.name = "end_of_run_walks_the_latest_connection_first",
     .steps = {"write:100:2", "write:110:1:137", "end"},
     .env = {{"FOR100", "/dev/full"}, {"FOR110", "/dev/full"}},
     .err = "PGFIO/stdio: No space left on device\n"
            "PGFIO-F-/CLOSE/unit=110/error code returned by host stdio - 28.\n"
            " File name = /dev/full    formatted, sequential access   record = 1\n"
            " In source file TAVIK, at line number 137\n"},
    {.name = "full_standard_output_at_the_end",
     // The record files are closed first; the report keeps the last location set.
     .steps = {"echo:2", "write:100:2:133", "end"},
     .stdout_mode = Stream::dev_full,
     .err = "PGFIO/stdio: No space left on device\n"
            "PGFIO-F-/CLOSE/unit=6/error code returned by host stdio - 28.\n"
            " File name = stdout     formatted, sequential access   record = 2\n"
            " In source file TAVIK, at line number 133\n",
     .files = {{"fort.100", records(100, 1, 2)}}},
    {.name = "closed_standard_output_never_receives_a_file",
     // The record file is connected first; were it given descriptor 1, the echo lines would
     // land in it.
     .steps = {"write:100:1", "echo:400", "end"},
     .stdout_mode = Stream::closed,
     .err_pattern = "PGFIO/stdio: Bad file descriptor\n"
                    "PGFIO-F-/formatted write/unit=6/error code returned by host stdio - 9.\n"
                    " File name = stdout     formatted, sequential access   record = #\n"
                    " In source file TAVIK, at line number #\n",
     .files = {{"fort.100", ""}}},
    {.name = "closed_standard_output_at_the_end",
     .steps = {"echo:1", "write:100:1", "end"},
     .stdout_mode = Stream::closed,
     .err = "PGFIO/stdio: Bad file descriptor\n"
            "PGFIO-F-/CLOSE/unit=6/error code returned by host stdio - 9.\n"
            " File name = stdout     formatted, sequential access   record = 1\n"
            " In source file TAVIK, at line number 120\n",
     .files = {{"fort.100", records(100, 1, 1)}}},
    {.name = "closed_standard_output_unused",
     .steps = {"write:100:1", "end"},
     .stdout_mode = Stream::closed,
     .err = "",
     .status = 0,
     .files = {{"fort.100", records(100, 1, 1)}}},
    {.name = "failure_loses_what_the_streams_still_hold",
     .steps = {"open-conf", "rewind", "echo:6", "write:100:5", "write:110:1:125", "fail:231"},
     .err = "PGFIO-F-231/namelist read/unit=1/error on data conversion.\n"
            " File name = NAMELIST_CONF    formatted, sequential access   record = 0\n"
            " In source file TAVIK, at line number 104\n",
     .files = {{"fort.100", ""}, {"fort.110", ""}}},
    {.name = "units_without_records_leave_their_files_alone",
     .steps = {"open-conf", "rewind", "read:4", "echo:6", "end"},
     .prepare =
         [](const std::string& dir) {
           // A default connection is made at the first transfer. No step writes to unit 100, so
           // nothing may open or cut this file.
           tavik_test::write_file(path(dir, "fort.100"), "previous run\n");
         },
     .err = "",
     .status = 0,
     .out = kEcho + kEcho + kEcho + kEcho + kEcho + kEcho,
     .files = {{"fort.100", "previous run\n"}, {"fort.110", std::nullopt}}},
    {.name = "disposal_delete_removes_the_file_at_the_end",
     .steps = {"open:7:file=  scratch.txt:dispose=delete", "write:7:2", "open:8:file=kept",
               "write:8:1", "end"},
     .err = "",
     .status = 0,
     .files = {{"scratch.txt", std::nullopt}, {"kept", records(8, 1, 1)}}},
    {.name = "connect_failure_shows_the_file_text_as_given",
     .steps = {"open:7:file= missing :status=old"},
     .err = "PGFIO-F-209/OPEN/unit=7/'OLD' specified for file which does not exist.\n"
            " File name =  missing \n"
            " In source file TAVIK, at line number 50\n"},
    {.name = "allocation_failure_under_a_memory_limit",
     .steps = {"open-conf", "rewind", "read:4", "echo:1", "alloc:1600000000", "end"},
     .err = "0: ALLOCATE: 6400000000 bytes requested; not enough memory\n"},
    {.name = "empty_fields",
     .steps = {"alloc:0", "alloc:-1", "alloc:-2147483648", "end"},
     .err = "",
     .status = 0},
};

// Test names carry the case's name; the case itself prints as that name.
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class UnitsRun : public ::testing::TestWithParam<RunCase> {};

// Each case starts its own driver process, so no unit table or stream state passes from one case
// to the next. The case is copied into the run options, and the result is then compared piece by
// piece.
TEST_P(UnitsRun, Case) {
  const RunCase& c = GetParam();
  if (c.unprivileged && !tavik_test::can_run_unprivileged()) {
    GTEST_SKIP() << "not root: cannot run as user 65534, so root would pass the permission check";
  }
  RunOptions o;
  // UNITS_DRIVER is a macro that the build has to supply.
  o.program = UNITS_DRIVER;
  o.args = c.steps;
  o.namelist = c.namelist;
  o.env = c.env;
  o.prepare = c.prepare;
  o.unprivileged = c.unprivileged;
  o.stdout_mode = c.stdout_mode;
  o.inspect = c.inspect;
  // The name is compared by content, so renaming the case means changing it here too; otherwise
  // the run would go without its limit.
  if (std::string(c.name) == "allocation_failure_under_a_memory_limit") {
#if defined(TAVIK_SANITIZED)
    // This returns from the test, so the limit below is not applied in such a build.
    GTEST_SKIP() << "the address sanitizer's reservations do not fit an address-space limit";
#endif
    // 512 MiB is 536870912 bytes. The step asks for 1600000000 elements, 6400000000 bytes, so the
    // allocation fails whatever memory the machine has.
    o.address_space_limit = 512ull << 20;
  }
  const RunResult r = tavik_test::run_tavik(o);
  // A run that blocks, as opening a FIFO without a partner can, shows up here.
  EXPECT_FALSE(r.timed_out);
  if (c.err_pattern != nullptr) {
    // The matcher only answers yes or no, so the actual text is added to the failure message.
    EXPECT_TRUE(matches(c.err_pattern, r.err)) << r.err;
  } else {
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  // Only the listed files are checked; another file in the directory does not fail the case.
  for (const auto& [name, content] : c.files) {
    // nullopt and an empty string differ: the first demands that the file is absent, the second
    // that it exists with no content, as when a failure loses the buffered records.
    if (content) {
      // Stops the test here, so the content is not asked of a file that is not there.
      ASSERT_TRUE(r.has_file(name)) << name;
      EXPECT_EQ(r.file(name), *content) << name;
    } else {
      EXPECT_FALSE(r.has_file(name)) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Driver, UnitsRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
