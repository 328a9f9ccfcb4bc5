// tavik-grid --crs=FORM end to end: each form alone as the standard output has it; the WKT2 read
// by PROJ's projinfo and, with cs2cs, taking the rotated coordinates of every mass point of every
// tested grid to its latitude and longitude; the GRIB2 keys made into a message by ecCodes'
// grib_set, whose grid_get_data lists every lattice point where PROJ has it, within the
// micro-degrees GRIB stores.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "grid_cases.h"
#include "grid_support.h"
#include "outline_clients.h"

namespace {

using tavik::geometry::GridParameters;
using tavik_test::kExample;
using tavik_test::Made;
using tavik_test::namelist_text;
using tavik_test::shell;
using tavik_test::write_file;

// Standard output of tavik-grid with args on p (standard error apart).
std::string output(const GridParameters& p, const std::string& args) {
  Made m(p, args + " > out.txt");
  EXPECT_EQ(m.run.status, 0) << args << ": " << m.run.out;
  EXPECT_EQ(m.run.out, "") << args;
  return tavik_test::read_file(m.dir / "out.txt");
}

// The lines of the standard output's block under a heading, without their indentation.
std::string block(const std::string& standard, const std::string& heading) {
  std::istringstream in(standard.substr(standard.find(heading + "\n") + heading.size() + 1));
  std::string out;
  for (std::string l; std::getline(in, l) && l.rfind("  ", 0) == 0;) out += l.substr(2) + "\n";
  return out;
}

TEST(Crs, EachFormAloneIsItsBlockOfTheStandardOutput) {
  for (const GridParameters& p : {kExample, GridParameters{9, 9, 2.0f, 2.0f, -60.0f, -45.0f}}) {
    const std::string standard = output(p, "--crs");
    EXPECT_EQ(output(p, "--crs=cf"), block(standard, "CF grid mapping (variable rotated_pole):"));
    EXPECT_EQ(output(p, "--crs=proj"), block(standard, "PROJ:"));
    EXPECT_EQ(output(p, "--crs=cartopy"), block(standard, "cartopy:"));
    const std::string all = output(p, "--crs=all");
    EXPECT_EQ(all.rfind(standard, 0), 0u) << all;
    EXPECT_EQ(block(all, "WKT2:"), output(p, "--crs=wkt"));
    EXPECT_EQ(block(all, "GRIB2, template 3.1 of the filled lattice (ecCodes keys):"),
              output(p, "--crs=grib2"));
  }
}

// The rotated coordinates of mass point (I, J), by the E grid's layout.
outline_test::LonLat mass_rotated(const GridParameters& p, int I, int J) {
  return {-(p.IM - 1.0) * double(p.DLMD) + (2.0 * (I - 1) + (J + 1) % 2) * double(p.DLMD),
          (J - 1 - (p.JM - 1) / 2.0) * double(p.DPHD)};
}

class CrsWkt : public ::testing::TestWithParam<tavik_test::GridCase> {};

TEST_P(CrsWkt, ProjinfoReadsItAndCs2csTakesEveryMassPointToItsPlace) {
  TAVIK_NEED_TOOL("projinfo");
  TAVIK_NEED_TOOL("cs2cs");
  const GridParameters& p = GetParam().p;
  Made m(p, "--crs=wkt > crs.wkt && '" + std::string(TAVIK_GRID_EXE) + "' --csv=mass.csv");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  const tavik_test::Shell info = shell(m.dir.path(), "projinfo -q -o PROJ \"$(cat crs.wkt)\"");
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_EQ(info.out.rfind("+proj=ob_tran +o_proj=longlat", 0), 0u) << info.out;

  std::string input;
  for (int J = 1; J <= p.JM; ++J)
    for (int I = 1; I <= p.IM; ++I) {
      const outline_test::LonLat r = mass_rotated(p, I, J);
      char line[96];
      std::snprintf(line, sizeof line, "%.17g %.17g\n", r.lon, r.lat);
      input += line;
    }
  write_file(m.dir / "rotated.txt", input);
  const tavik_test::Shell geo = shell(m.dir.path(),
                                      "cs2cs -f %.12f \"$(cat crs.wkt)\" +to +proj=longlat "
                                      "+R=6371229 < rotated.txt");
  ASSERT_EQ(geo.status, 0) << geo.out.substr(0, 500);
  std::istringstream got(geo.out), csv(tavik_test::read_file(m.dir / "mass.csv"));
  std::string header;
  std::getline(csv, header);
  std::size_t n = 0;
  for (std::string line; std::getline(csv, line); ++n) {
    int I, J;
    double lat, lon, plon, plat, z;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%lf,%lf", &I, &J, &lat, &lon), 4);
    ASSERT_TRUE(got >> plon >> plat >> z) << n;
    ASSERT_NEAR(plat, lat, 1e-9) << I << "," << J;
    if (std::fabs(lat) < 89.9999) {
      ASSERT_NEAR(std::remainder(plon - lon, 360.0), 0.0, 1e-9) << I << "," << J;
    }
  }
  EXPECT_EQ(n, std::size_t(p.IM) * std::size_t(p.JM));
}

INSTANTIATE_TEST_SUITE_P(Grids, CrsWkt, ::testing::ValuesIn(tavik_test::grid_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The lattice's points, row by row from the south-west, rotated (tlm, tph).
std::vector<outline_test::LonLat> lattice(const GridParameters& p) {
  std::vector<outline_test::LonLat> rotated;
  for (int J = 1; J <= p.JM; ++J)
    for (int c = 0; c < 2 * p.IM; ++c)
      rotated.push_back({-(p.IM - 1.0) * double(p.DLMD) + c * double(p.DLMD),
                         (J - 1 - (p.JM - 1) / 2.0) * double(p.DPHD)});
  return rotated;
}

// The points grib_get_data lists (latitude, longitude), with `set` applied to the message; its
// heading and ecCodes' notes left out.
std::vector<outline_test::LonLat> grib_points(const std::string& dir, const std::string& set) {
  const tavik_test::Shell data =
      shell(dir, "grib_get_data " + set + " -L '%.10f %.10f' grid.grib2 > data.txt");
  EXPECT_EQ(data.status, 0) << data.out;
  std::istringstream listed(tavik_test::read_file(dir + "/data.txt"));
  std::vector<outline_test::LonLat> points;
  for (std::string line; std::getline(listed, line);) {
    double lat, lon, value;
    if (std::sscanf(line.c_str(), "%lf %lf %lf", &lat, &lon, &value) == 3)
      points.push_back({lon, lat});
  }
  return points;
}

// The largest difference of either coordinate, beyond `spare` times the coordinate's size
// (longitudes compared a turn apart at most).
double worst_beyond(const std::vector<outline_test::LonLat>& got,
                    const std::vector<outline_test::LonLat>& want, double spare) {
  EXPECT_EQ(got.size(), want.size());
  double worst = 0.0;
  for (std::size_t k = 0; k < std::min(got.size(), want.size()); ++k) {
    worst = std::max(worst, std::fabs(got[k].lat - want[k].lat) - spare * std::fabs(want[k].lat));
    worst = std::max(worst, std::fabs(std::remainder(got[k].lon - want[k].lon, 360.0)) -
                                spare * std::fabs(want[k].lon));
  }
  return worst;
}

// The GRIB2 keys into a message (the sample ecCodes ships, its values as many as the points).
// Read without the unrotation, every lattice point's rotated coordinates are there within a
// micro-degree; with it, its latitude and longitude are PROJ's within a micro-degree and the
// rounding of a single-precision value (ecCodes' unrotation works at that precision). Given as
// increments of whole micro-degrees instead, the lattice would drift further.
TEST(CrsGrib2, GribGetDataListsEveryLatticePointWithinAMicroDegree) {
  TAVIK_NEED_TOOL("grib_set");
  TAVIK_NEED_TOOL("grib_get_data");
  TAVIK_NEED_TOOL("cs2cs");
  for (const GridParameters& p : {kExample, GridParameters{120, 200, 0.15f, 0.15f, -60.0f, -45.0f},
                                  GridParameters{150, 100, 0.2f, 0.2f, 180.0f, 30.0f}}) {
    Made m(p, "--crs=grib2 > keys.txt");
    ASSERT_EQ(m.run.status, 0) << m.run.out;
    std::istringstream keys(tavik_test::read_file(m.dir / "keys.txt"));
    std::string set, points;
    for (std::string key, eq, value; keys >> key >> eq >> value;) {
      ASSERT_EQ(eq, "=");
      set += key + "=" + value + ",";
      if (key == "numberOfDataPoints") points = value;
    }
    ASSERT_EQ(points, std::to_string(2 * p.IM * p.JM));
    const std::string make = "grib_set -s '" + set + "numberOfValues=" + points +
                             "' \"$(codes_info -s)/GRIB2.tmpl\" grid.grib2";
    const tavik_test::Shell made = shell(m.dir.path(), make);
    ASSERT_EQ(made.status, 0) << made.out;

    const std::vector<outline_test::LonLat> rotated = lattice(p);
    // A southern centre's rotated longitudes are those of GRIB's frame, 180 degrees on.
    std::vector<outline_test::LonLat> in_grib_frame = rotated;
    for (outline_test::LonLat& r : in_grib_frame) r.lon += p.TPH0D < 0 ? 180.0 : 0.0;
    EXPECT_LT(
        worst_beyond(grib_points(m.dir.path(), "-s iteratorDisableUnrotate=1"), in_grib_frame, 0.0),
        1e-6)
        << p.TLM0D << " " << p.TPH0D;
    const outline_test::Case frame{"grib2", p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D, p.TPH0D, 0, 0, 0};
    const std::vector<outline_test::LonLat> geo =
        outline_test::proj_geographic(frame, rotated, m.dir.path());
    EXPECT_LT(worst_beyond(grib_points(m.dir.path(), ""), geo, std::ldexp(1.0, -23)), 1e-6)
        << p.TLM0D << " " << p.TPH0D;

    if (p.TLM0D == kExample.TLM0D) {
      // The increments given, rounded to micro-degrees: the last columns and rows drift.
      const tavik_test::Shell given = shell(
          m.dir.path(), make + " && grib_set -s resolutionAndComponentFlags=48," +
                            "iDirectionIncrement=83333,jDirectionIncrement=76923 grid.grib2 " +
                            "given.grib2 && mv given.grib2 grid.grib2");
      ASSERT_EQ(given.status, 0) << given.out;
      EXPECT_GT(worst_beyond(grib_points(m.dir.path(), "-s iteratorDisableUnrotate=1"),
                             in_grib_frame, 0.0),
                1e-5);
    }
  }
}

TEST(Crs, UnknownFormIsAUsageError) {
  for (const char* form : {"wkt1", "CF", "proj,cf"}) {
    const tavik_test::RunResult r =
        tavik_test::run_grid({std::string("--crs=") + form}, namelist_text(kExample));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("tavik-grid: invalid argument '") + form +
                         "' for '--crs'\nTry 'tavik-grid --help' for more information.\n");
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
