// The built program end to end, each scenario once in one table: the worked example, the order
// and values of the records, the grid guard, every statement that can fail with its report,
// and the faults of the surroundings (full devices, a record file that cannot be written,
// configuration files that are no ordinary text, closed or full standard streams). Every
// failing case ends with its report and status 127, never with status 0 after output was lost;
// the configuration file is never written to, whichever standard descriptors the program
// starts without (they are held by an end of a pipe, so that no file the program opens takes
// one of them and receives the echo lines). Then two of the scenarios under Valgrind's
// memcheck. (The namelist case table runs through the program in e2e_namelist_cases_test: this
// table holds configurations of 10 MB and more, and every run forks the test's process.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/legacy_texts.h"
#include "support/namelist_cases.h"
#include "support/run_check.h"
#include "support/run_tavik.h"
#include "support/zero_grid.h"

namespace {

using tavik_test::all_points;
using tavik_test::at;
using tavik_test::conf;
using tavik_test::conf_report_host;
using tavik_test::grid_guard_report;
using tavik_test::host_report;
using tavik_test::kExampleEcho;
using tavik_test::kMissingConfReport;
using tavik_test::namelist_report;
using tavik_test::RunResult;
using tavik_test::Scenario;
using tavik_test::stdout_line;
using tavik_test::Stream;
using tavik_test::unit_line;
using tavik_test::write_file;
using tavik_test::zero_echo;
using tavik_test::zero_grid;
using tavik_test::zero_record;
using tavik_test::zero_ring;
using namespace std::string_literals;

// ---- Records --------------------------------------------------------------------------------

struct Record {
  int I = 0, J = 0;
  double lat = 0, lon = 0;
  std::string text;
};

// Splits a record file into its records, checking the fixed layout of every one: a leading
// blank, two integers of 12 columns, two reals of 15, single blanks between, 58 characters.
std::vector<Record> records_of(const std::string& file) {
  std::vector<Record> out;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t nl = file.find('\n', pos);
    EXPECT_NE(nl, std::string::npos) << "last record without newline";
    if (nl == std::string::npos) break;
    Record r;
    r.text = file.substr(pos, nl - pos);
    EXPECT_EQ(r.text.size(), 58u) << r.text;
    if (r.text.size() == 58) {
      EXPECT_EQ(r.text[0], ' ');
      EXPECT_EQ(r.text[13], ' ');
      EXPECT_EQ(r.text[26], ' ');
      EXPECT_EQ(r.text[42], ' ');
      r.I = std::atoi(r.text.substr(1, 12).c_str());
      r.J = std::atoi(r.text.substr(14, 12).c_str());
      r.lat = std::strtod(r.text.substr(27, 15).c_str(), nullptr);
      r.lon = std::strtod(r.text.substr(43, 15).c_str(), nullptr);
    }
    out.push_back(r);
    pos = nl + 1;
  }
  return out;
}

std::vector<std::pair<int, int>> points_of(const std::vector<Record>& records) {
  std::vector<std::pair<int, int>> out;
  for (const auto& r : records) out.emplace_back(r.I, r.J);
  return out;
}

// The ring's points: both columns, then the interior of the first and last rows.
std::vector<std::pair<int, int>> ring_points(int IM, int JM) {
  std::vector<std::pair<int, int>> out;
  for (int J = 1; J <= JM; ++J) out.emplace_back(1, J);
  for (int J = 1; J <= JM; ++J) out.emplace_back(IM, J);
  for (int I = 2; I <= IM - 1; ++I) out.emplace_back(I, 1);
  for (int I = 2; I <= IM - 1; ++I) out.emplace_back(I, JM);
  return out;
}

// Every ring record is byte for byte the record of the same point in the all-points file.
void expect_ring_copies_all(const std::vector<Record>& ring, const std::vector<Record>& all,
                            int IM) {
  for (const auto& rec : ring) {
    const std::size_t k = std::size_t(rec.J - 1) * IM + (rec.I - 1);
    ASSERT_LT(k, all.size()) << rec.text;
    EXPECT_EQ(rec.text, all[k].text);
  }
}

// The rotated point (lambda, phi) seen from the geographic frame whose pole is tilted so that
// the rotated origin lies at (lon0, lat0); in double precision, degrees.
std::pair<double, double> rotate_back(double lambda, double phi, double lon0, double lat0) {
  const double d = M_PI / 180.0;
  double x = std::cos(phi * d) * std::cos(lambda * d), y = std::cos(phi * d) * std::sin(lambda * d);
  double z = std::sin(phi * d);
  double X = std::cos(lat0 * d) * x - std::sin(lat0 * d) * z;
  double Z = std::sin(lat0 * d) * x + std::cos(lat0 * d) * z;
  double lat = std::asin(Z) / d;
  double lon = lon0 + std::atan2(y, X) / d;
  while (lon <= -180.0) lon += 360.0;
  while (lon > 180.0) lon -= 360.0;
  return {lat, lon};
}

// ---- Configurations and what they echo --------------------------------------------------------

// A grid of steps 0.5 and 0.25 centred at (10, 50), and its echo.
std::string grid_namelist(int IM, int JM) {
  return tavik_test::parmconf(IM, JM, ", dlmd = 0.5, dphd = 0.25, tlm0d = 10.0, tph0d = 50.0");
}

std::string grid_echo(int IM, int JM) {
  return tavik_test::echo_lines(IM, JM,
                                "DLMD  = 0.500000000000000000\nDPHD  = 0.250000000000000000\n"
                                "TLM0D =   10.00\nTPH0D =   50.00\n");
}

constexpr std::size_t kRecordBytes = 59;

// The source line of the k-th ring record: first column, last column, first row, last row.
int ring_line(int IM, int JM, long k) {
  namespace line = tavik::run::line;
  if (k <= JM) return line::ring_first_column;
  if (k <= 2L * JM) return line::ring_last_column;
  if (k <= 2L * JM + (IM - 2)) return line::ring_first_row;
  return line::ring_last_row;
}

// The record during which a stream on /dev/full first hands its buffer to the system: the
// stream's buffer has the device's block size, and the record holding the byte after the
// buffer's last one is the one being written when the buffer overflows.
long overflowing_record() {
  struct stat st;
  if (stat("/dev/full", &st) != 0) return -1;
  return static_cast<long>(st.st_blksize) / static_cast<long>(kRecordBytes) + 1;
}

// ---- Reports ----------------------------------------------------------------------------------

// A name part for a grid size: digits, with 'm' for a minus sign.
std::string size_name(int IM, int JM) {
  std::string out = std::to_string(IM) + "_by_" + std::to_string(JM);
  for (char& c : out) {
    if (c == '-') c = 'm';
  }
  return out;
}

// ---- The table --------------------------------------------------------------------------------

std::vector<Scenario> scenarios() {
  const long k = overflowing_record();
  // Grids whose records pass the buffer: n x n points, and an m x m ring of 4m - 4 records.
  int n = 1;
  while (long{n} * n <= k) ++n;
  const int m = static_cast<int>(k / 4) + 3;
  const std::string big_blanks(10u << 20, ' ');
  std::vector<Scenario> cases = {
      // ---- Complete runs ----
      {.name = "worked_example",
       .files_before = {conf(tavik_test::example_conf())},
       .err = "",
       .status = 0,
       .out = kExampleEcho,
       .also =
           [](const RunResult& r) {
             const int IM = 91, JM = 181;
             ASSERT_TRUE(r.has_file("fort.100") && r.has_file("fort.110"));
             auto all = records_of(r.file("fort.100"));
             ASSERT_EQ(all.size(), std::size_t{IM} * JM);
             // Row by row, I fastest, and every value where the rotation puts it.
             const double dlmd = 0.0833333, dphd = 0.0769231;
             std::size_t k = 0;
             for (int J = 1; J <= JM; ++J) {
               for (int I = 1; I <= IM; ++I, ++k) {
                 const Record& rec = all[k];
                 ASSERT_EQ(rec.I, I);
                 ASSERT_EQ(rec.J, J);
                 double lambda = -(IM - 1) * dlmd + (I - 1) * 2 * dlmd + (J % 2 == 0 ? dlmd : 0.0);
                 double phi = -(JM - 1) * 0.5 * dphd + (J - 1) * dphd;
                 auto [lat, lon] = rotate_back(lambda, phi, -97.0, 40.0);
                 EXPECT_NEAR(rec.lat, lat, 2e-4) << rec.text;
                 // Close to the centre the longitude comes from the arc cosine of a value near
                 // 1, whose single-precision rounding moves it by up to about sqrt(2 * 2^-24)
                 // radians.
                 double dlon = std::fabs(lon + 97.0);
                 double tol = dlon < 1.0 ? 0.05 : 2e-3;
                 EXPECT_NEAR(rec.lon, lon, tol) << rec.text;
               }
             }
             auto ring = records_of(r.file("fort.110"));
             ASSERT_EQ(points_of(ring), ring_points(IM, JM));
             expect_ring_copies_all(ring, all, IM);
           }},
      {.name = "centre_of_the_grid_is_the_given_centre",
       // A single point lies at the rotated origin: latitude 40, longitude -97 up to rounding.
       .files_before = {conf(
           "&parmconf im = 1, jm = 1, dlmd = 1.0, dphd = 1.0, tlm0d = -97.0, tph0d = 40.0 /")},
       .err = "",
       .status = 0,
       .out = "IM    =     1\nJM    =     1\nDLMD  = 1.000000000000000000\n"
              "DPHD  = 1.000000000000000000\nTLM0D =  -97.00\nTPH0D =   40.00\n",
       .also =
           [](const RunResult& r) {
             ASSERT_TRUE(r.has_file("fort.100"));
             auto all = records_of(r.file("fort.100"));
             ASSERT_EQ(all.size(), 1u);
             EXPECT_NEAR(all[0].lat, 40.0, 1e-4);
             EXPECT_NEAR(all[0].lon, -97.0, 0.05);
           }},
      {.name = "unrotated_origin_is_exactly_zero",
       // Hand-worked: TLM = TPH = +0 and a centre at (0, 0): SINPHI = 0, COSLAM = 1, so both
       // values are exactly +0.0 and the longitude convention keeps +0.0.
       .files_before = {conf("&parmconf im = 1, jm = 1 /")},
       .err = "",
       .status = 0,
       .out = zero_echo(1, 1),
       .files_after = {{"fort.100", zero_record(1, 1)},
                       {"fort.110", zero_record(1, 1) + zero_record(1, 1)}}},
      {.name = "no_grid_writes_the_echo_only_and_leaves_record_files_alone",
       .files_before = {conf("&parmconf dlmd = 0.5 /\n"), {"fort.100", "old records\n"}},
       .err = "",
       .status = 0,
       .out = "IM    =     0\nJM    =     0\nDLMD  = 0.500000000000000000\n"
              "DPHD  = 0.000000000000000000\nTLM0D =    0.00\nTPH0D =    0.00\n",
       .files_after = {{"fort.100", "old records\n"}, {"fort.110", std::nullopt}}},
      {.name = "rows_without_columns_write_only_the_echo",
       // JM < 1 with IM <= 2: no loop runs, the run is sound.
       .files_before = {conf("&parmconf im = 2, jm = -4 /")},
       .err = "",
       .status = 0,
       .out = zero_echo(2, -4),
       .files_after = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {.name = "record_files_named_by_the_environment",
       .env = {{"FOR100", "all.txt"}, {"FOR110", "ring.txt"}},
       .files_before = {conf(grid_namelist(3, 2))},
       .err = "",
       .status = 0,
       .out = grid_echo(3, 2),
       .files_after = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}},
       .also =
           [](const RunResult& r) {
             ASSERT_TRUE(r.has_file("all.txt") && r.has_file("ring.txt"));
             EXPECT_EQ(records_of(r.file("all.txt")).size(), 6u);
             EXPECT_EQ(records_of(r.file("ring.txt")).size(), 6u);
           }},
      {.name = "largest_product_that_fits_is_accepted",
       // 46341 x 46340 = 2147441940 fits 32 bits; the allocation then fails under a small
       // limit, which shows the guard let it through and the count was formed without
       // overflow.
       .files_before = {conf("&parmconf im = 46341, jm = 46340 /")},
       .address_space_limit = 1ull << 30,
       .err = "0: ALLOCATE: 8589767760 bytes requested; not enough memory\n",
       .status = 127,
       .out = ""},
      // ---- Statements that fail: the report on standard error alone, status 127, nothing on
      // standard output (the echo, if written, was still in the stream's buffer) ----
      {.name = "missing_configuration",
       .err = kMissingConfReport,
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {.name = "misspelt_item_on_the_third_record",
       .files_before = {conf("! grid\n&parmconf\n nx = 5 /\n")},
       .err = namelist_report(239, "entity name is not member of group", 3),
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}}},
      {.name = "all_points_file_that_cannot_be_created",
       .files_before = {conf(grid_namelist(2, 2))},
       .dir_mode = 0555,
       .unprivileged = true,
       .err = host_report(EACCES, "list-directed write", 100, "", 120),
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {.name = "ring_file_that_cannot_be_created",
       // The all-points records were still in the stream's buffer: the file exists, empty.
       .env = {{"FOR110", "no-such-directory/ring"}},
       .files_before = {conf(grid_namelist(2, 2))},
       .err = host_report(ENOENT, "list-directed write", 110, "", 125),
       .status = 127,
       .files_after = {{"fort.100", ""}}},
      // ---- Full devices ----
      {.name = "all_points_on_a_full_device_only_at_the_final_flush",
       // 6 records fit the buffer; the end of the run closes 110, then fails flushing 100.
       .env = {{"FOR100", "/dev/full"}},
       .files_before = {conf(zero_grid(3, 2))},
       .err = host_report(ENOSPC, "CLOSE", 100, unit_line("/dev/full", 6), 137),
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}, {"fort.110", zero_ring(3, 2)}}},
      {.name = "all_points_on_a_full_device_filling_a_buffer",
       .env = {{"FOR100", "/dev/full"}},
       .files_before = {conf(zero_grid(n, n))},
       .err = host_report(ENOSPC, "list-directed write", 100, unit_line("/dev/full", k), 120),
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {.name = "ring_on_a_full_device_only_at_the_final_flush",
       // Unit 110, connected last, is closed first: the all-points records still in their
       // buffer are lost with the run, and the report says so.
       .env = {{"FOR110", "/dev/full"}},
       .files_before = {conf(zero_grid(3, 2))},
       .err = host_report(ENOSPC, "CLOSE", 110, unit_line("/dev/full", 6), 137),
       .status = 127,
       .files_after = {{"fort.100", ""}, {"fort.110", std::nullopt}}},
      {.name = "ring_on_a_full_device_filling_a_buffer",
       .env = {{"FOR110", "/dev/full"}},
       .files_before = {conf(zero_grid(m, m))},
       .err = host_report(ENOSPC, "list-directed write", 110, unit_line("/dev/full", k),
                          ring_line(m, m, k)),
       .status = 127,
       .files_after = {{"fort.110", std::nullopt}},
       .prefix_of = {"fort.100", all_points(m, m)}},
      // ---- A record file that cannot be written ----
      {.name = "record_file_read_only_with_older_records",
       // Connected for reading only; cutting it fails, and it keeps its content.
       .files_before = {conf(zero_grid(3, 2)), {"fort.100", "older\n", 0444}},
       .unprivileged = true,
       .err = host_report(EINVAL, "list-directed write", 100, unit_line("fort.100", 0), 120),
       .status = 127,
       .files_after = {{"fort.100", "older\n"}, {"fort.110", std::nullopt}}},
      {.name = "record_file_read_only_and_empty",
       // Nothing to cut: the first record is refused by the stream.
       .files_before = {conf(zero_grid(3, 2)), {"fort.100", "", 0444}},
       .unprivileged = true,
       .err = host_report(EBADF, "list-directed write", 100, unit_line("fort.100", 1), 120),
       .status = 127,
       .files_after = {{"fort.100", ""}, {"fort.110", std::nullopt}}},
      // ---- NAMELIST_CONF that is no ordinary text ----
      {.name = "conf_is_a_directory",
       .prepare = [](const std::string& dir) { ::mkdir(at(dir, "NAMELIST_CONF").c_str(), 0755); },
       .err = conf_report_host(EISDIR, "namelist read", 1, 104),
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {.name = "conf_is_a_fifo",
       .prepare = [](const std::string& dir) { ::mkfifo(at(dir, "NAMELIST_CONF").c_str(), 0644); },
       .err = conf_report_host(ESPIPE, "REWIND", 0, 103),
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}}},
      {.name = "conf_is_empty",
       .files_before = {conf("")},
       .err = tavik_test::namelist_report(228, 1),
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}}},
      {.name = "conf_one_record_of_10_mb_holding_the_group",
       .files_before = {conf("&parmconf im = 3, jm = 2" + big_blanks + "/")},
       .err = "",
       .status = 0,
       .out = zero_echo(3, 2),
       .files_after = {{"fort.100", all_points(3, 2)}, {"fort.110", zero_ring(3, 2)}}},
      {.name = "conf_one_record_of_10_mb_without_the_group",
       .files_before = {conf(std::string(10u << 20, 'x'))},
       .err = tavik_test::namelist_report(228, 2),
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}}},
      {.name = "conf_one_record_of_10_mb_inside_the_group",
       .files_before = {conf("&parmconf im = 3," + big_blanks + "jm = 2," + big_blanks +
                             "nx = 1 /")},
       .err = tavik_test::namelist_report(239, 1),
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}}},
      {.name = "conf_nul_inside_the_group",
       .files_before = {conf("&parmconf im = 3\0 /\n"s)},
       .err = tavik_test::namelist_report(225, 1),
       .status = 127},
      {.name = "conf_byte_above_127_inside_the_group",
       .files_before = {conf("&parmconf\n im = 3, \xE9 jm = 2 /\n")},
       .err = tavik_test::namelist_report(225, 2),
       .status = 127},
      {.name = "conf_nul_and_bytes_above_127_in_a_character_constant",
       .files_before = {conf("&parmconf dlmd = '\0\xFF\x80' /\n"s)},
       .err = tavik_test::namelist_report(231, 1),
       .status = 127},
      {.name = "conf_nul_and_bytes_above_127_before_the_group",
       // Records before the group are passed over whatever they hold.
       .files_before = {conf("\0\xFF\x80 older text\n\r\x7F\x01\n"s + zero_grid(3, 2))},
       .err = "",
       .status = 0,
       .out = zero_echo(3, 2),
       .files_after = {{"fort.100", all_points(3, 2)}, {"fort.110", zero_ring(3, 2)}}},
      // ---- Standard streams closed or full (the sound grid's rows follow the table) ----
      {.name = "stderr_closed_and_a_failing_read",
       // Were NAMELIST_CONF given descriptor 2, the report would be written into it.
       .files_before = {conf("&parmconf\n nx = 1 /\n")},
       .stderr_mode = Stream::closed,
       .err = "",
       .status = 127,
       .files_after = {{"fort.100", std::nullopt}}},
  };

  // A sound 3 x 2 grid with standard streams closed or full: both record files are closed
  // complete before the echo lines fail at the end of the run. Descriptor 1 is held by an end
  // of a pipe, so no file takes it.
  struct StreamCase {
    const char* name;
    Stream in, out, err;
    std::string report;  // on standard error
    int status;
  };
  const std::string echo_lost = host_report(EBADF, "CLOSE", 6, stdout_line(6), 137);
  const StreamCase streams[] = {
      {"stdout_closed", Stream::dev_null, Stream::closed, Stream::pipe, echo_lost, 127},
      {"stdout_on_a_full_device", Stream::dev_null, Stream::dev_full, Stream::pipe,
       host_report(ENOSPC, "CLOSE", 6, stdout_line(6), 137), 127},
      // The report has nowhere to go; the status still tells of the lost echo.
      {"stdin_stdout_and_stderr_closed", Stream::closed, Stream::closed, Stream::closed, "", 127},
      {"stdin_and_stdout_closed", Stream::closed, Stream::closed, Stream::pipe, echo_lost, 127},
      {"stdout_and_stderr_closed", Stream::dev_null, Stream::closed, Stream::closed, "", 127},
      {"stdin_closed", Stream::closed, Stream::pipe, Stream::pipe, "", 0},
  };
  for (const StreamCase& c : streams) {
    cases.push_back(
        {.name = c.name,
         .files_before = {conf(zero_grid(3, 2))},
         .stdin_mode = c.in,
         .stdout_mode = c.out,
         .stderr_mode = c.err,
         .err = c.report,
         .status = c.status,
         .out = c.out == Stream::pipe ? zero_echo(3, 2) : "",
         .files_after = {{"fort.100", all_points(3, 2)}, {"fort.110", zero_ring(3, 2)}}});
  }

  // The order of the records: row by row, I fastest, in the all-points file; both columns,
  // then the interior of the first and last rows, in the ring.
  struct OrderCase {
    int IM, JM;
    std::vector<std::pair<int, int>> all, ring;
  };
  const OrderCase orders[] = {
      {3,
       2,
       {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}},
       {{1, 1}, {1, 2}, {3, 1}, {3, 2}, {2, 1}, {2, 2}}},
      {1, 3, {{1, 1}, {1, 2}, {1, 3}}, {{1, 1}, {1, 2}, {1, 3}, {1, 1}, {1, 2}, {1, 3}}},
      {2, 2, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
      {4, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {{1, 1}, {4, 1}, {2, 1}, {3, 1}, {2, 1}, {3, 1}}},
      {1, 1, {{1, 1}}, {{1, 1}, {1, 1}}},
  };
  for (const OrderCase& c : orders) {
    cases.push_back({.name = "record_order_" + size_name(c.IM, c.JM),
                     .files_before = {conf(grid_namelist(c.IM, c.JM))},
                     .err = "",
                     .status = 0,
                     .out = grid_echo(c.IM, c.JM),
                     .also = [c](const RunResult& r) {
                       ASSERT_TRUE(r.has_file("fort.100") && r.has_file("fort.110"));
                       auto all = records_of(r.file("fort.100"));
                       auto ring = records_of(r.file("fort.110"));
                       EXPECT_EQ(points_of(all), c.all);
                       EXPECT_EQ(points_of(ring), c.ring);
                       expect_ring_copies_all(ring, all, c.IM);
                     }});
  }

  // Grids outside the fields end before anything is written.
  const std::pair<int, int> outside[] = {{0, 5},   {-3, 1},        {3, 0},
                                         {10, -1}, {65536, 32768}, {2147483647, 2}};
  for (const auto& [IM, JM] : outside) {
    cases.push_back({.name = "grid_outside_the_fields_" + size_name(IM, JM),
                     .files_before = {conf("&parmconf im = " + std::to_string(IM) +
                                           ", jm = " + std::to_string(JM) + " /"),
                                      {"fort.110", "keep\n"}},
                     .err = grid_guard_report(IM, JM),
                     .status = 127,
                     .out = "",
                     .files_after = {{"fort.100", std::nullopt}, {"fort.110", "keep\n"}}});
  }
  return cases;
}

class Run : public ::testing::TestWithParam<Scenario> {};

TEST_P(Run, LeavesWhatTheScenarioSays) {
  ASSERT_GT(overflowing_record(), 0) << "no /dev/full";
  tavik_test::check_run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Run, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return info.param.name;
                         });

// ---- Under Valgrind's memcheck --------------------------------------------------------------

// A small complete run and a failing read, each free of memory errors (an error, a definite
// leak included, makes the status 99 and puts Valgrind's account on standard error), with the
// outputs of the program unchanged and the files those of the same run without Valgrind.
const char* const kValgrind = "/usr/bin/valgrind";

TEST(Memcheck, SmallRunsAreClean) {
#ifdef TAVIK_SANITIZED
  GTEST_SKIP() << "Valgrind does not run programs built with the address sanitizer";
#endif
  if (access(kValgrind, X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  const std::vector<Scenario> table = scenarios();
  for (const char* name : {"record_order_3_by_2", "misspelt_item_on_the_third_record"}) {
    SCOPED_TRACE(name);
    auto it = std::find_if(table.begin(), table.end(),
                           [name](const Scenario& s) { return s.name == name; });
    ASSERT_NE(it, table.end());
    const Scenario plain = *it;
    Scenario s = plain;
    s.program = kValgrind;
    s.args = {"-q",
              "--error-exitcode=99",
              "--track-fds=no",
              "--leak-check=full",
              "--errors-for-leak-kinds=definite",
              TAVIK_EXE};
    s.timeout_seconds = 240;
    s.also = [plain](const RunResult& r) {
      if (plain.also) plain.also(r);
      tavik_test::RunOptions o;
      o.namelist = plain.files_before.at(0).bytes;
      EXPECT_EQ(r.files, tavik_test::run_tavik(o).files);
    };
    tavik_test::check_run(s);
  }
}

}  // namespace
