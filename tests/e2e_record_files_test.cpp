// What a record file may be, end to end through the built program: one table of cases, each
// the kind of file a record file is, the environment and standard streams of the run, the
// report and status expected, and the files that must hold given bytes afterwards.
//
// A record file may be a regular file of its own, the null device or another character
// device, a FIFO (opened for writing only, so that its open waits for a reader and a reader
// that leaves breaks the pipe) or standard output when that is no regular file. It may not be
// the regular file of another unit (the configuration file, the other record file, standard
// output): that is refused with 207 before anything is cut. A name that reaches a closed
// standard descriptor fails as that descriptor does (EBADF). Standard error may be a record
// file's file: --progress then shows no line, so that none enters the records; and a line
// whose pipe loses its reader raises no SIGPIPE.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/legacy_texts.h"
#include "support/run_check.h"
#include "support/run_tavik.h"
#include "support/zero_grid.h"

namespace {

using tavik_test::all_points;
using tavik_test::at;
using tavik_test::make_fifo;
using tavik_test::make_symlink;
using tavik_test::Stream;
using tavik_test::zero_echo;
using tavik_test::zero_grid;
using tavik_test::zero_ring;

// The refusal of a record file that is another unit's file: the unit is not connected, so
// the report has no unit line.
std::string already_connected(int unit, int line) {
  return tavik_test::table_report(207, "list-directed write", unit,
                                  "file is already connected to another unit", "", line);
}

// A host error of the first record of a unit not yet connected: no unit line either.
std::string host_error(int error, int unit, int line) {
  return tavik_test::host_report(error, "list-directed write", unit, "", line);
}

constexpr int kSmall = 3;    // a 3 x 2 grid: every record file fits one stream buffer
constexpr int kLarge = 300;  // 300 x 300: 5.3 MB of records, far past a pipe's capacity

struct RecordFileCase {
  std::string name;
  std::string kind;   // what the record file is, for the reader of the table
  int grid = kSmall;  // IM; JM is IM for the large grid and 2 for the small one
  std::vector<std::pair<std::string, std::string>> env = {};
  // Made in the run directory before the program starts: links, FIFOs.
  std::function<void(const std::string& dir)> prepare = nullptr;
  // A shell command that reads in the background from the run directory while the program
  // runs (the reader of a FIFO); the test waits for it before looking at the files.
  std::string reader = "";
  // A shell command that starts the program ("$0"), for redirections; the program alone when
  // empty. The shell runs in the run directory.
  std::string shell = "";
  Stream stdin_mode = Stream::dev_null;
  Stream stdout_mode = Stream::pipe;
  Stream stderr_mode = Stream::pipe;
  std::string err = "";                 // a pattern: '#' stands for a positive number
  int status = 127;                     // 128 + the signal for a run ended by a signal
  std::optional<std::string> out = "";  // not compared when absent
  // Files that must hold exactly these bytes afterwards, or not exist (nullopt). NAMELIST_CONF
  // must always keep its bytes.
  std::map<std::string, std::optional<std::string>> files = {};
  // A file that must hold a proper prefix of this text, lacking at most 64 KiB.
  std::pair<std::string, std::string> prefix_of = {};
};

void PrintTo(const RecordFileCase& c, std::ostream* os) {
  *os << c.name << " (" << c.kind << ")";
}

std::vector<RecordFileCase> record_file_cases() {
  const std::string small_points = all_points(kSmall, 2);
  const std::string small_ring = zero_ring(kSmall, 2);
  const std::string small_echo = zero_echo(kSmall, 2);
  const std::string large_points = all_points(kLarge, kLarge);
  const std::string large_ring = zero_ring(kLarge, kLarge);
  return {
      // ---- The regular file of another unit: refused before anything is cut ----
      {.name = "FOR100_names_the_configuration_file",
       .kind = "regular file: NAMELIST_CONF, unit 1's file",
       .env = {{"FOR100", "NAMELIST_CONF"}},
       .err = already_connected(100, 120),
       .files = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {.name = "FOR100_names_the_configuration_file_by_another_path",
       .kind = "regular file: ./NAMELIST_CONF",
       .env = {{"FOR100", "./NAMELIST_CONF"}},
       .err = already_connected(100, 120),
       .files = {{"fort.100", std::nullopt}}},
      {.name = "FOR100_names_the_configuration_file_by_its_absolute_path",
       .kind = "regular file: NAMELIST_CONF by absolute path",
       .shell = "FOR100=\"$PWD/NAMELIST_CONF\" exec \"$0\"",
       .err = already_connected(100, 120),
       .files = {{"fort.100", std::nullopt}}},
      {.name = "fort100_a_symbolic_link_to_the_configuration_file",
       .kind = "symbolic link to NAMELIST_CONF",
       .prepare = make_symlink("NAMELIST_CONF", "fort.100"),
       .err = already_connected(100, 120)},
      {.name = "fort100_a_hard_link_to_the_configuration_file",
       .kind = "hard link to NAMELIST_CONF",
       .prepare =
           [](const std::string& dir) {
             ::link(at(dir, "NAMELIST_CONF").c_str(), at(dir, "fort.100").c_str());
           },
       .err = already_connected(100, 120)},
      {.name = "FOR100_names_fort110",
       // Unit 100 owns fort.110 from its first record; unit 110 is refused and cuts nothing of
       // what unit 100 had handed to the system.
       .kind = "regular file: unit 100's file opened again by unit 110",
       .grid = kLarge,
       .env = {{"FOR100", "fort.110"}},
       .err = already_connected(110, 125),
       .files = {{"fort.100", std::nullopt}},
       .prefix_of = {"fort.110", large_points}},
      {.name = "FOR100_and_FOR110_name_one_file",
       .kind = "regular file named by both variables",
       .grid = kLarge,
       .env = {{"FOR100", "records"}, {"FOR110", "records"}},
       .err = already_connected(110, 125),
       .files = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}},
       .prefix_of = {"records", large_points}},
      {.name = "fort110_a_symbolic_link_to_fort100",
       .kind = "symbolic link to the other record file",
       .grid = kLarge,
       .prepare = make_symlink("fort.100", "fort.110"),
       .err = already_connected(110, 125),
       .prefix_of = {"fort.100", large_points}},
      {.name = "fort110_a_hard_link_to_an_older_fort100",
       // fort.100 is cut at unit 100's first record (it is unit 100's own file).
       .kind = "hard link to the other record file",
       .grid = kLarge,
       .prepare =
           [](const std::string& dir) {
             tavik_test::write_file(at(dir, "fort.100"), std::string(9000000, 'x'));
             ::link(at(dir, "fort.100").c_str(), at(dir, "fort.110").c_str());
           },
       .err = already_connected(110, 125),
       .prefix_of = {"fort.100", large_points}},
      {.name = "standard_output_redirected_to_fort100",
       .kind = "regular file: standard output's file",
       .shell = "exec \"$0\" > fort.100",
       .err = already_connected(100, 120),
       .files = {{"fort.100", ""}, {"fort.110", std::nullopt}}},
      {.name = "FOR100_is_dev_stdout_on_a_regular_file",
       .kind = "/dev/stdout reaching a regular file",
       .env = {{"FOR100", "/dev/stdout"}},
       .shell = "exec \"$0\" > out",
       .err = already_connected(100, 120),
       .files = {{"out", ""}, {"fort.100", std::nullopt}}},
      {.name = "FOR100_is_dev_stdin_reading_the_configuration_file",
       .kind = "/dev/stdin reaching NAMELIST_CONF",
       .env = {{"FOR100", "/dev/stdin"}},
       .shell = "exec \"$0\" < NAMELIST_CONF",
       .err = already_connected(100, 120)},
      // ---- Shared files that stay valid ----
      {.name = "standard_input_from_the_configuration_file",
       .kind = "fort.100 and fort.110 regular; standard input on NAMELIST_CONF (not compared)",
       .shell = "exec \"$0\" < NAMELIST_CONF",
       .err = "",
       .status = 0,
       .out = small_echo,
       .files = {{"fort.100", small_points}, {"fort.110", small_ring}}},
      {.name = "standard_error_on_a_record_file",
       .kind = "fort.100 regular and standard error's file (not compared)",
       .shell = "exec \"$0\" 2> fort.100",
       .err = "",
       .status = 0,
       .out = small_echo,
       .files = {{"fort.100", small_points}, {"fort.110", small_ring}}},
      {.name = "standard_error_on_a_record_file_with_progress",
       // fort.100 is a FIFO read after half a second, so that the line is due: it must not
       // enter fort.110.
       .kind = "fort.110 regular and standard error's file, --progress",
       .grid = kLarge,
       .prepare = make_fifo("fort.100"),
       .reader = "{ sleep 0.5; cat; } < fort.100 > taken",
       .shell = "exec \"$0\" --progress 2> fort.110",
       .err = "",
       .status = 0,
       .out = zero_echo(kLarge, kLarge),
       .files = {{"taken", large_points}, {"fort.110", large_ring}}},
      {.name = "progress_on_a_pipe_whose_reader_leaves",
       // fort.100 is read in two steps a while apart, so that the line is rewritten after head
       // has gone: the write fails, raises no SIGPIPE, and the run completes.
       .kind = "standard error a pipe that head closes after 10 bytes, --progress",
       .grid = kLarge,
       .prepare = make_fifo("fort.100"),
       .reader =
           "{ sleep 0.5; dd bs=1000000 count=1 iflag=fullblock 2>/dev/null; sleep 0.6; cat; } "
           "< fort.100 > taken",
       .shell = "{ \"$0\" --progress 2>&1 >/dev/null; echo \"tavik $?\" > status; } | "
                "head -c 10 > /dev/null",
       .err = "",
       .status = 0,
       .files = {{"taken", large_points}, {"fort.110", large_ring}, {"status", "tavik 0\n"}}},
      {.name = "both_record_files_on_the_null_device",
       .kind = "character device shared by both units",
       .env = {{"FOR100", "/dev/null"}, {"FOR110", "/dev/null"}},
       .err = "",
       .status = 0,
       .out = small_echo,
       .files = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {.name = "both_record_files_on_standard_output_a_pipe",
       // The end of the run flushes 110, then 100, then standard output.
       .kind = "pipe shared by three units",
       .env = {{"FOR100", "/dev/stdout"}, {"FOR110", "/dev/stdout"}},
       .err = "",
       .status = 0,
       .out = small_ring + small_points + small_echo},
      // ---- FIFOs ----
      {.name = "fifo_whose_reader_comes_late",
       // The open waits for the reader; every record reaches it.
       .kind = "FIFO read to its end",
       .prepare = make_fifo("fort.100"),
       .reader = "sleep 1; cat fort.100 > taken",
       .err = "",
       .status = 0,
       .out = small_echo,
       .files = {{"taken", small_points}, {"fort.110", small_ring}}},
      {.name = "fifo_whose_reader_leaves_early",
       .kind = "FIFO whose reader stops after 100 bytes",
       .grid = kLarge,
       .prepare = make_fifo("fort.100"),
       .reader = "head -c 100 fort.100 > taken",
       .err = "",
       .status = 128 + SIGPIPE,
       .files = {{"taken", large_points.substr(0, 100)}, {"fort.110", std::nullopt}}},
      {.name = "fifo_whose_reader_leaves_early_broken_pipe_ignored",
       .kind = "FIFO whose reader stops after 100 bytes, SIGPIPE ignored",
       .grid = kLarge,
       .prepare = make_fifo("fort.100"),
       .reader = "head -c 100 fort.100 > taken",
       .shell = "trap '' PIPE; exec \"$0\"",
       .err = tavik_test::host_report(
           EPIPE, "list-directed write", 100,
           " File name = fort.100    formatted, sequential access   record = #\n", 120),
       .files = {{"taken", large_points.substr(0, 100)}, {"fort.110", std::nullopt}}},
      {.name = "dev_stdout_a_pipe_whose_reader_leaves_early",
       // tavik | head -c 100: the records on the pipe come first (the echo lines wait in
       // their buffer); the broken pipe ends the run.
       .kind = "/dev/stdout reaching a pipe that head reads",
       .grid = kLarge,
       .env = {{"FOR100", "/dev/stdout"}},
       // (A program that never ends is killed after 20 seconds, status 137.)
       .shell = "{ timeout -s KILL 20 \"$0\"; echo \"tavik $?\" >&2; } | head -c 100",
       .err = "tavik " + std::to_string(128 + SIGPIPE) + "\n",
       .status = 0,
       .out = large_points.substr(0, 100)},
      // ---- Names that reach a closed standard descriptor ----
      {.name = "FOR110_is_dev_stderr_with_standard_error_closed",
       .kind = "/dev/stderr, descriptor 2 closed",
       .env = {{"FOR110", "/dev/stderr"}},
       .stderr_mode = Stream::closed,
       .err = "",
       .files = {{"fort.110", std::nullopt}}},
      {.name = "FOR100_is_dev_stdin_with_standard_input_closed",
       .kind = "/dev/stdin, descriptor 0 closed",
       .env = {{"FOR100", "/dev/stdin"}},
       .stdin_mode = Stream::closed,
       .err = host_error(EBADF, 100, 120),
       .files = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {.name = "FOR100_is_dev_fd_1_with_standard_output_closed",
       .kind = "/dev/fd/1, descriptor 1 closed",
       .env = {{"FOR100", "/dev/fd/1"}},
       .stdout_mode = Stream::closed,
       .err = host_error(EBADF, 100, 120),
       .out = std::nullopt},
      {.name = "FOR110_is_proc_self_fd_0_with_standard_input_closed",
       .kind = "/proc/self/fd/0, descriptor 0 closed",
       .env = {{"FOR110", "/proc/self/fd/0"}},
       .stdin_mode = Stream::closed,
       .err = host_error(EBADF, 110, 125),
       .files = {{"fort.100", ""}}},
      {.name = "fort100_a_symbolic_link_to_dev_stdin_with_standard_input_closed",
       .kind = "symbolic link to /dev/stdin, descriptor 0 closed",
       .prepare = make_symlink("/dev/stdin", "fort.100"),
       .stdin_mode = Stream::closed,
       .err = host_error(EBADF, 100, 120)},
      {.name = "null_device_with_standard_input_closed",
       // The descriptor held for the closed one is no null device: /dev/null stays valid.
       .kind = "character device, descriptor 0 closed",
       .env = {{"FOR100", "/dev/null"}},
       .stdin_mode = Stream::closed,
       .err = "",
       .status = 0,
       .out = small_echo,
       .files = {{"fort.100", std::nullopt}, {"fort.110", small_ring}}},
  };
}

// The case as a scenario of the one checker of whole-program runs. NAMELIST_CONF must keep
// its bytes, as every file given before the run and not named after it; standard error is a
// pattern; of a file that keeps a prefix of its records, only the stream buffer the failure
// left unwritten (and what the pipe took) may be missing.
tavik_test::Scenario scenario_of(const RecordFileCase& c) {
  tavik_test::Scenario s;
  s.name = c.name;
  s.files_before = {tavik_test::conf(zero_grid(c.grid, c.grid == kSmall ? 2 : c.grid))};
  s.env = c.env;
  s.prepare = c.prepare;
  s.reader = c.reader;
  if (!c.shell.empty()) {
    s.program = "/bin/sh";
    s.args = {"-c", c.shell, TAVIK_EXE};
  }
  s.stdin_mode = c.stdin_mode;
  s.stdout_mode = c.stdout_mode;
  s.stderr_mode = c.stderr_mode;
  s.timeout_seconds = 30;  // an open or a write that waits forever fails the case
  s.err = tavik_test::like(c.err);
  s.status = c.status;
  s.out = c.out ? tavik_test::Text(*c.out) : tavik_test::like("*");
  s.files_after = c.files;
  s.prefix_of = c.prefix_of;
  s.prefix_lacks_at_most = 65536;
  return s;
}

class RecordFile : public ::testing::TestWithParam<RecordFileCase> {};

TEST_P(RecordFile, ReportStatusAndFiles) {
  tavik_test::check_run(scenario_of(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, RecordFile, ::testing::ValuesIn(record_file_cases()),
                         [](const ::testing::TestParamInfo<RecordFileCase>& info) {
                           return info.param.name;
                         });

}  // namespace
