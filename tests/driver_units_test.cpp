// Units, failure reports and the end of the run seen from outside: a driver program issues the
// statements of a run; standard error byte for byte, the exit status, standard output and the
// files left are checked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/euc_jp.h"
#include "support/legacy_texts.h"
#include "support/run_check.h"

namespace {

using tavik_test::conf;
using tavik_test::conf_report_host;
using tavik_test::host_report;
using tavik_test::kMissingConfReport;
using tavik_test::like;
using tavik_test::namelist_report;
using tavik_test::Scenario;
using tavik_test::stdout_line;
using tavik_test::Stream;
using tavik_test::table_report;
using tavik_test::unit_line;

// The records the driver writes to a unit: its k-th record holds k and the unit number.
std::string records(int unit, int from, int to) {
  // Stays empty when from is greater than to; otherwise it gathers the lines in ascending order of
  // k.
  std::string out;
  // Both ends are included: records(100, 1, 3) gives three lines, holding 1, 2 and 3 beside the
  // unit number 100.
  for (int k = from; k <= to; ++k) {
    char line[96];
    // Each line is 57 bytes whatever the numbers: four leading blanks, two fields of 12, two of 14
    // and the newline. A 32-bit int needs at most 11 characters, so the fields never widen and the
    // 96-byte buffer never cuts the text. The fixed length also gives the scale of the full-device
    // cases: 3 records are 171 bytes, which stay in the stream until the final flush, while 100000
    // records are 5.7 million bytes and force a hand-over during a write statement.
    std::snprintf(line, sizeof line, " %12d %12d %14s %14s\n", k, unit, "1.000000", "2.000000");
    out += line;
  }
  return out;
}

// One echo line with its newline, so that n copies joined together are the expected output of n
// echoes. The cases that check standard output after echo:6 join six of them. The value shown
// agrees with im in kConf.
const std::string kEcho = "IM    =     3\n";
// Four records, one to a line: the group name, im, jm and the closing slash. The step read:4
// therefore takes the whole group, and read:3 stops on the record with jm, which is why the
// misspelt-item case expects its report at record 3. Some cases also compare the file with this
// text after the run, to show that reading leaves it unchanged.
const std::string kConf = "&parmconf\n im=3\n jm=2\n/\n";

// Hooks receive the run's directory and must build full names from it; a bare name would refer to
// the working directory of the test process. The callers take c_str() of the returned temporary
// inside the call that uses it, which is valid because the temporary lives until that full
// expression ends.
std::string path(const std::string& dir, const char* name) {
  return dir + "/" + name;
}

// Each entry is one run, its args being steps taken in order until one fails: conf_missing stops
// at open-conf, so neither record file may appear although a later step writes to unit 100. In
// files_after, nullopt means the file must be absent, while "" means it exists and is empty. A
// third number after write is the source line a report names: write:110:1:137 is reported at 137,
// and without it the line is 120. The table must stay below kEcho and kConf, because objects in
// one source file are initialized in order of definition and the entries copy both strings.
const Scenario kCases[] = {
    {.name = "complete_run",
     .program = UNITS_DRIVER,
     .args = {"open-conf", "rewind", "read:4", "echo:6", "write:100:3", "write:110:2:125", "end"},
     .files_before = {conf(kConf)},
     .err = "",
     .status = 0,
     .out = kEcho + kEcho + kEcho + kEcho + kEcho + kEcho,
     .files_after = {{"fort.100", records(100, 1, 3)},
                     {"fort.110", records(110, 1, 2)},
                     {"NAMELIST_CONF", kConf}}},
    {.name = "conf_missing",
     .program = UNITS_DRIVER,
     .args = {"open-conf", "rewind", "read:1", "echo:1", "write:100:1", "end"},
     .err = kMissingConfReport,
     .status = 127,
     .files_after = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
    {.name = "conf_missing_japanese",
     .program = UNITS_DRIVER,
     .args = {"open-conf", "end"},
     .env = {{"LANG", "japan"}},
     .err =
         table_report(209, "OPEN", 1,
                      tavik_test::to_euc_jp("存在していないファイルに対して'OLD'を指定しています"),
                      " File name = NAMELIST_CONF\n", 102),
     .status = 127},
    {.name = "conf_not_readable",
     .program = UNITS_DRIVER,
     .args = {"open-conf", "rewind", "end"},
     .files_before = {conf(kConf, 0)},
     .unprivileged = true,
     .err = host_report(EACCES, "OPEN", 1, " File name = NAMELIST_CONF\n", 102),
     .status = 127},
    {.name = "conf_readable_not_writable",
     .program = UNITS_DRIVER,
     .args = {"open-conf", "rewind", "read:4", "write:100:1", "end"},
     .files_before = {conf(kConf, 0444)},
     .unprivileged = true,
     .err = "",
     .status = 0,
     .files_after = {{"NAMELIST_CONF", kConf}, {"fort.100", records(100, 1, 1)}}},
    {.name = "conf_named_pipe",
     .program = UNITS_DRIVER,
     .args = {"open-conf", "rewind", "end"},
     .prepare = [](const std::string& dir) { mkfifo(path(dir, "NAMELIST_CONF").c_str(), 0644); },
     .err = conf_report_host(ESPIPE, "REWIND", 0, 103),
     .status = 127},
    {.name = "misspelt_item_on_third_record",
     .program = UNITS_DRIVER,
     .args = {"open-conf", "rewind", "read:3", "fail:239"},
     .files_before = {conf(kConf)},
     .err = namelist_report(239, "entity name is not member of group", 3),
     .status = 127},
    {.name = "record_file_cannot_be_created",
     .program = UNITS_DRIVER,
     .args = {"echo:1", "write:100:1", "end"},
     .files_before = {conf(kConf)},
     .dir_mode = 0555,
     .unprivileged = true,
     .err = host_report(EACCES, "list-directed write", 100, "", 120),
     .status = 127,
     .files_after = {{"fort.100", std::nullopt}}},
    {.name = "existing_longer_record_file_cut_in_place",
     .program = UNITS_DRIVER,
     .args = {"write:100:3", "end"},
     .files_before = {conf(kConf), {"fort.100", records(100, 1, 500), 0604}},
     .err = "",
     .status = 0,
     .files_after = {{"fort.100", records(100, 1, 3)}},
     .inspect =
         [](const std::string& dir) {
           // Looks at the file itself, since the comparison of contents cannot tell a file that
           // was cut from one that was deleted and created again under the same name.
           struct stat st;
           // A failed assertion returns from this lambda only, which keeps the check below from
           // reading a structure that was never filled in.
           ASSERT_EQ(stat(path(dir, "fort.100").c_str(), &st), 0);
           // The mask removes the file type bits from st_mode. Mode 0604 is chosen in files_before
           // because a usual umask would not give it to a new file (022 turns 0666 into 0644), so
           // finding it again shows that the existing file was kept and only its contents were
           // replaced.
           EXPECT_EQ(st.st_mode & 0777, 0604u);
         }},
    {.name = "existing_read_only_record_file",
     .program = UNITS_DRIVER,
     .args = {"write:100:1", "end"},
     .files_before = {conf(kConf), {"fort.100", "older\n", 0444}},
     .unprivileged = true,
     .err = host_report(EINVAL, "list-directed write", 100, unit_line("fort.100", 0), 120),
     .status = 127,
     .files_after = {{"fort.100", "older\n"}}},
    {.name = "env_names_another_file",
     .program = UNITS_DRIVER,
     .args = {"write:100:2", "write:110:1:129", "end"},
     .env = {{"FOR100", "all points"}, {"FOR110", "ring.txt"}},
     .files_before = {conf(kConf), {"fort.100", "untouched\n"}},
     .err = "",
     .status = 0,
     .files_after = {{"all points", records(100, 1, 2)},
                     {"ring.txt", records(110, 1, 1)},
                     {"fort.100", "untouched\n"},
                     {"fort.110", std::nullopt}}},
    {.name = "env_set_but_empty",
     .program = UNITS_DRIVER,
     .args = {"echo:1", "write:100:1", "end"},
     .env = {{"FOR100", ""}},
     .files_before = {conf(kConf)},
     .err = host_report(ENOENT, "list-directed write", 100, "", 120),
     .status = 127,
     .files_after = {{"fort.100", std::nullopt}}},
    {.name = "env_set_but_empty_japanese",
     .program = UNITS_DRIVER,
     .args = {"write:100:1", "end"},
     .env = {{"FOR100", ""}, {"LANG", "japan"}},
     .files_before = {conf(kConf)},
     .err = host_report(ENOENT, "list-directed write", 100, "", 120),
     .status = 127},
    {.name = "record_file_is_a_character_device",
     .program = UNITS_DRIVER,
     .args = {"write:100:3", "end"},
     .files_before = {conf(kConf)},
     .prepare = [](const std::string& dir) { symlink("/dev/null", path(dir, "fort.100").c_str()); },
     .err = "",
     .status = 0},
    {.name = "full_device_only_at_the_final_flush",
     .program = UNITS_DRIVER,
     .args = {"echo:1", "write:100:3", "end"},
     .env = {{"FOR100", "/dev/full"}},
     .files_before = {conf(kConf)},
     .err = host_report(ENOSPC, "CLOSE", 100, unit_line("/dev/full", 3), 120),
     .status = 127},
    {.name = "full_device_fills_a_stream_buffer",
     .program = UNITS_DRIVER,
     .args = {"echo:1", "write:100:100000", "end"},
     .env = {{"FOR100", "/dev/full"}},
     .files_before = {conf(kConf)},
     .err = like("PGFIO/stdio: No space left on device\n"
                 "PGFIO-F-/list-directed write/unit=100/error code returned by host stdio - 28.\n"
                 " File name = /dev/full    formatted, sequential access   record = #\n"
                 " In source file TAVIK, at line number 120\n"),
     .status = 127},
    {.name = "end_of_run_walks_the_latest_connection_first",
     .program = UNITS_DRIVER,
     .args = {"write:100:2", "write:110:1:137", "end"},
     .env = {{"FOR100", "/dev/full"}, {"FOR110", "/dev/full"}},
     .files_before = {conf(kConf)},
     .err = host_report(ENOSPC, "CLOSE", 110, unit_line("/dev/full", 1), 137),
     .status = 127},
    {.name = "full_standard_output_at_the_end",
     // The record files are closed first; the report keeps the last location set.
     .program = UNITS_DRIVER,
     .args = {"echo:2", "write:100:2:133", "end"},
     .files_before = {conf(kConf)},
     .stdout_mode = Stream::dev_full,
     .err = host_report(ENOSPC, "CLOSE", 6, stdout_line(2), 133),
     .status = 127,
     .files_after = {{"fort.100", records(100, 1, 2)}}},
    {.name = "closed_standard_output_never_receives_a_file",
     // The record file is connected first; were it given descriptor 1, the echo lines would
     // land in it.
     .program = UNITS_DRIVER,
     .args = {"write:100:1", "echo:400", "end"},
     .files_before = {conf(kConf)},
     .stdout_mode = Stream::closed,
     .err = like("PGFIO/stdio: Bad file descriptor\n"
                 "PGFIO-F-/formatted write/unit=6/error code returned by host stdio - 9.\n"
                 " File name = stdout     formatted, sequential access   record = #\n"
                 " In source file TAVIK, at line number #\n"),
     .status = 127,
     .files_after = {{"fort.100", ""}}},
    {.name = "closed_standard_output_at_the_end",
     .program = UNITS_DRIVER,
     .args = {"echo:1", "write:100:1", "end"},
     .files_before = {conf(kConf)},
     .stdout_mode = Stream::closed,
     .err = host_report(EBADF, "CLOSE", 6, stdout_line(1), 120),
     .status = 127,
     .files_after = {{"fort.100", records(100, 1, 1)}}},
    {.name = "closed_standard_output_unused",
     .program = UNITS_DRIVER,
     .args = {"write:100:1", "end"},
     .files_before = {conf(kConf)},
     .stdout_mode = Stream::closed,
     .err = "",
     .status = 0,
     .files_after = {{"fort.100", records(100, 1, 1)}}},
    {.name = "failure_loses_what_the_streams_still_hold",
     .program = UNITS_DRIVER,
     .args = {"open-conf", "rewind", "echo:6", "write:100:5", "write:110:1:125", "fail:231"},
     .files_before = {conf(kConf)},
     .err = namelist_report(231, "error on data conversion", 0),
     .status = 127,
     .files_after = {{"fort.100", ""}, {"fort.110", ""}}},
    {.name = "units_without_records_leave_their_files_alone",
     .program = UNITS_DRIVER,
     .args = {"open-conf", "rewind", "read:4", "echo:6", "end"},
     .files_before = {conf(kConf), {"fort.100", "previous run\n"}},
     .err = "",
     .status = 0,
     .out = kEcho + kEcho + kEcho + kEcho + kEcho + kEcho,
     .files_after = {{"fort.100", "previous run\n"}, {"fort.110", std::nullopt}}},
    {.name = "disposal_delete_removes_the_file_at_the_end",
     .program = UNITS_DRIVER,
     .args = {"open:7:file=  scratch.txt:dispose=delete", "write:7:2", "open:8:file=kept",
              "write:8:1", "end"},
     .files_before = {conf(kConf)},
     .err = "",
     .status = 0,
     .files_after = {{"scratch.txt", std::nullopt}, {"kept", records(8, 1, 1)}}},
    {.name = "connect_failure_shows_the_file_text_as_given",
     .program = UNITS_DRIVER,
     .args = {"open:7:file= missing :status=old"},
     .files_before = {conf(kConf)},
     .err = table_report(209, "OPEN", 7, "'OLD' specified for file which does not exist",
                         " File name =  missing \n", 50),
     .status = 127},
    {.name = "allocation_failure_under_a_memory_limit",
     .program = UNITS_DRIVER,
     .args = {"open-conf", "rewind", "read:4", "echo:1", "alloc:1600000000", "end"},
     .files_before = {conf(kConf)},
     .address_space_limit = 512ull << 20,
     .err = "0: ALLOCATE: 6400000000 bytes requested; not enough memory\n",
     .status = 127},
    {.name = "empty_fields",
     .program = UNITS_DRIVER,
     .args = {"alloc:0", "alloc:-1", "alloc:-2147483648", "end"},
     .files_before = {conf(kConf)},
     .err = "",
     .status = 0},

};

// Adds nothing to the fixture; it ties the Scenario parameter type to a suite name of its own,
// which the test and its instantiation below must both use.
class UnitsRun : public ::testing::TestWithParam<Scenario> {};

// Runs once for each entry of kCases as a separate test, so a failing entry does not keep the
// others from running and can be selected alone with a test filter.
TEST_P(UnitsRun, Case) {
  tavik_test::check_run(GetParam());
}

// ValuesIn takes the whole array, so a new entry in kCases becomes a test without any change here.
INSTANTIATE_TEST_SUITE_P(Driver, UnitsRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           // The name becomes part of the test's full name, so GoogleTest requires
                           // it to be unique in the table, not empty, and made of ASCII letters,
                           // digits and underscores only. Here, for example, the first entry runs
                           // as Driver/UnitsRun.Case/complete_run. A blank or hyphen in a new
                           // entry's name would stop the test program when it registers its tests.
                           return info.param.name;
                         });

}  // namespace
