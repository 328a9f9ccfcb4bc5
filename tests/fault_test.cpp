// Faults of the surroundings, end to end through the built program: full devices, a record file
// that cannot be written, configuration files that are no ordinary text, and closed or full
// standard streams. Every case ends with its report and status 127 (or a complete run), never
// with status 0 after output was lost; the configuration file is never written to, whichever
// standard descriptors the program starts without (they are held on the null device, so that
// no file the program opens takes one of them and receives the echo lines).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_tavik.h"

namespace {

using tavik_test::RunOptions;
using tavik_test::RunResult;
using tavik_test::Stream;
using namespace std::string_literals;

// A grid with both steps 0 and its centre at the origin: every point lies at latitude and
// longitude +0.0 exactly, so every record is known without the transform.
std::string zero_grid(int IM, int JM) {
  return "&parmconf im = " + std::to_string(IM) + ", jm = " + std::to_string(JM) + " /\n";
}

std::string zero_echo(int IM, int JM) {
  char text[256];
  std::snprintf(text, sizeof text,
                "IM    = %5d\nJM    = %5d\nDLMD  = 0.000000000000000000\n"
                "DPHD  = 0.000000000000000000\nTLM0D =    0.00\nTPH0D =    0.00\n",
                IM, JM);
  return text;
}

// One list-directed record: a blank, I and J in 12 columns, then 0.0 twice under G15.7 (the F
// form: three blanks, 0.000000, four blanks), single blanks between the items.
std::string zero_record(int I, int J) {
  char text[96];
  std::snprintf(text, sizeof text, " %12d %12d %15s %15s\n", I, J, "   0.000000    ",
                "   0.000000    ");
  return text;
}

constexpr std::size_t kRecordBytes = 59;

std::string all_points(int IM, int JM) {
  std::string out;
  for (int J = 1; J <= JM; ++J) {
    for (int I = 1; I <= IM; ++I) out += zero_record(I, J);
  }
  return out;
}

std::string ring(int IM, int JM) {
  std::string out;
  for (int J = 1; J <= JM; ++J) out += zero_record(1, J);
  for (int J = 1; J <= JM; ++J) out += zero_record(IM, J);
  for (int I = 2; I <= IM - 1; ++I) out += zero_record(I, 1);
  for (int I = 2; I <= IM - 1; ++I) out += zero_record(I, JM);
  return out;
}

// The source line of the k-th ring record: first column, last column, first row, last row.
int ring_line(int IM, int JM, long k) {
  if (k <= JM) return 125;
  if (k <= 2L * JM) return 129;
  if (k <= 2L * JM + (IM - 2)) return 133;
  return 137;
}

// The record during which a stream on /dev/full first hands its buffer to the system: the
// stream's buffer has the device's block size, and the record holding the byte after the
// buffer's last one is the one being written when the buffer overflows.
long overflowing_record() {
  struct stat st;
  if (stat("/dev/full", &st) != 0) return -1;
  return static_cast<long>(st.st_blksize) / static_cast<long>(kRecordBytes) + 1;
}

// The report of a host error: the perror line, the headline, the unit line, the location.
std::string host_report(int error, const std::string& kind, int unit, const std::string& unit_line,
                        int line) {
  return std::string("PGFIO/stdio: ") + std::strerror(error) + "\nPGFIO-F-/" + kind +
         "/unit=" + std::to_string(unit) + "/error code returned by host stdio - " +
         std::to_string(error) + ".\n" + unit_line + " In source file TAVIK, at line number " +
         std::to_string(line) + "\n";
}

std::string code_report(int code, const std::string& text, int record, int line) {
  return "PGFIO-F-" + std::to_string(code) + "/namelist read/unit=1/" + text + ".\n" +
         " File name = NAMELIST_CONF    formatted, sequential access   record = " +
         std::to_string(record) + "\n In source file TAVIK, at line number " +
         std::to_string(line) + "\n";
}

std::string unit_line(const std::string& name, long record) {
  return " File name = " + name +
         "    formatted, sequential access   record = " + std::to_string(record) + "\n";
}

std::string stdout_line(long record) {
  return unit_line("stdout ", record);
}

std::string conf_report_host(int error, const std::string& kind, long record, int line) {
  return host_report(error, kind, 1, unit_line("NAMELIST_CONF", record), line);
}

struct FaultCase {
  std::string name;
  std::optional<std::string> namelist = std::nullopt;
  std::vector<std::pair<std::string, std::string>> env = {};
  std::function<void(const std::string&)> prepare = nullptr;
  bool unprivileged = false;
  Stream stdin_mode = Stream::dev_null;
  Stream stdout_mode = Stream::pipe;
  Stream stderr_mode = Stream::pipe;
  std::string err = "";
  int status = 127;
  std::string out = "";
  // Regular files of the run directory besides NAMELIST_CONF: their content, or nullopt when
  // the file must not exist.
  std::map<std::string, std::optional<std::string>> files = {};
  // A file that must hold a prefix of this text (what reached the system before the failure).
  std::pair<std::string, std::string> prefix_of = {};
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

std::string at(const std::string& dir, const char* name) {
  return dir + "/" + name;
}

std::vector<FaultCase> fault_cases() {
  const long k = overflowing_record();
  // Grids whose records pass the buffer: n x n points, and an m x m ring of 4m - 4 records.
  int n = 1;
  while (long{n} * n <= k) ++n;
  const int m = static_cast<int>(k / 4) + 3;
  const std::string big_blanks(10u << 20, ' ');
  std::vector<FaultCase> cases = {
      // ---- Full devices ----
      {.name = "all_points_on_a_full_device_only_at_the_final_flush",
       // 6 records fit the buffer; the end of the run closes 110, then fails flushing 100.
       .namelist = zero_grid(3, 2),
       .env = {{"FOR100", "/dev/full"}},
       .err = host_report(ENOSPC, "CLOSE", 100, unit_line("/dev/full", 6), 137),
       .files = {{"fort.100", std::nullopt}, {"fort.110", ring(3, 2)}}},
      {.name = "all_points_on_a_full_device_filling_a_buffer",
       .namelist = zero_grid(n, n),
       .env = {{"FOR100", "/dev/full"}},
       .err = host_report(ENOSPC, "list-directed write", 100, unit_line("/dev/full", k), 120),
       .files = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {.name = "ring_on_a_full_device_only_at_the_final_flush",
       // Unit 110, connected last, is closed first: the all-points records still in their
       // buffer are lost with the run, and the report says so.
       .namelist = zero_grid(3, 2),
       .env = {{"FOR110", "/dev/full"}},
       .err = host_report(ENOSPC, "CLOSE", 110, unit_line("/dev/full", 6), 137),
       .files = {{"fort.100", ""}, {"fort.110", std::nullopt}}},
      {.name = "ring_on_a_full_device_filling_a_buffer",
       .namelist = zero_grid(m, m),
       .env = {{"FOR110", "/dev/full"}},
       .err = host_report(ENOSPC, "list-directed write", 110, unit_line("/dev/full", k),
                          ring_line(m, m, k)),
       .files = {{"fort.110", std::nullopt}},
       .prefix_of = {"fort.100", all_points(m, m)}},
      // ---- A record file that cannot be written ----
      {.name = "record_file_read_only_with_older_records",
       // Connected for reading only; cutting it fails, and it keeps its content.
       .namelist = zero_grid(3, 2),
       .prepare =
           [](const std::string& dir) {
             tavik_test::write_file(at(dir, "fort.100"), "older\n");
             ::chmod(at(dir, "fort.100").c_str(), 0444);
           },
       .unprivileged = true,
       .err = host_report(EINVAL, "list-directed write", 100, unit_line("fort.100", 0), 120),
       .files = {{"fort.100", "older\n"}, {"fort.110", std::nullopt}}},
      {.name = "record_file_read_only_and_empty",
       // Nothing to cut: the first record is refused by the stream.
       .namelist = zero_grid(3, 2),
       .prepare =
           [](const std::string& dir) {
             tavik_test::write_file(at(dir, "fort.100"), "");
             ::chmod(at(dir, "fort.100").c_str(), 0444);
           },
       .unprivileged = true,
       .err = host_report(EBADF, "list-directed write", 100, unit_line("fort.100", 1), 120),
       .files = {{"fort.100", ""}, {"fort.110", std::nullopt}}},
      // ---- NAMELIST_CONF that is no ordinary text ----
      {.name = "conf_is_a_directory",
       .prepare = [](const std::string& dir) { ::mkdir(at(dir, "NAMELIST_CONF").c_str(), 0755); },
       .err = conf_report_host(EISDIR, "namelist read", 1, 104),
       .files = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {.name = "conf_is_a_fifo",
       .prepare = [](const std::string& dir) { ::mkfifo(at(dir, "NAMELIST_CONF").c_str(), 0644); },
       .err = conf_report_host(ESPIPE, "REWIND", 0, 103),
       .files = {{"fort.100", std::nullopt}}},
      {.name = "conf_is_empty",
       .namelist = "",
       .err = code_report(228, "end of file reached without finding group", 1, 104),
       .files = {{"fort.100", std::nullopt}}},
      {.name = "conf_one_record_of_10_mb_holding_the_group",
       .namelist = "&parmconf im = 3, jm = 2" + big_blanks + "/",
       .err = "",
       .status = 0,
       .out = zero_echo(3, 2),
       .files = {{"fort.100", all_points(3, 2)}, {"fort.110", ring(3, 2)}}},
      {.name = "conf_one_record_of_10_mb_without_the_group",
       .namelist = std::string(10u << 20, 'x'),
       .err = code_report(228, "end of file reached without finding group", 2, 104),
       .files = {{"fort.100", std::nullopt}}},
      {.name = "conf_one_record_of_10_mb_inside_the_group",
       .namelist = "&parmconf im = 3," + big_blanks + "jm = 2," + big_blanks + "nx = 1 /",
       .err = code_report(239, "entity name is not member of group", 1, 104),
       .files = {{"fort.100", std::nullopt}}},
      {.name = "conf_nul_inside_the_group",
       .namelist = "&parmconf im = 3\0 /\n"s,
       .err = code_report(225, "lexical error-- unknown token type", 1, 104)},
      {.name = "conf_byte_above_127_inside_the_group",
       .namelist = "&parmconf\n im = 3, \xE9 jm = 2 /\n",
       .err = code_report(225, "lexical error-- unknown token type", 2, 104)},
      {.name = "conf_nul_and_bytes_above_127_in_a_character_constant",
       .namelist = "&parmconf dlmd = '\0\xFF\x80' /\n"s,
       .err = code_report(231, "error on data conversion", 1, 104)},
      {.name = "conf_nul_and_bytes_above_127_before_the_group",
       // Records before the group are passed over whatever they hold.
       .namelist = "\0\xFF\x80 older text\n\r\x7F\x01\n"s + zero_grid(3, 2),
       .err = "",
       .status = 0,
       .out = zero_echo(3, 2),
       .files = {{"fort.100", all_points(3, 2)}, {"fort.110", ring(3, 2)}}},
      // ---- Standard streams closed or full ----
      {.name = "stdout_closed",
       // Descriptor 1 is held on the null device, so no file takes it; the echo lines fail
       // at the end of the run, after both record files were closed complete.
       .namelist = zero_grid(3, 2),
       .stdout_mode = Stream::closed,
       .err = host_report(EBADF, "CLOSE", 6, stdout_line(6), 137),
       .files = {{"fort.100", all_points(3, 2)}, {"fort.110", ring(3, 2)}}},
      {.name = "stdout_on_a_full_device",
       .namelist = zero_grid(3, 2),
       .stdout_mode = Stream::dev_full,
       .err = host_report(ENOSPC, "CLOSE", 6, stdout_line(6), 137),
       .files = {{"fort.100", all_points(3, 2)}, {"fort.110", ring(3, 2)}}},
      {.name = "stdin_stdout_and_stderr_closed",
       // The report has nowhere to go; the status still tells of the lost echo.
       .namelist = zero_grid(3, 2),
       .stdin_mode = Stream::closed,
       .stdout_mode = Stream::closed,
       .stderr_mode = Stream::closed,
       .err = "",
       .files = {{"fort.100", all_points(3, 2)}, {"fort.110", ring(3, 2)}}},
      {.name = "stdin_and_stdout_closed",
       .namelist = zero_grid(3, 2),
       .stdin_mode = Stream::closed,
       .stdout_mode = Stream::closed,
       .err = host_report(EBADF, "CLOSE", 6, stdout_line(6), 137),
       .files = {{"fort.100", all_points(3, 2)}, {"fort.110", ring(3, 2)}}},
      {.name = "stdout_and_stderr_closed",
       .namelist = zero_grid(3, 2),
       .stdout_mode = Stream::closed,
       .stderr_mode = Stream::closed,
       .err = "",
       .files = {{"fort.100", all_points(3, 2)}, {"fort.110", ring(3, 2)}}},
      {.name = "stderr_closed_and_a_failing_read",
       // Were NAMELIST_CONF given descriptor 2, the report would be written into it.
       .namelist = "&parmconf\n nx = 1 /\n",
       .stderr_mode = Stream::closed,
       .err = "",
       .files = {{"fort.100", std::nullopt}}},
      {.name = "stdin_closed",
       .namelist = zero_grid(3, 2),
       .stdin_mode = Stream::closed,
       .err = "",
       .status = 0,
       .out = zero_echo(3, 2),
       .files = {{"fort.100", all_points(3, 2)}, {"fort.110", ring(3, 2)}}},
  };
  return cases;
}

class Fault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Fault, ReportStatusAndFiles) {
  const FaultCase& c = GetParam();
  if (c.unprivileged && !tavik_test::can_run_unprivileged()) {
    GTEST_SKIP() << "not root: cannot run as user 65534, so root would pass the permission check";
  }
  ASSERT_GT(overflowing_record(), 0) << "no /dev/full";
  RunOptions o;
  o.namelist = c.namelist;
  o.env = c.env;
  o.prepare = c.prepare;
  o.unprivileged = c.unprivileged;
  o.stdin_mode = c.stdin_mode;
  o.stdout_mode = c.stdout_mode;
  o.stderr_mode = c.stderr_mode;
  const RunResult r = tavik_test::run_tavik(o);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  // The configuration file is read, never written.
  if (c.namelist) {
    ASSERT_TRUE(r.has_file("NAMELIST_CONF"));
    EXPECT_TRUE(r.file("NAMELIST_CONF") == *c.namelist) << "NAMELIST_CONF changed";
  }
  for (const auto& [name, content] : c.files) {
    if (!content) {
      EXPECT_FALSE(r.has_file(name)) << name;
    } else if (r.has_file(name)) {
      EXPECT_TRUE(r.file(name) == *content)
          << name << " holds " << r.file(name).size() << " bytes, expected " << content->size();
    } else {
      ADD_FAILURE() << "no file " << name;
    }
  }
  if (const auto& [name, full] = c.prefix_of; !name.empty()) {
    ASSERT_TRUE(r.has_file(name)) << name;
    const std::string& got = r.file(name);
    EXPECT_LT(got.size(), full.size()) << name << " should have lost its buffered records";
    EXPECT_TRUE(full.compare(0, got.size(), got) == 0) << name << " is no prefix of its records";
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Fault, ::testing::ValuesIn(fault_cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return info.param.name;
                         });

}  // namespace
