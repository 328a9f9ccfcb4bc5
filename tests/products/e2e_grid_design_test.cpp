// tavik-grid --design end to end, judged by real clients: GDAL's ogrinfo finds every point of the
// area inside the designed domain's --geojson outline and some point outside a grid two points
// smaller; PROJ's geod measures the spacing the namelist states; tavik itself reads the
// namelist; designing from a grid's own outline gives that grid back. Also the warnings, the
// errors, the usage errors and the output file that is never replaced without --force.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "grid_cases.h"
#include "grid_support.h"
#include "outline_clients.h"

namespace {

using outline_test::LonLat;
using tavik::geometry::GridParameters;
using tavik_test::grid_options;
using tavik_test::GridDir;
using tavik_test::namelist_text;
using tavik_test::run_grid;
using tavik_test::run_tavik;
using tavik_test::RunOptions;
using tavik_test::RunResult;
using tavik_test::shell;
using tavik_test::TempDir;
using tavik_test::write_file;

const std::string kTry = "Try 'tavik-grid --help' for more information.\n";

// The six numbers of a namelist text, read as the namelist reader rounds them (to double, then
// to single precision); IM = 0 when the text has none.
GridParameters parameters_of(const std::string& namelist) {
  GridParameters p;
  std::smatch m;
  auto real = [&](const char* name) {
    const std::regex item(std::string("\\b") + name + " = ([-+0-9.eE]+)");
    return std::regex_search(namelist, m, item)
               ? static_cast<float>(std::strtod(m[1].str().c_str(), nullptr))
               : 0.0f;
  };
  if (std::regex_search(namelist, m, std::regex(R"(\bim = (\d+), jm = (\d+))"))) {
    p.IM = std::atoi(m[1].str().c_str());
    p.JM = std::atoi(m[2].str().c_str());
  }
  p.DLMD = real("dlmd"), p.DPHD = real("dphd"), p.TLM0D = real("tlm0d"), p.TPH0D = real("tph0d");
  return p;
}

outline_test::Case case_of(const GridParameters& p) {
  return {"designed", p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D, p.TPH0D, 0, 0, 0};
}

struct Box {
  double W, S, E, N;
  std::string text() const {
    char t[128];
    std::snprintf(t, sizeof t, "%.9g,%.9g,%.9g,%.9g", W, S, E, N);
    return t;
  }
  // Points along the four edges (straight on the map; west > east goes east across the
  // antimeridian), the poles left out, as a WKT MULTIPOINT.
  std::string edges() const {
    const double east = W > E ? E + 360.0 : E;
    std::string wkt = "MULTIPOINT(";
    const int n = 60;
    for (int i = 0; i <= n; ++i) {
      const double t = double(i) / n;
      const LonLat at[4] = {{W + t * (east - W), S},
                            {W + t * (east - W), N},
                            {W, S + t * (N - S)},
                            {east, S + t * (N - S)}};
      for (const LonLat& q : at) {
        if (std::fabs(q.lat) == 90.0) continue;
        char p[96];
        std::snprintf(p, sizeof p, "%s%.12f %.12f", wkt.back() == '(' ? "" : ",",
                      std::remainder(q.lon, 360.0), q.lat);
        wkt += p;
      }
    }
    return wkt + ")";
  }
};

// Whether ogrinfo's SQLite dialect finds every point of the multipoint inside the outline of mass
// points that tavik-grid --geojson --outline=points writes for the grid (false also when the grid
// has no outline).
bool contains(const GridParameters& p, const std::string& multipoint) {
  if (p.IM < 2 || p.JM < 2) return false;
  const tavik_test::Made made(p, "--geojson=d.geojson --outline=points");
  EXPECT_EQ(made.run.status, 0) << made.run.out;
  const std::string sql =
      "SELECT ST_Contains(geometry, GeomFromText('" + multipoint + "')) AS inside FROM d";
  const tavik_test::Shell r =
      shell(made.dir.path(), "ogrinfo -ro -q -dialect sqlite -sql \"" + sql + "\" d.geojson");
  EXPECT_EQ(r.status, 0) << r.out;
  return r.out.find("inside (Integer) = 1") != std::string::npos;
}

// The distances the namelist's comment states: to the nearest neighbours, along a row, along a
// column, km.
std::vector<double> stated_spacing(const std::string& namelist) {
  std::smatch m;
  std::vector<double> km;
  if (std::regex_search(namelist, m, std::regex(R"(!   ([0-9.e+]+) km to the nearest)")))
    km.push_back(std::strtod(m[1].str().c_str(), nullptr));
  if (std::regex_search(namelist, m,
                        std::regex(R"(!   ([0-9.e+]+) km along a row .*, ([0-9.e+]+) km along)"))) {
    km.push_back(std::strtod(m[1].str().c_str(), nullptr));
    km.push_back(std::strtod(m[2].str().c_str(), nullptr));
  }
  return km;
}

// The distances on the grid's sphere that PROJ's geod measures between the centre and its
// neighbours in the grid's frame: (DLMD, DPHD), (2 DLMD, 0) and (0, 2 DPHD), each placed by
// cs2cs; km.
std::vector<double> geod_spacing(const GridParameters& p) {
  TempDir dir;
  const double D = p.DLMD, P = p.DPHD;
  const std::vector<LonLat> geo = outline_test::proj_geographic(
      case_of(p), {{0, 0}, {D, P}, {2 * D, 0}, {0, 2 * P}}, dir.path());
  std::string input;
  for (std::size_t k = 1; k < geo.size(); ++k) {
    char line[160];
    std::snprintf(line, sizeof line, "%.15f %.15f %.15f %.15f\n", geo[0].lat, geo[0].lon,
                  geo[k].lat, geo[k].lon);
    input += line;
  }
  write_file(dir / "pairs.txt", input);
  std::istringstream out(
      outline_test::capture("geod -I +R=6371229 -f %.12f -F %.9f < '" + dir / "pairs.txt" + "'"));
  std::vector<double> km;
  double az1, az2, metres;
  while (out >> az1 >> az2 >> metres) km.push_back(metres / 1000.0);
  return km;
}

struct DesignCase {
  const char* name;
  Box box;
  const char* spacing;  // the option that sets it
};

void PrintTo(const DesignCase& c, std::ostream* os) {
  *os << c.name;
}

class Design : public ::testing::TestWithParam<DesignCase> {};

TEST_P(Design, CoversTheBoxWithTheLeastGridAndStatesItsSpacing) {
  TAVIK_NEED_TOOL("ogrinfo");
  TAVIK_NEED_TOOL("cs2cs");
  TAVIK_NEED_TOOL("geod");
  const DesignCase& c = GetParam();
  const RunResult r = run_grid({"--design", "--cover=" + c.box.text(), c.spacing}, std::nullopt);
  ASSERT_EQ(r.status, 0) << r.err;
  const GridParameters p = parameters_of(r.out);
  ASSERT_GE(p.IM, 2) << r.out;
  const std::string edges = c.box.edges();
  EXPECT_TRUE(contains(p, edges)) << r.out;
  // Two points fewer in either direction, about the same centre, leave some of the box out.
  GridParameters narrower = p, lower = p;
  narrower.IM -= 2;
  lower.JM -= 2;
  EXPECT_FALSE(contains(narrower, edges)) << "IM - 2 still covers\n" << r.out;
  EXPECT_FALSE(contains(lower, edges)) << "JM - 2 still covers\n" << r.out;

  const std::vector<double> stated = stated_spacing(r.out), measured = geod_spacing(p);
  ASSERT_EQ(stated.size(), 3u) << r.out;
  ASSERT_EQ(measured.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(stated[k] / measured[k], 1.0, 1e-6) << k << ": " << stated[k] << " km stated";
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, Design,
    ::testing::Values(DesignCase{"central_north_america", {-125, 25, -65, 50}, "--spacing-km=25"},
                      DesignCase{"across_the_antimeridian", {165, 50, -160, 66}, "--spacing-km=15"},
                      DesignCase{"at_the_north_pole", {-180, 72, 180, 90}, "--spacing-km=30"},
                      DesignCase{"in_the_south", {-75, -56, -35, -18}, "--steps=0.2,0.15"},
                      DesignCase{"thin", {10, 45, 10.05, 60}, "--spacing-km=4"}),
    [](const auto& info) { return std::string(info.param.name); });

// The outline of a grid (the GeoJSON tavik-grid writes) or its mass points (its CSV) as the
// area to cover, with the grid's own steps: the grid comes back, within 2 points each way and
// its centre within a step.
TEST(Design, FromAGridsOwnOutlineOrPointsGivesTheGridBack) {
  for (const char* name :
       {"example", "southern_centre", "centre_on_the_antimeridian", "centre_80N_over_the_pole"}) {
    const tavik_test::GridCase* found = nullptr;
    for (const tavik_test::GridCase& c : tavik_test::grid_cases())
      if (std::string(c.name) == name) found = &c;
    ASSERT_NE(found, nullptr);
    const GridParameters& g = found->p;
    const GridDir dir(g);
    ASSERT_EQ(tavik_test::tavik_grid(dir.path(),
                                     "--geojson=ring.geojson --outline=points --csv=points.csv")
                  .status,
              0);
    char steps[96];
    std::snprintf(steps, sizeof steps, "--steps=%.9g,%.9g", g.DLMD, g.DPHD);
    for (const char* cover : {"ring.geojson", "points.csv"}) {
      const tavik_test::Shell r = tavik_test::tavik_grid(
          dir.path(), std::string("--design --cover=") + cover + " " + steps + " 2>/dev/null");
      ASSERT_EQ(r.status, 0) << name << " " << cover << ": " << r.out;
      const GridParameters p = parameters_of(r.out);
      EXPECT_NEAR(p.IM, g.IM, 2) << name << " " << cover << "\n" << r.out;
      EXPECT_NEAR(p.JM, g.JM, 2) << name << " " << cover << "\n" << r.out;
      EXPECT_EQ(p.DLMD, g.DLMD);
      EXPECT_EQ(p.DPHD, g.DPHD);
      EXPECT_LT(std::fabs(std::remainder(double(p.TLM0D) - g.TLM0D, 360.0)) *
                    std::cos(g.TPH0D * M_PI / 180),
                g.DLMD)
          << name << " " << cover;
      EXPECT_LT(std::fabs(p.TPH0D - g.TPH0D), g.DPHD) << name << " " << cover;
    }
  }
}

// The namelist is a complete NAMELIST_CONF: tavik reads it and echoes its numbers; the margin
// adds its points on every side.
TEST(Design, TavikRunsTheNamelistAndTheMarginAddsPoints) {
  const RunResult plain =
      run_grid({"--design", "--cover=5,44,6,45", "--spacing-km=8"}, std::nullopt);
  ASSERT_EQ(plain.status, 0) << plain.err;
  const RunResult wider =
      run_grid({"--design", "--cover=5,44,6,45", "--spacing-km=8", "--margin=3"}, std::nullopt);
  ASSERT_EQ(wider.status, 0) << wider.err;
  const GridParameters p = parameters_of(plain.out), q = parameters_of(wider.out);
  EXPECT_EQ(q.IM, p.IM + 6);
  EXPECT_EQ(q.JM, p.JM + 6);
  EXPECT_EQ(q.TLM0D, p.TLM0D);
  EXPECT_EQ(q.TPH0D, p.TPH0D);
  EXPECT_EQ(wider.out.rfind("! designed by tavik-grid --design --cover=5,44,6,45 --spacing-km=8 "
                            "--margin=3\n",
                            0),
            0u)
      << wider.out;
  EXPECT_NE(wider.out.find("! " + std::to_string(q.IM) + " x " + std::to_string(q.JM) + " = " +
                           std::to_string(q.IM * q.JM) + " mass points\n"),
            std::string::npos)
      << wider.out;
  EXPECT_NE(wider.out.find("! fort.100: " + std::to_string(59 * q.IM * q.JM) + " bytes"),
            std::string::npos)
      << wider.out;

  RunOptions o;
  o.namelist = wider.out;
  const RunResult tavik = run_tavik(o);
  ASSERT_EQ(tavik.status, 0) << tavik.err;
  char echo[64];
  std::snprintf(echo, sizeof echo, "IM    = %5d\nJM    = %5d\n", q.IM, q.JM);
  EXPECT_EQ(tavik.out.rfind(echo, 0), 0u) << tavik.out;
  const std::string& records = tavik.file("fort.100");
  EXPECT_EQ(static_cast<long>(std::count(records.begin(), records.end(), '\n')), long{q.IM} * q.JM);
}

// What --design says on standard error, and the areas no grid holds (status 1, nothing
// written). It never looks for a configuration file.
TEST(Design, WarningsAndErrors) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;  // each in standard error
    std::string around = "";        // the file around.csv, when not empty
  } cases[] = {
      {{"--cover=0,40,1,41", "--spacing-km=20"},
       0,
       {"tavik-grid: warning: IM = ", ": fewer than 100 points on a side\n"}},
      {{"--cover=-180,80,180,90", "--spacing-km=20"},
       0,
       {"tavik-grid: warning: the domain holds the North Pole\n"}},
      {{"--cover=-180,-90,180,-80", "--spacing-km=20"},
       0,
       {"tavik-grid: warning: the domain holds the South Pole\n"}},
      {{"--cover=0,-40,5,40", "--spacing-km=50"},
       0,
       {"tavik-grid: warning: the spacing along a row is ", "they differ by more than 10%\n"}},
      {{"--cover=0,0,60,60", "--spacing-km=0.15"},
       1,
       {"tavik-grid: no grid for --cover=0,0,60,60: the area needs IM x JM = ",
        " mass points, more than 2147483647\n"}},
      {{"--cover=around.csv", "--spacing-km=50"},
       1,
       {"tavik-grid: no grid for --cover=around.csv: the area surrounds the sphere: no rotated "
        "frame has it on one side\n"},
       "lat,lon\n0,0\n0,90\n0,180\n0,-90\n"},
      {{"--cover=0,-88,10,88", "--steps=5,5"},
       1,
       {"tavik-grid: no grid for --cover=0,-88,10,88: the area needs rows reaching rotated "
        "latitude 90; they must stay within +-90\n"}},
      {{"--cover=-180,-5,180,5", "--spacing-km=50"},
       1,
       {"tavik-grid: no grid for --cover=-180,-5,180,5: the area needs rows spanning ",
        " degrees of rotated longitude; they must span less than 360\n"}},
      // Rows that fit, cells that do not: the grids the products refuse are no design.
      {{"--cover=-90,-85,90,85", "--steps=5,5"},
       1,
       {"tavik-grid: no grid for --cover=-90,-85,90,85: JM = 36 and DPHD = 5: the cells reach "
        "rotated latitude 92.5, past the rotated pole, and overlap there\n"}},
      {{"--cover=-170,-60,170,60", "--steps=7,13"},
       1,
       {"tavik-grid: no grid for --cover=-170,-60,170,60: IM = 26 and DLMD = 7: the cells of a "
        "row span 364 degrees of rotated longitude and overlap: they may span 360 at most\n"}},
      {{"--cover=missing.geojson", "--spacing-km=50"},
       1,
       {"tavik-grid: missing.geojson: No such file or directory\n"}},
  };
  for (const auto& c : cases) {
    RunOptions o = grid_options({"--design"}, std::nullopt);
    o.args.insert(o.args.end(), c.args.begin(), c.args.end());
    const std::string around = c.around;
    o.prepare = [around](const std::string& dir) {
      if (!around.empty()) write_file(dir + "/around.csv", around);
    };
    const RunResult r = run_tavik(o);
    EXPECT_EQ(r.status, c.status) << c.args[0] << "\n" << r.err;
    for (const std::string& s : c.said) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
    EXPECT_EQ(r.out.empty(), c.status != 0) << r.out;
    EXPECT_EQ(r.files.size(), around.empty() ? 0u : 1u) << c.args[0];
  }
}

TEST(Design, UsageErrorsWriteNothing) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--design"}, "--design needs the area: --cover=W,S,E,N or FILE"},
      {{"--design", "--cover=0,0,1,1"},
       "--design needs one of --spacing-km=D and --steps=DLMD,DPHD"},
      {{"--design", "--cover=0,0,1,1", "--spacing-km=5", "--steps=0.1,0.1"},
       "--design needs one of --spacing-km=D and --steps=DLMD,DPHD"},
      {{"--design", "--cover=0,0,1,1", "--spacing-km=5", "--csv=g.csv"},
       "--design writes only a namelist: run tavik-grid -n on it for the products"},
      {{"--design", "--cover=0,0,1,1", "--spacing-km=5", "-n", "NAMELIST_CONF"},
       "--design reads no configuration file: leave out -n"},
      {{"--cover=0,0,1,1", "--crs"},
       "--cover, --spacing-km, --steps, --margin, --design-output and --force are options of "
       "--design"},
      {{"--force", "--crs"},
       "--cover, --spacing-km, --steps, --margin, --design-output and --force are options of "
       "--design"},
      {{"--design", "--cover=0,1,1,0", "--spacing-km=5"},
       "invalid argument '0,1,1,0' for '--cover': S must lie south of N"},
      {{"--design", "--cover=170,0,190,1", "--spacing-km=5"},
       "invalid argument '170,0,190,1' for '--cover': W and E must lie within -180 to 180"},
      {{"--design", "--cover=0,-91,1,1", "--spacing-km=5"},
       "invalid argument '0,-91,1,1' for '--cover': S and N must lie within -90 to 90"},
      {{"--design", "--cover=5,0,5,1", "--spacing-km=5"},
       "invalid argument '5,0,5,1' for '--cover': W and E must differ (W > E goes across the "
       "antimeridian)"},
      {{"--design", "--cover=", "--spacing-km=5"}, "invalid argument '' for '--cover'"},
      {{"--design", "--cover=0,0,1,1", "--spacing-km=0"},
       "invalid argument '0' for '--spacing-km'"},
      {{"--design", "--cover=0,0,1,1", "--spacing-km=-5"},
       "invalid argument '-5' for '--spacing-km'"},
      {{"--design", "--cover=0,0,1,1", "--spacing-km=nan"},
       "invalid argument 'nan' for '--spacing-km'"},
      {{"--design", "--cover=0,0,1,1", "--spacing-km=20000"},
       "invalid argument '20000' for '--spacing-km'"},
      {{"--design", "--cover=0,0,1,1", "--steps=0.1"}, "invalid argument '0.1' for '--steps'"},
      {{"--design", "--cover=0,0,1,1", "--steps=0.1,0"}, "invalid argument '0.1,0' for '--steps'"},
      {{"--design", "--cover=0,0,1,1", "--steps=1e-50,0.1"},
       "invalid argument '1e-50,0.1' for '--steps'"},
      {{"--design", "--cover=0,0,1,1", "--steps=0.1,0.1", "--margin=-1"},
       "invalid argument '-1' for '--margin'"},
      {{"--design", "--cover=0,0,1,1", "--steps=0.1,0.1", "--margin=100001"},
       "invalid argument '100001' for '--margin'"},
      {{"--design", "--cover=0,0,1,1", "--steps=0.1,0.1", "--design-output="},
       "invalid argument '' for '--design-output'"},
      {{"--netcdf=g.nc", "-n", "NAMELIST_CONF", "-n", "NAMELIST_CONF"},
       "several -n files: --netcdf writes one grid; only --plot and --geojson show several "
       "domains"},
  };
  for (const auto& c : cases) {
    const RunResult r = run_grid(c.args, namelist_text(tavik_test::kExample));
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, "tavik-grid: " + c.err + "\n" + kTry);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.files.size(), 1u) << c.err;  // NAMELIST_CONF alone
  }
}

// --design-output creates the file exclusively: an existing file, or a link to where none is,
// is kept (status 1) unless --force is given.
TEST(Design, OutputFileIsNeverReplacedWithoutForce) {
  const std::vector<std::string> design = {"--design", "--cover=5,44,7,46", "--spacing-km=1",
                                           "--design-output=d.nl"};
  const RunResult made = run_grid(design, std::nullopt);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "");
  ASSERT_TRUE(made.has_file("d.nl"));
  EXPECT_EQ(made.file("d.nl").rfind("! designed by tavik-grid --design", 0), 0u);

  RunOptions o = grid_options(design, std::nullopt);
  o.prepare = [](const std::string& dir) {
    write_file(dir + "/d.nl", "mine\n");
    ASSERT_EQ(::symlink("victim", (dir + "/link.nl").c_str()), 0);
  };
  const RunResult kept = run_tavik(o);
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, "tavik-grid: d.nl: the file exists and is kept (--force replaces it)\n");
  EXPECT_EQ(kept.file("d.nl"), "mine\n");

  o.args.back() = "--design-output=link.nl";
  const RunResult link = run_tavik(o);
  EXPECT_EQ(link.status, 1);
  EXPECT_EQ(link.err, "tavik-grid: link.nl: the file exists and is kept (--force replaces it)\n");
  EXPECT_FALSE(link.has_file("victim"));

  o.args.back() = "--design-output=d.nl";
  o.args.push_back("--force");
  const RunResult forced = run_tavik(o);
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.file("d.nl"), made.file("d.nl"));
}

}  // namespace
