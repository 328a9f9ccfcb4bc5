// Storage that cannot be had, end to end for every product and mode of tavik-grid (the
// located stations, --design, several domains on one outline or map too): the built program
// under address-space limits from the lowest at which it starts cleanly (its libraries loaded
// and initialised: below, the loader and the libraries' own start-up fail before the program
// runs) up past its first complete product by a thread's stack and 2 MiB more, where a thread
// that could not start at the first complete run starts and the rest must still fit. The steps
// are 128 KiB, the least the process's storage grows by (the heap grows by what is asked and
// 128 KiB more, M_TOP_PAD; larger blocks and thread stacks are mapped whole), so that every
// allocation fails at some step. Every limit ends with the product or with a report naming it
// and status 1, never by a signal or a hang; no limit leaves a temporary file or costs the
// earlier product its bytes, and none leaves anything in TMPDIR. The picture, drawn in a
// child process whose every end tavik-grid reports, is swept in steps of 2 MiB through the
// loading of GMT (several domains in steps of 4 MiB).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grid_support.h"
#include "products/plot_module.h"
#include "support/run_tavik.h"

namespace {

using tavik_test::RunOptions;
using tavik_test::RunResult;

constexpr unsigned long long kKiB = 1024, kMiB = 1024 * kKiB;
const std::string kOld = "the bytes of an earlier product\n";
// A small grid: its products need little beyond the program's start, so that the sweep is
// short.
const std::string kGrid =
    "&parmconf im = 20, jm = 30, dlmd = 0.5, dphd = 0.5, tlm0d = 10, tph0d = 50 /\n";

// A second domain, for the products that show several, and stations and an area to design for
// (a CSV of points) that --locate and --design read.
const std::string kSecondGrid =
    "&parmconf im = 30, jm = 20, dlmd = 0.4, dphd = 0.4, tlm0d = -5, tph0d = 45 /\n";
const std::string kStations = "name,lat,lon\nnorth,58,12\nsouth,42,8\noutside,0,0\n";
const std::string kArea = "lat,lon\n40,-10\n50,10\n45,0\n";

// The files a run reads beside NAMELIST_CONF, by name.
using Inputs = std::vector<std::pair<std::string, std::string>>;

// A run under limit with the earlier product at target and the inputs; TMPDIR, where GMT
// works, is tmpdir.
RunResult run_under(const std::vector<std::string>& args, std::optional<unsigned long long> limit,
                    const std::string& target, const Inputs& inputs = {},
                    const std::string& tmpdir = "") {
  RunOptions o = tavik_test::grid_options(args, kGrid);
  o.address_space_limit = limit;
  o.timeout_seconds = 30;
  o.prepare = [&target, &inputs](const std::string& dir) {
    if (!target.empty()) tavik_test::write_file(dir + "/" + target, kOld);
    for (const auto& [name, bytes] : inputs) tavik_test::write_file(dir + "/" + name, bytes);
  };
  if (!tmpdir.empty()) o.env = {{"TMPDIR", tmpdir}};
  o.stdout_mode = tavik_test::Stream::dev_null;
  return tavik_test::run_tavik(o);
}

// The lowest limit, to 64 KiB, at which tavik-grid starts and ends cleanly (--version).
unsigned long long start_limit() {
  static const unsigned long long found = [] {
    auto starts = [](unsigned long long limit) {
      const RunResult r = run_under({"--version"}, limit, "");
      return r.status == 0 && r.err.empty();
    };
    unsigned long long mib = 16 * kMiB;
    while (mib < 1024 * kMiB && !starts(mib)) mib += kMiB;
    unsigned long long limit = mib - kMiB;
    while (!starts(limit)) limit += 64 * kKiB;
    return limit;
  }();
  return found;
}

unsigned long long thread_stack() {
  struct rlimit r;
  if (::getrlimit(RLIMIT_STACK, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 8 * kMiB;
  return r.rlim_cur;
}

struct SweepCase {
  const char* name;
  std::vector<std::string> args;
  std::string target;  // the product's file ("": standard output)
  unsigned long long step;
  bool fails_somewhere;  // needs more than the program's start, so that some limit fails
  Inputs inputs = {};    // the files it reads beside NAMELIST_CONF
  bool plot = false;     // draws a picture: needs GMT
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << c.name;
}

class StorageSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(StorageSweep, EveryLimitEndsWithTheProductOrAReport) {
#if defined(TAVIK_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit swept here";
#endif
  const SweepCase& c = GetParam();
  if (c.plot && !tavik::products::plot_available()) GTEST_SKIP() << "built without GMT";
  // Nothing is left in TMPDIR either: GMT's working directory goes however the picture ends.
  const tavik_test::TempDir tmp;
  const RunResult reference = run_under(c.args, std::nullopt, c.target, c.inputs, tmp.path());
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string product = c.target.empty() ? "" : reference.file(c.target);
  const std::string report = "tavik-grid: " + (c.target.empty() ? "" : c.target + ": ");
  unsigned long long first_success = 0, reports = 0;
  for (unsigned long long limit = start_limit();
       first_success == 0 || limit <= first_success + thread_stack() + 2 * kMiB; limit += c.step) {
    ASSERT_LT(limit, 2048 * kMiB) << "no complete run below 2 GiB";
    const RunResult r = run_under(c.args, limit, c.target, c.inputs, tmp.path());
    const std::string at = "limit " + std::to_string(limit / kKiB) + " KiB: ";
    ASSERT_FALSE(r.timed_out) << at << "the run did not end";
    for (const auto& [name, bytes] : r.files) {
      EXPECT_NE(name[0], '.') << at << name << " left behind";
    }
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
      ADD_FAILURE() << at << entry.path() << " left behind";
      std::filesystem::remove_all(entry.path());
    }
    if (r.status == 0) {
      EXPECT_EQ(r.err, "") << at;
      if (!c.target.empty()) {
        EXPECT_TRUE(r.file(c.target) == product) << at << "product differs";
      }
      if (first_success == 0) first_success = limit;
      continue;
    }
    ++reports;
    ASSERT_EQ(r.status, 1) << at << "standard error:\n" << r.err;
    // A line of its own; a library may have said more around it.
    EXPECT_TRUE(r.err.rfind(report, 0) == 0 || r.err.find("\n" + report) != std::string::npos)
        << at << r.err;
    EXPECT_EQ(r.err.back(), '\n') << at << r.err;
    if (!c.target.empty()) {
      EXPECT_TRUE(r.file(c.target) == kOld) << at << "earlier product lost";
    }
  }
  if (c.fails_somewhere) {
    EXPECT_GT(reports, 0u) << "the sweep crossed no limit at which the product fails";
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryProduct, StorageSweep,
    ::testing::Values(
        SweepCase{"netcdf", {"--netcdf=g.nc"}, "g.nc", 128 * kKiB, true},
        SweepCase{"csv", {"--csv=g.csv"}, "g.csv", 128 * kKiB, true},
        SweepCase{"griddes", {"--griddes=g.txt"}, "g.txt", 128 * kKiB, true},
        SweepCase{"scrip", {"--scrip=g.nc"}, "g.nc", 128 * kKiB, true},
        SweepCase{"netcdf_angles_area",
                  {"--netcdf=g.nc", "--angles", "--area"},
                  "g.nc",
                  128 * kKiB,
                  true},
        SweepCase{"netcdf_filled", {"--netcdf=g.nc", "--layout=filled"}, "g.nc", 128 * kKiB, true},
        // These two need no more than the program's start: the sweep shows that
        // they still end well.
        SweepCase{"crs", {"--crs"}, "", 128 * kKiB, false},
        SweepCase{"geojson", {"--geojson=g.json"}, "g.json", 128 * kKiB, false},
        SweepCase{"plot", {"--plot=g.png"}, "g.png", 2 * kMiB, true, {}, true},
        SweepCase{"locate",
                  {"--locate=st.csv", "--locate-output=g.csv"},
                  "g.csv",
                  128 * kKiB,
                  false,
                  {{"st.csv", kStations}}},
        SweepCase{
            "design",
            {"--design", "--cover=area.csv", "--spacing-km=5", "--design-output=g.nl", "--force"},
            "g.nl",
            128 * kKiB,
            false,
            {{"area.csv", kArea}}},
        SweepCase{"geojson_domains",
                  {"-n", "NAMELIST_CONF", "-n", "b.nl", "--geojson=g.json"},
                  "g.json",
                  128 * kKiB,
                  false,
                  {{"b.nl", kSecondGrid}}},
        SweepCase{"plot_domains",
                  {"-n", "NAMELIST_CONF", "-n", "b.nl", "--plot=g.png"},
                  "g.png",
                  4 * kMiB,
                  true,
                  {{"b.nl", kSecondGrid}},
                  true}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

}  // namespace
