// The whole program end to end: echo, record files, their order and values, and the reports
// of every statement that can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grid/longitude.h"
#include "support/run_tavik.h"

using tavik_test::run_tavik;
using tavik_test::RunOptions;
using tavik_test::RunResult;

namespace {

const char* const kExample =
    "&parmconf\n"
    "  im = 91, jm = 181,\n"
    "  dlmd = 0.0833333, dphd = 0.0769231,\n"
    "  tlm0d = -97.0, tph0d = 40.0\n"
    "/\n";

const char* const kExampleEcho =
    "IM    =    91\n"
    "JM    =   181\n"
    "DLMD  = 0.083333298563957214\n"
    "DPHD  = 0.076923102140426636\n"
    "TLM0D =  -97.00\n"
    "TPH0D =   40.00\n";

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

RunResult run_with(const std::string& namelist) {
  RunOptions o;
  o.namelist = namelist;
  return run_tavik(o);
}

std::string grid_namelist(int IM, int JM) {
  return "&parmconf im = " + std::to_string(IM) + ", jm = " + std::to_string(JM) +
         ", dlmd = 0.5, dphd = 0.25, tlm0d = 10.0, tph0d = 50.0 /\n";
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

TEST(Run, ExampleEchoRecordsAndRing) {
  RunResult r = run_with(kExample);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kExampleEcho);

  const int IM = 91, JM = 181;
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
      // Close to the centre the longitude comes from the arc cosine of a value near 1, whose
      // single-precision rounding moves it by up to about sqrt(2 * 2^-24) radians.
      double dlon = std::fabs(lon + 97.0);
      double tol = dlon < 1.0 ? 0.05 : 2e-3;
      EXPECT_NEAR(rec.lon, lon, tol) << rec.text;
    }
  }

  // The ring: both columns, then the interior of the first and last rows, and every ring
  // record is byte for byte the record of the same point in the all-points file.
  auto ring = records_of(r.file("fort.110"));
  std::vector<std::pair<int, int>> expected;
  for (int J = 1; J <= JM; ++J) expected.emplace_back(1, J);
  for (int J = 1; J <= JM; ++J) expected.emplace_back(IM, J);
  for (int I = 2; I <= IM - 1; ++I) expected.emplace_back(I, 1);
  for (int I = 2; I <= IM - 1; ++I) expected.emplace_back(I, JM);
  ASSERT_EQ(points_of(ring), expected);
  for (const auto& rec : ring) {
    EXPECT_EQ(rec.text, all[std::size_t(rec.J - 1) * IM + (rec.I - 1)].text);
  }
}

TEST(Run, CentreOfTheGridIsTheGivenCentre) {
  // A single point lies at the rotated origin: latitude 40, longitude -97 up to rounding.
  RunResult r =
      run_with("&parmconf im = 1, jm = 1, dlmd = 1.0, dphd = 1.0, tlm0d = -97.0, tph0d = 40.0 /");
  ASSERT_EQ(r.status, 0) << r.err;
  auto all = records_of(r.file("fort.100"));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_NEAR(all[0].lat, 40.0, 1e-4);
  EXPECT_NEAR(all[0].lon, -97.0, 0.05);
}

TEST(Run, UnrotatedOriginIsExactlyZero) {
  // Hand-worked: TLM = TPH = +0 and a centre at (0, 0): SINPHI = 0, COSLAM = 1, so both values
  // are exactly +0.0 and the longitude convention keeps +0.0.
  RunResult r = run_with("&parmconf im = 1, jm = 1 /");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rec = "            1            1    0.000000        0.000000    \n";
  EXPECT_EQ(r.file("fort.100"), rec);
  EXPECT_EQ(r.file("fort.110"), rec + rec);
}

struct OrderCase {
  int IM, JM;
  std::vector<std::pair<int, int>> all, ring;
};

TEST(Run, RecordOrder) {
  const OrderCase cases[] = {
      {3,
       2,
       {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}},
       {{1, 1}, {1, 2}, {3, 1}, {3, 2}, {2, 1}, {2, 2}}},
      {1, 3, {{1, 1}, {1, 2}, {1, 3}}, {{1, 1}, {1, 2}, {1, 3}, {1, 1}, {1, 2}, {1, 3}}},
      {2, 2, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
      {4, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {{1, 1}, {4, 1}, {2, 1}, {3, 1}, {2, 1}, {3, 1}}},
      {1, 1, {{1, 1}}, {{1, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("IM = " + std::to_string(c.IM) + ", JM = " + std::to_string(c.JM));
    RunResult r = run_with(grid_namelist(c.IM, c.JM));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto all = records_of(r.file("fort.100"));
    auto ring = records_of(r.file("fort.110"));
    EXPECT_EQ(points_of(all), c.all);
    EXPECT_EQ(points_of(ring), c.ring);
    for (const auto& rec : ring)
      EXPECT_EQ(rec.text, all[std::size_t(rec.J - 1) * c.IM + (rec.I - 1)].text);
  }
}

TEST(Run, NoGridWritesEchoOnlyAndLeavesRecordFilesAlone) {
  RunOptions o;
  o.namelist = "&parmconf dlmd = 0.5 /\n";
  o.prepare = [](const std::string& dir) {
    tavik_test::write_file(dir + "/fort.100", "old records\n");
  };
  RunResult r = run_tavik(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "IM    =     0\nJM    =     0\nDLMD  = 0.500000000000000000\n"
            "DPHD  = 0.000000000000000000\nTLM0D =    0.00\nTPH0D =    0.00\n");
  EXPECT_EQ(r.file("fort.100"), "old records\n");
  EXPECT_FALSE(r.has_file("fort.110"));
}

TEST(Run, RowsWithoutColumnsWriteOnlyTheEcho) {
  // JM < 1 with IM <= 2: no loop runs, the run is sound.
  RunResult r = run_with("&parmconf im = 2, jm = -4 /");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 28), "IM    =     2\nJM    =    -4\n");
  EXPECT_FALSE(r.has_file("fort.100"));
  EXPECT_FALSE(r.has_file("fort.110"));
}

TEST(Run, GridsOutsideTheFieldsEndBeforeAnythingIsWritten) {
  struct Case {
    int IM, JM;
  };
  const Case cases[] = {{0, 5}, {-3, 1}, {3, 0}, {10, -1}, {65536, 32768}, {2147483647, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.IM) + " x " + std::to_string(c.JM));
    RunOptions o;
    o.namelist = "&parmconf im = " + std::to_string(c.IM) + ", jm = " + std::to_string(c.JM) + " /";
    o.prepare = [](const std::string& dir) { tavik_test::write_file(dir + "/fort.110", "keep\n"); };
    RunResult r = run_tavik(o);
    EXPECT_EQ(r.status, 127);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "0: GRID: IM = " + std::to_string(c.IM) + " and JM = " + std::to_string(c.JM) +
                  " not supported; IM and JM must be at least 1 and IM x JM at most 2147483647\n");
    EXPECT_FALSE(r.has_file("fort.100"));
    EXPECT_EQ(r.file("fort.110"), "keep\n");
  }
}

TEST(Run, LargestProductThatFitsIsAccepted) {
  // 46341 x 46340 = 2147441940 fits 32 bits; the allocation then fails under a small limit,
  // which shows the guard let it through and the count was formed without overflow.
#ifdef TAVIK_SANITIZED
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit allows";
#endif
  RunOptions o;
  o.namelist = "&parmconf im = 46341, jm = 46340 /";
  o.address_space_limit = 1ull << 30;
  RunResult r = run_tavik(o);
  EXPECT_EQ(r.status, 127);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "0: ALLOCATE: 8589767760 bytes requested; not enough memory\n");
}

// A statement that fails: its report on standard error alone, status 127, nothing on standard
// output (the echo, if written, was still in the stream's buffer) and the files as listed.
struct FailureCase {
  const char* name;
  std::optional<std::string> namelist;
  std::vector<std::pair<std::string, std::string>> env;
  std::function<void(const std::string&)> prepare;
  bool unprivileged;
  std::string report;
  std::vector<std::pair<std::string, std::optional<std::string>>> files;  // nullopt: absent
};

TEST(Run, EveryFailingStatementNamesItsLine) {
  const auto fifo = [](const std::string& dir) {
    ASSERT_EQ(::mkfifo((dir + "/NAMELIST_CONF").c_str(), 0644), 0);
  };
  const auto read_only_directory = [](const std::string& dir) {
    ::chmod((dir + "/NAMELIST_CONF").c_str(), 0644);
    ::chmod(dir.c_str(), 0555);
  };
  const FailureCase cases[] = {
      {"missing configuration",
       std::nullopt,
       {},
       nullptr,
       false,
       "PGFIO-F-209/OPEN/unit=1/'OLD' specified for file which does not exist.\n"
       " File name = NAMELIST_CONF\n"
       " In source file TAVIK, at line number 102\n",
       {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      {"configuration that is a pipe",
       std::nullopt,
       {},
       fifo,
       false,
       "PGFIO/stdio: Illegal seek\n"
       "PGFIO-F-/REWIND/unit=1/error code returned by host stdio - 29.\n"
       " File name = NAMELIST_CONF    formatted, sequential access   record = 0\n"
       " In source file TAVIK, at line number 103\n",
       {{"fort.100", std::nullopt}}},
      {"misspelt item on the third record",
       "! grid\n&parmconf\n nx = 5 /\n",
       {},
       nullptr,
       false,
       "PGFIO-F-239/namelist read/unit=1/entity name is not member of group.\n"
       " File name = NAMELIST_CONF    formatted, sequential access   record = 3\n"
       " In source file TAVIK, at line number 104\n",
       {{"fort.100", std::nullopt}}},
      {"all-points file that cannot be created",
       grid_namelist(2, 2),
       {},
       read_only_directory,
       true,
       "PGFIO/stdio: Permission denied\n"
       "PGFIO-F-/list-directed write/unit=100/error code returned by host stdio - 13.\n"
       " In source file TAVIK, at line number 120\n",
       {{"fort.100", std::nullopt}, {"fort.110", std::nullopt}}},
      // The all-points records were still in the stream's buffer: the file exists, empty.
      {"ring file that cannot be created",
       grid_namelist(2, 2),
       {{"FOR110", "no-such-directory/ring"}},
       nullptr,
       false,
       "PGFIO/stdio: No such file or directory\n"
       "PGFIO-F-/list-directed write/unit=110/error code returned by host stdio - 2.\n"
       " In source file TAVIK, at line number 125\n",
       {{"fort.100", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unprivileged && !tavik_test::can_run_unprivileged()) {
      std::printf("skipped \"%s\": not root, cannot run as user 65534\n", c.name);
      continue;
    }
    RunOptions o;
    o.namelist = c.namelist;
    o.env = c.env;
    o.prepare = c.prepare;
    o.unprivileged = c.unprivileged;
    RunResult r = run_tavik(o);
    EXPECT_EQ(r.status, 127);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.report);
    for (const auto& [name, content] : c.files) {
      if (content) {
        EXPECT_EQ(r.has_file(name) ? r.file(name) : "(absent)", *content) << name;
      } else {
        EXPECT_FALSE(r.has_file(name)) << name;
      }
    }
  }
}

TEST(Run, RecordFilesNamedByTheEnvironment) {
  RunOptions o;
  o.namelist = grid_namelist(3, 2);
  o.env = {{"FOR100", "all.txt"}, {"FOR110", "ring.txt"}};
  RunResult r = run_tavik(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.has_file("fort.100"));
  EXPECT_FALSE(r.has_file("fort.110"));
  EXPECT_EQ(records_of(r.file("all.txt")).size(), 6u);
  EXPECT_EQ(records_of(r.file("ring.txt")).size(), 6u);
}

struct LongitudeCase {
  float in, out;
};

TEST(Longitude, Normalisation) {
  const LongitudeCase cases[] = {
      {0.0f, 0.0f},      {-0.0f, 0.0f},     {360.0f, 0.0f},    {-360.0f, 0.0f}, {180.0f, 180.0f},
      {-180.0f, 180.0f}, {179.0f, -179.0f}, {181.0f, 179.0f},  {97.0f, -97.0f}, {263.0f, 97.0f},
      {-97.0f, 97.0f},   {540.0f, 180.0f},  {-179.0f, 179.0f}, {719.0f, 1.0f},
  };
  for (const auto& c : cases) {
    float got = grid::normalise_longitude(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_FALSE(std::signbit(got) && got == 0.0f) << "negative zero from " << c.in;
  }
  EXPECT_TRUE(std::isnan(grid::normalise_longitude(NAN)));
  EXPECT_EQ(grid::normalise_longitude(INFINITY), -INFINITY);
  EXPECT_EQ(grid::normalise_longitude(-INFINITY), -INFINITY);
}

}  // namespace
