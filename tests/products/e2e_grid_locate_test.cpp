// tavik-grid --locate end to end: inside as GDAL's ogrinfo tests the --geojson outline, the
// nearest indices as cdo remapnn finds them in the --netcdf file, the --csv points located
// back onto themselves; the stations' columns passed through, their errors with line and
// column, the usage errors, the output's targets and the progress line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/rotated_grid.h"
#include "grid_cases.h"
#include "grid_support.h"
#include "outline_clients.h"
#include "support/progress_line.h"

namespace {

using outline_test::Case;
using tavik_test::grid_options;
using tavik_test::GridDir;
using tavik_test::kExample;
using tavik_test::namelist_text;
using tavik_test::read_file;
using tavik_test::run_grid;
using tavik_test::run_tavik;
using tavik_test::RunOptions;
using tavik_test::RunResult;
using tavik_test::shell;
using tavik_test::TempDir;
using tavik_test::write_file;

const std::string kColumns = "inside,i,j,distance_km,rlon,rlat,i1,j1,w1,i2,j2,w2,i3,j3,w3,i4,j4,w4";

std::vector<std::string> split(const std::string& line, char by = ',') {
  std::vector<std::string> out{""};
  for (char c : line) {
    if (c == by) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The located rows by their first column (an id), as fields.
std::map<std::string, std::vector<std::string>> rows_by_id(const std::string& csv) {
  std::map<std::string, std::vector<std::string>> rows;
  const std::vector<std::string> lines = lines_of(csv);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    std::vector<std::string> f = split(lines[k]);
    rows[f[0]] = f;
  }
  return rows;
}

std::string text_of(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}

class LocateDomain : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Domains, LocateDomain, ::testing::ValuesIn(outline_test::cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The stations: random over the sphere, close to the outline's vertices at every scale from
// 1e-8 degrees to a few degrees, close to the poles and to the antimeridian. ogrinfo's
// SQLite dialect tests each against the outline of mass points --geojson --outline=points wrote
// (ST_Contains, planar in longitude and latitude); every station farther than 1e-9 degrees from the
// outline must get the same answer from --locate.
TEST_P(LocateDomain, InsideAgreesWithOgrinfoOnTheGeojsonOutline) {
  TAVIK_NEED_TOOL("ogr2ogr");
  const Case& c = GetParam();
  const GridDir dir(c.namelist());
  ASSERT_EQ(tavik_test::tavik_grid(dir.path(), "--geojson=outline.geojson --outline=points").status,
            0);
  const auto outline = outline_test::positions_of(read_file(dir / "outline.geojson"));
  ASSERT_FALSE(outline.empty());
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::string stations = "id,lat,lon\n";
  for (int k = 0; k < 1000; ++k) {
    double lat, lon;
    const double pick = u(random);
    if (pick < 0.2) {
      lat = std::asin(2 * u(random) - 1) * 180 / M_PI, lon = 360 * u(random) - 180;
    } else if (pick < 0.3) {
      lat = (u(random) < 0.5 ? 90 : -90) - std::copysign(std::pow(10.0, -8 + 8.5 * u(random)), 1.0);
      lat = std::clamp(lat, -90.0, 90.0), lon = 360 * u(random) - 180;
    } else if (pick < 0.4) {
      lat = 180 * u(random) - 90, lon = 180 - std::pow(10.0, -9 + 9.5 * u(random));
      if (u(random) < 0.5) lon = -lon;
    } else {
      const auto& v = outline[static_cast<std::size_t>(u(random) * outline.size())];
      const double scale = std::pow(10.0, -8 + 8.5 * u(random));
      lat = std::clamp(v.lat + scale * (2 * u(random) - 1), -90.0, 90.0);
      lon = v.lon + scale * (2 * u(random) - 1) / std::max(0.01, std::cos(lat * M_PI / 180));
      lon = std::remainder(lon, 360.0);
      if (lon == -180) lon = 180;
    }
    stations += std::to_string(k) + "," + text_of(lat) + "," + text_of(lon) + "\n";
  }
  write_file(dir / "stations.csv", stations);
  ASSERT_EQ(tavik_test::tavik_grid(dir.path(), "--locate=stations.csv --locate-output=located.csv")
                .status,
            0);
  write_file(dir / "both.vrt",
             "<OGRVRTDataSource><OGRVRTLayer name=\"s\"><SrcDataSource>" + (dir / "stations.csv") +
                 "</SrcDataSource><SrcLayer>stations</SrcLayer></OGRVRTLayer><OGRVRTLayer "
                 "name=\"o\"><SrcDataSource>" +
                 (dir / "outline.geojson") +
                 "</SrcDataSource><SrcLayer>outline</SrcLayer></OGRVRTLayer></OGRVRTDataSource>\n");
  const std::string point = "MakePoint(CAST(s.lon AS REAL), CAST(s.lat AS REAL))";
  const tavik_test::Shell ogr =
      shell(dir.path(),
            "ogr2ogr -f CSV /vsistdout/ -dialect sqlite -sql \"SELECT s.id AS id, "
            "ST_Contains(o.geometry, " +
                point + ") AS inside, ST_Distance(ST_Boundary(o.geometry), " + point +
                ") AS apart FROM s, o\" both.vrt");
  ASSERT_EQ(ogr.status, 0) << ogr.out;
  const auto located = rows_by_id(read_file(dir / "located.csv"));
  ASSERT_EQ(located.size(), 1000u);
  int compared = 0, inside = 0;
  for (std::string line : lines_of(ogr.out)) {
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());  // the CSV's quotes
    const std::vector<std::string> f = split(line);
    if (f.size() != 3 || f[0] == "id") continue;
    if (std::strtod(f[2].c_str(), nullptr) <= 1e-9) continue;
    ASSERT_EQ(located.count(f[0]), 1u) << f[0];
    EXPECT_EQ(located.at(f[0])[3], f[1]) << "station " << f[0] << ": " << line;
    ++compared;
    inside += f[1] == "1";
  }
  EXPECT_GT(compared, 900);
  EXPECT_GT(inside, 150);
}

// cdo's nearest-neighbour remapping of the NetCDF file's I and J to a point finds the same
// mass point as --locate, for points inside the domain.
TEST(Locate, CdoRemapnnFindsTheSameIndices) {
  TAVIK_NEED_TOOL("cdo");
  for (const tavik::geometry::GridParameters& p :
       {kExample, tavik::geometry::GridParameters{60, 80, 0.5f, 0.5f, 175.0f, 60.0f},
        tavik::geometry::GridParameters{60, 80, 0.5f, 0.5f, -30.0f, 85.0f}}) {
    const GridDir dir(p);
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> u(0.05, 0.95);
    std::string args = "--netcdf=grid.nc --locate-output=located.csv";
    std::vector<std::pair<double, double>> points;
    const tavik::geometry::RotatedGrid g(p);
    for (int k = 0; k < 5; ++k) {
      const tavik::geometry::GeoPoint q =
          g.geographic({g.mass_point(1, 1).tlm * (1 - 2 * u(random)),
                        g.mass_point(1, 1).tph * (1 - 2 * u(random))});
      points.push_back({q.lat, q.lon});
      args += " --point=" + text_of(q.lat) + "," + text_of(q.lon);
    }
    ASSERT_EQ(tavik_test::tavik_grid(dir.path(), args).status, 0);
    const std::vector<std::string> rows = lines_of(read_file(dir / "located.csv"));
    ASSERT_EQ(rows.size(), points.size() + 1);
    for (std::size_t k = 0; k < points.size(); ++k) {
      const std::vector<std::string> f = split(rows[k + 1]);
      ASSERT_EQ(f[2], "1") << rows[k + 1];
      const tavik_test::Shell cdo = shell(
          dir.path(), "cdo -s outputtab,name,value -remapnn,lon=" + text_of(points[k].second) +
                          "_lat=" + text_of(points[k].first) + " -selname,I,J grid.nc");
      ASSERT_EQ(cdo.status, 0) << cdo.out;
      std::string name, value, I, J;
      std::istringstream in(cdo.out);
      std::getline(in, name);  // the header
      while (in >> name >> value) (name == "I" ? I : J) = value;
      EXPECT_EQ(f[3], I) << rows[k + 1];
      EXPECT_EQ(f[4], J) << rows[k + 1];
    }
  }
}

// The --csv points of a grid located back: each is its own nearest mass point, less than a
// millimetre away, inside (the ring's points lie on the outline, which counts as inside), with
// weight 1 on itself and 0 on the other corners.
TEST(Locate, CsvPointsComeBackAsThemselves) {
  for (const tavik::geometry::GridParameters& p :
       {kExample, tavik::geometry::GridParameters{40, 50, 0.2f, 0.2f, 20.0f, 80.0f},
        tavik::geometry::GridParameters{30, 40, 0.3f, 0.3f, 180.0f, 30.0f},
        tavik::geometry::GridParameters{30, 40, 0.3f, 0.3f, -60.0f, -45.0f},
        tavik::geometry::GridParameters{40, 2, 0.25f, 0.25f, -45.5f, 12.25f}}) {
    const GridDir dir(p);
    ASSERT_EQ(tavik_test::tavik_grid(dir.path(), "--csv=grid.csv").status, 0);
    ASSERT_EQ(
        tavik_test::tavik_grid(dir.path(), "--locate=grid.csv --locate-output=back.csv").status, 0);
    const std::vector<std::string> rows = lines_of(read_file(dir / "back.csv"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(p.IM) * p.JM + 1);
    EXPECT_EQ(rows[0], "i,j,lat,lon," + kColumns);
    for (std::size_t k = 1; k < rows.size(); ++k) {
      const std::vector<std::string> f = split(rows[k]);
      ASSERT_EQ(f.size(), 22u) << rows[k];
      EXPECT_EQ(f[4], "1") << rows[k];
      EXPECT_EQ(f[5], f[0]) << rows[k];
      EXPECT_EQ(f[6], f[1]) << rows[k];
      EXPECT_LT(std::strtod(f[7].c_str(), nullptr), 1e-6) << rows[k];
      int own = 0;
      for (int c = 0; c < 4; ++c) {
        const bool self = f[10 + 3 * c] == f[0] && f[11 + 3 * c] == f[1];
        const std::string& w = f[12 + 3 * c];
        if (self && own == 0) {
          EXPECT_EQ(w, "1") << rows[k];
          ++own;
        } else {
          EXPECT_EQ(w, "0") << rows[k];
        }
      }
      EXPECT_EQ(own, 1) << rows[k];
    }
  }
}

// Every other column passes through as written, in order, quotes and all; CR LF line ends, a
// byte-order mark, blank lines, names in any case and a leading '+'; a longitude gives the same
// answer in any turn.
TEST(Locate, StationsPassThroughAsWritten) {
  const std::string input =
      "\xEF\xBB\xBFname,Latitude,elevation,LONGITUDE\r\n"
      "\"Kansas City, MO\",39.1,265,-94.58\r\n"
      "\r\n"
      "centre,+40,,-97\r\n"
      "centre east,40,\"a \"\"b\"\"\",263\r\n"
      "centre far east,40,,623\r\n"
      "centre west,40,,-457\r\n";
  RunOptions o = grid_options({"--locate=stations.csv"}, namelist_text(kExample));
  o.prepare = [&](const std::string& dir) { write_file(dir + "/stations.csv", input); };
  const RunResult r = run_tavik(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 6u) << r.out;
  EXPECT_EQ(rows[0], "name,Latitude,elevation,LONGITUDE," + kColumns);
  EXPECT_EQ(rows[1].rfind("\"Kansas City, MO\",39.1,265,-94.58,1,57,80,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2], "centre,+40,,-97,1,46,91,0,0,0,46,90,0,47,91,0,46,92,0,46,91,1");
  const std::string located = rows[2].substr(std::string("centre,+40,,-97").size());
  EXPECT_EQ(rows[3], "centre east,40,\"a \"\"b\"\"\",263" + located);
  EXPECT_EQ(rows[4], "centre far east,40,,623" + located);
  EXPECT_EQ(rows[5], "centre west,40,,-457" + located);
}

// A station that is not one is reported with its line and column; the status is 1 and no
// output is made, on standard output or in the output file.
TEST(Locate, StationsInErrorNameTheLineAndColumn) {
  const struct {
    std::string input, err;
  } cases[] = {
      {"", "line 1: no header row: the first line must name the columns lat and lon"},
      {"\n\n", "line 1: no header row: the first line must name the columns lat and lon"},
      {"name,lon\nx,1\n", "line 1: no column lat or latitude"},
      {"lat,name\n1,x\n", "line 1: no column lon or longitude"},
      {"lat,lon,Latitude\n1,2,3\n",
       "line 1: columns 1 (lat) and 3 (Latitude) both name the latitude"},
      {"lat,lon\n1,2\n3\n", "line 3: 1 column, the header has 2"},
      {"lat,lon\n1,2,3\n", "line 2: 3 columns, the header has 2"},
      {"lat,lon\n\n\n1,\n", "line 4, column 2 (lon): empty"},
      {"name,lat,lon\nx, ,5\n", "line 2, column 2 (lat): empty"},
      {"lat,lon\n1,2\nabc,2\n", "line 3, column 1 (lat): 'abc' is not a number"},
      {"lat,lon\n1,2x\n", "line 2, column 2 (lon): '2x' is not a number"},
      {"lat,lon\n0x10,2\n", "line 2, column 1 (lat): '0x10' is not a number"},
      {"lat,lon\n1,1e999\n", "line 2, column 2 (lon): '1e999' is not a finite number"},
      {"lat,lon\nnan,2\n", "line 2, column 1 (lat): 'nan' is not a finite number"},
      {"lat,lon\n1,-inf\n", "line 2, column 2 (lon): '-inf' is not a finite number"},
      {"lat,lon\n90.5,2\n", "line 2, column 1 (lat): '90.5' is outside [-90, 90]"},
      {"lat,lon\n-91,2\n", "line 2, column 1 (lat): '-91' is outside [-90, 90]"},
      {"lat,lon,name\n1,2,\"open\n3,4,x\n", "line 2: a quoted field is not closed"},
      {"name,lat,lon\n\"two\nlines\",1,2\n\"x\",y,3\n",
       "line 4, column 2 (lat): 'y' is not a number"},
  };
  for (const auto& c : cases) {
    RunOptions o =
        grid_options({"--locate=in.csv", "--locate-output=out.csv"}, namelist_text(kExample));
    o.prepare = [&](const std::string& dir) { write_file(dir + "/in.csv", c.input); };
    const RunResult r = run_tavik(o);
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_EQ(r.err, "tavik-grid: in.csv: " + c.err + "\n") << c.input;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.has_file("out.csv")) << c.input;
  }
  // Nor on standard output, also where sound rows come first.
  for (const char* input :
       {"lat,lon\n1,2\nabc,2\n", "name,lat,lon\n\"two\nlines\",1,2\n\"x\",y,3\n"}) {
    RunOptions o = grid_options({"--locate=in.csv"}, namelist_text(kExample));
    o.prepare = [&](const std::string& dir) { write_file(dir + "/in.csv", input); };
    const RunResult r = run_tavik(o);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.out, "") << input;
  }
}

// Standard input as the stations, a file or standard output as the target, and no station at
// all.
TEST(Locate, StandardInputAndTargets) {
  const GridDir dir(kExample);
  const std::string grid = std::string("'") + TAVIK_GRID_EXE + "' ";
  const tavik_test::Shell piped = shell(
      dir.path(), "printf 'lat,lon\\n40,-97\\n' | " + grid + "--locate=- --locate-output=o.csv");
  EXPECT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(read_file(dir / "o.csv"),
            "lat,lon," + kColumns + "\n40,-97,1,46,91,0,0,0,46,90,0,47,91,0,46,92,0,46,91,1\n");
  const tavik_test::Shell point = shell(dir.path(), grid + "--point=40,-97");
  EXPECT_EQ(point.out, read_file(dir / "o.csv"));
  const tavik_test::Shell none =
      shell(dir.path(), "printf 'id,lat,lon\\n' | " + grid + "--locate=-");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "id,lat,lon," + kColumns + "\n");
}

// What cannot be read, written or located on: the report, status 1, the stations file kept and
// no output left.
TEST(Locate, FailuresLeaveNoOutput) {
  const struct {
    std::string namelist, args, err;
  } cases[] = {
      {"", "--locate-output=/dev/full", "/dev/full: No space left on device"},
      {"", "--locate=none.csv --locate-output=o.csv", "none.csv: No such file or directory"},
      {"", "--locate=. --locate-output=o.csv", ".: Is a directory"},
      {"&parmconf im = 5, jm = 181, dlmd = 0.5, dphd = 1.0 /\n", "--locate-output=o.csv",
       "JM = 181 and DPHD = 1: the rows reach rotated latitude 90: they must lie within +-90"},
  };
  for (const auto& c : cases) {
    const GridDir dir(c.namelist.empty() ? namelist_text(kExample) : c.namelist);
    write_file(dir / "in.csv", "lat,lon\n40,-97\n");
    const tavik_test::Shell r = tavik_test::tavik_grid(dir.path(), "--locate=in.csv " + c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out, "tavik-grid: " + c.err + "\n") << c.args;
    EXPECT_EQ(read_file(dir / "in.csv"), "lat,lon\n40,-97\n") << c.args;
    struct stat st;
    EXPECT_NE(::stat((dir / "o.csv").c_str(), &st), 0) << c.args;
  }
}

// The stations file as the output, by any name: a usage error, nothing read or written.
TEST(Locate, OutputOverTheStationsIsRefused) {
  const GridDir dir(kExample);
  write_file(dir / "in.csv", "lat,lon\n40,-97\n");
  const tavik_test::Shell r =
      tavik_test::tavik_grid(dir.path(), "--locate=in.csv --locate-output=./in.csv");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "tavik-grid: --locate=in.csv and --locate-output=./in.csv are the same file\n"
            "Try 'tavik-grid --help' for more information.\n");
  EXPECT_EQ(read_file(dir / "in.csv"), "lat,lon\n40,-97\n");
}

// An output that cannot be completed leaves nothing under its name.
TEST(Locate, AnOutputCutShortIsRemoved) {
  std::string stations = "lat,lon\n";
  for (int k = 0; k < 2000; ++k)
    stations += std::to_string(35 + k % 10) + ",-9" + std::to_string(k % 10) + "\n";
  RunOptions o =
      grid_options({"--locate=in.csv", "--locate-output=o.csv"}, namelist_text(kExample));
  o.prepare = [&](const std::string& dir) { write_file(dir + "/in.csv", stations); };
  o.file_size_limit = 64 << 10;
  const RunResult r = run_tavik(o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavik-grid: o.csv: File too large\n");
  EXPECT_FALSE(r.has_file("o.csv"));
}

// A grid of one row has no outline and no cells: every station is outside, its nearest point
// still named.
TEST(Locate, OneRowNamesTheNearestPointOnly) {
  const RunResult r =
      run_grid({"--point=12.25,-45.5"}, namelist_text({40, 1, 0.25f, 0.25f, -45.5f, 12.25f}));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].rfind("12.25,-45.5,0,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[1].substr(rows[1].size() - 12), std::string(12, ','));
}

// The output goes to a FIFO read slowly: with --progress the line counts the stations and is
// rewritten; the located text is that of a run without it, into a file.
TEST(Locate, ProgressCountsTheStations) {
  std::string stations = "lat,lon\n";
  for (int k = 0; k < 25000; ++k)
    stations += std::to_string(30 + k % 20) + "." + std::to_string(k % 97) + ",-9" +
                std::to_string(k % 10) + "\n";
  RunOptions o =
      grid_options({"--locate=in.csv", "--locate-output=o.csv"}, namelist_text(kExample));
  o.prepare = [&](const std::string& dir) { write_file(dir + "/in.csv", stations); };
  const RunResult plain = run_tavik(o);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(lines_of(plain.file("o.csv")).size(), 25001u);

  tavik_test::SlowReader reader;
  o.args.push_back("--progress");
  o.prepare = [&](const std::string& dir) {
    write_file(dir + "/in.csv", stations);
    reader.start(dir + "/o.csv");
  };
  const RunResult shown = run_tavik(o);
  EXPECT_EQ(reader.finish(), plain.file("o.csv"));
  EXPECT_EQ(shown.status, 0) << shown.err;
  std::vector<std::string> lines;
  EXPECT_EQ(tavik_test::strip_progress(shown.err, "tavik-grid", "points written to o.csv", &lines),
            "");
  EXPECT_GE(lines.size(), 2u) << shown.err;
  for (const std::string& l : lines) EXPECT_NE(l.find("/25000 points"), std::string::npos) << l;
}

// A block of the README's worked example of --locate: the one that `after` opens (a fence) or
// the next one after it.
std::string readme_block(const std::string& after) {
  const std::string readme = read_file(std::string(TAVIK_EXAMPLES) + "/../README.md");
  const std::size_t section = readme.find("### Stations on the grid");
  const std::size_t at = readme.find(after, section);
  if (section == std::string::npos || at == std::string::npos) return "(" + after + " not found)";
  // The fence that opens the block: `after` itself, or the next one after it.
  const std::size_t fence = readme.find("```", after.rfind("```", 0) == 0 ? at : at + after.size());
  const std::size_t start = readme.find('\n', fence) + 1;
  return readme.substr(start, readme.find("```", start) - start);
}

// A directory with the README example's configuration and stations, located.
void run_readme_example(const TempDir& dir) {
  write_file(dir / "NAMELIST_CONF", read_file(std::string(TAVIK_EXAMPLES) + "/NAMELIST_CONF"));
  write_file(dir / "stations.csv", readme_block("this\n`stations.csv`:"));
  const tavik_test::Shell run = tavik_test::tavik_grid(
      dir.path(), "--netcdf=grid.nc --locate=stations.csv --locate-output=located.csv");
  ASSERT_EQ(run.status, 0) << run.out;
}

// What the README shows of the located stations is what the program writes.
TEST(Locate, ReadmeExampleIsWhatTheProgramWrites) {
  TempDir dir;
  run_readme_example(dir);
  EXPECT_EQ(shell(dir.path(), "cut -d, -f1,4-9 located.csv").out,
            readme_block("cut -d, -f1,4-9 located.csv\n```"));
  const std::vector<std::string> rows = lines_of(read_file(dir / "located.csv"));
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> kansas_city = split(rows[2]);
  std::string cell;
  for (std::size_t k = 9; k < kansas_city.size(); ++k)
    cell += kansas_city[k] + (k + 1 < kansas_city.size() ? "," : "\n");
  EXPECT_EQ(cell, readme_block("Kansas City's are"));
}

// The README's Python interpolates CDO's topography to the stations and prints what it shows.
TEST(Locate, ReadmePythonInterpolatesWithTheCells) {
  TAVIK_NEED_TOOL("cdo");
  TempDir dir;
  if (shell(dir.path(), "/usr/bin/python3 -c 'import xarray, netCDF4'").status != 0)
    GTEST_SKIP() << "xarray not installed (python3-xarray, python3-netcdf4)";
  run_readme_example(dir);
  const tavik_test::Shell topo =
      shell(dir.path(), "cdo -s -f nc remapbil,grid.nc -topo,r360x180 topo.nc");
  ASSERT_EQ(topo.status, 0) << topo.out;
  write_file(dir / "interpolate.py", readme_block("```python"));
  const tavik_test::Shell python = shell(dir.path(), "/usr/bin/python3 interpolate.py");
  EXPECT_EQ(python.status, 0) << python.out;
  EXPECT_EQ(python.out, readme_block("prints"));
}

}  // namespace
