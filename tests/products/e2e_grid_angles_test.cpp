// tavik-grid --angles end to end, for the mass and the velocity points of four domains (the
// example, over the North Pole, centred on the antimeridian, in the south): alpha against
// PROJ's positions (cs2cs) differenced along the rows, against cartopy's transform_vectors of
// the grid's x direction, zero (or 180 beyond the pole) on the rotated centre meridian and
// antisymmetric about it; the variable's CF attributes, and the CSV's columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grid_cases.h"
#include "grid_support.h"
#include "netcdf_read.h"
#include "outline_clients.h"

namespace {

using tavik::geometry::GridParameters;
using tavik_test::column_of;
using tavik_test::kBothKinds;
using tavik_test::Made;
using tavik_test::Points;
using tavik_test::read_doubles;

constexpr double kTolerance = 1e-6;  // degrees

// The grid's points of a kind with their angles, as a NetCDF file; and its alpha.
std::unique_ptr<Made> with_angles(const GridParameters& p, const Points& kind) {
  auto m = std::make_unique<Made>(p, std::string("--netcdf=g.nc --angles") + kind.option);
  EXPECT_EQ(m->run.status, 0) << m->run.out;
  return m;
}

// The degrees from a to b, in [-180, 180].
double turn(double a, double b) {
  return std::remainder(b - a, 360.0);
}

void unit(double lon, double lat, double v[3]) {
  const double d = M_PI / 180.0;
  v[0] = std::cos(lat * d) * std::cos(lon * d);
  v[1] = std::cos(lat * d) * std::sin(lon * d);
  v[2] = std::sin(lat * d);
}

// The direction of the rotated parallel at every point, by PROJ alone: its positions h degrees
// either way along the row (rotated east and west of the point), the chord between them
// measured anticlockwise from east at PROJ's own position of the point. The chord bends from
// the tangent at second order only (1e-12 degrees for this h), and cs2cs's 15 decimals of a
// degree keep the chord's direction to about 1e-9 degrees.
std::vector<double> proj_alpha(const GridParameters& p, bool velocity, const std::string& dir,
                               std::vector<double>& proj_lat) {
  const double h = 1e-4;
  const outline_test::Case c{"", p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D, p.TPH0D, 0, 0, 0};
  std::vector<outline_test::LonLat> rotated;
  for (int64_t J = 1; J <= p.JM; ++J) {
    for (int64_t I = 1; I <= p.IM; ++I) {
      const double tlm = tavik_test::rotated_lon(p, column_of(velocity, I, J));
      const double tph = tavik_test::rotated_lat(p, J);
      for (double step : {-h, 0.0, h}) rotated.push_back({tlm + step, tph});
    }
  }
  const std::vector<outline_test::LonLat> geo = outline_test::proj_geographic(c, rotated, dir);
  std::vector<double> alpha;
  proj_lat.clear();
  for (std::size_t k = 0; k + 2 < geo.size(); k += 3) {
    double west[3], at[3], east_of[3];
    unit(geo[k].lon, geo[k].lat, west);
    unit(geo[k + 1].lon, geo[k + 1].lat, at);
    unit(geo[k + 2].lon, geo[k + 2].lat, east_of);
    const double d = M_PI / 180.0, lon = geo[k + 1].lon * d, lat = geo[k + 1].lat * d;
    const double east[3] = {-std::sin(lon), std::cos(lon), 0.0};
    const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon),
                             std::cos(lat)};
    double e = 0.0, n = 0.0;
    for (int q = 0; q < 3; ++q) {
      e += (east_of[q] - west[q]) * east[q];
      n += (east_of[q] - west[q]) * north[q];
    }
    alpha.push_back(std::atan2(n, e) / d);
    proj_lat.push_back(geo[k + 1].lat);
  }
  return alpha;
}

class AnglesOf : public ::testing::TestWithParam<tavik_test::GridCase> {};

TEST_P(AnglesOf, AgreeWithFiniteDifferencesOfProjPositionsAlongTheRows) {
  TAVIK_NEED_TOOL("cs2cs");
  const GridParameters& p = GetParam().p;
  for (const Points& kind : kBothKinds) {
    const std::unique_ptr<Made> m = with_angles(p, kind);
    const std::vector<double> alpha = read_doubles(m->path("g.nc"), "alpha");
    std::vector<double> lat;
    const std::vector<double> expected = proj_alpha(p, kind.velocity, m->dir.path(), lat);
    ASSERT_EQ(alpha.size(), expected.size());
    int failures = 0;
    for (std::size_t k = 0; k < alpha.size() && failures < 5; ++k) {
      ASSERT_GT(alpha[k], -180.0) << k;
      ASSERT_LE(alpha[k], 180.0) << k;
      // At a pole itself east is a convention of the point's longitude (the unit test's).
      if (90.0 - std::fabs(lat[k]) < 1e-6) continue;
      if (std::fabs(turn(expected[k], alpha[k])) > kTolerance) {
        ADD_FAILURE() << kind.name() << " point " << k % p.IM + 1 << "," << k / p.IM + 1
                      << ": alpha " << alpha[k] << ", PROJ " << expected[k];
        ++failures;
      }
    }
  }
}

// On the rotated centre meridian (rotated longitude 0, exactly) the x axis is the rotated
// parallel's direction, at right angles to the meridian: east (0) on the centre's side of the
// geographic pole, west (180) beyond it. Points mirrored about it have opposite angles.
TEST_P(AnglesOf, ZeroOnTheRotatedCentreMeridianAndAntisymmetricAboutIt) {
  const GridParameters& p = GetParam().p;
  for (const Points& kind : kBothKinds) {
    const std::vector<double> alpha = read_doubles(with_angles(p, kind)->path("g.nc"), "alpha");
    ASSERT_EQ(alpha.size(), std::size_t(p.IM) * std::size_t(p.JM));
    const double pole = p.TPH0D >= 0 ? 90.0 - p.TPH0D : -90.0 - p.TPH0D;  // its rotated latitude
    int on_meridian = 0, mirrored = 0;
    for (int64_t J = 1; J <= p.JM; ++J) {
      for (int64_t I = 1; I <= p.IM; ++I) {
        const double a = alpha[std::size_t((J - 1) * p.IM + I - 1)];
        const int64_t c = column_of(kind.velocity, I, J);
        if (tavik_test::rotated_lon(p, c) == 0.0) {
          const double tph = tavik_test::rotated_lat(p, J);
          const bool beyond = p.TPH0D >= 0 ? tph > pole : tph < pole;
          EXPECT_EQ(a, beyond ? 180.0 : 0.0) << I << "," << J;
          ++on_meridian;
        }
        // The mirror of column c is 2 (IM - 1) - c, of the same parity, in the same row.
        const int64_t mirror = 2 * (p.IM - 1) - c;
        const int64_t I_mirror = (mirror - (c - 2 * (I - 1))) / 2 + 1;
        if (I_mirror < 1 || I_mirror > p.IM) continue;
        EXPECT_NEAR(turn(-a, alpha[std::size_t((J - 1) * p.IM + I_mirror - 1)]), 0.0, 1e-12)
            << I << "," << J;
        ++mirrored;
      }
    }
    EXPECT_GT(on_meridian, 0);
    EXPECT_GT(mirrored, p.IM * p.JM / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Domains, AnglesOf, ::testing::ValuesIn(tavik_test::geometry_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// cartopy's transform_vectors from the --crs RotatedPole to PlateCarree of unit x vectors
// (grid east). It returns the direction, in the map's degrees of longitude and latitude, of the
// step from a point to one 0.001 degrees along the vector; the script takes the mean of the
// steps forward and backward (their first-order bend cancels) and turns the map's direction
// into one on the sphere (a degree of longitude is cos(lat) of a degree of latitude). A step
// across the map's edge is nonsense, so each point is taken on the PlateCarree whose edge lies
// farther (centred on the centre's longitude or the opposite one). Within 5 degrees of a pole
// the map step's second-order error, (step / distance)^2, passes 1e-7 degrees: those points are
// left to the test against PROJ, which differences on the sphere.
TEST(Angles, AgreeWithCartopysTransformVectors) {
  tavik_test::TempDir root;
  if (tavik_test::shell(root.path(), "/usr/bin/python3 -c 'import cartopy'").status != 0) {
    GTEST_SKIP() << "cartopy not installed (python3-cartopy)";
  }
  static const char script[] = R"(
import sys, warnings, numpy as np, cartopy, cartopy.crs as ccrs
for d in sys.argv[1:]:
    IM, JM, DLMD, DPHD, TLM0D, TPH0D, velocity = [float(v) for v in open(d + "/params.txt").read().split()]
    rows = np.loadtxt(d + "/a.csv", delimiter=",", skiprows=1)
    i, j, lat, alpha = rows[:, 0], rows[:, 1], rows[:, 2], rows[:, 4]
    parity = j % 2 if velocity else (j + 1) % 2
    x = -(IM - 1) * DLMD + (2 * (i - 1) + parity) * DLMD
    y = -((JM - 1) / 2) * DPHD + (j - 1) * DPHD
    line = [l for l in open(d + "/crs.txt") if "RotatedPole" in l][0]
    src = eval(line.strip(), {"cartopy": cartopy})
    best = np.full(len(x), np.inf)
    one = np.ones_like(x)
    for central in (TLM0D, TLM0D + 180):
        plate = ccrs.PlateCarree(central_longitude=central)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            uf, vf = plate.transform_vectors(src, x, y, one, 0 * one)
            ub, vb = plate.transform_vectors(src, x, y, -one, 0 * one)
        forward, backward = np.arctan2(vf, uf), np.arctan2(-vb, -ub)
        gap = np.angle(np.exp(1j * (forward - backward)))
        beta = backward + gap / 2
        a = np.degrees(np.arctan2(np.sin(beta), np.cos(beta) * np.cos(np.radians(lat))))
        err = np.abs(np.angle(np.exp(1j * np.radians(a - alpha)), deg=True))
        best = np.minimum(best, np.where(np.abs(gap) < 0.01, err, np.inf))
    far = 90 - np.abs(lat) > 5
    print(d.rsplit("/", 1)[-1], int(far.sum()), len(x), float(best[far].max()))
)";
  tavik_test::write_file(root / "check.py", script);
  std::string dirs;
  int runs = 0;
  for (const tavik_test::GridCase& g : tavik_test::geometry_cases()) {
    for (const Points& kind : kBothKinds) {
      const std::string name = std::string(g.name) + "_" + kind.name();
      const std::string dir = root / name;
      ASSERT_EQ(tavik_test::shell(root.path(), "mkdir '" + name + "'").status, 0);
      tavik_test::write_file(dir + "/NAMELIST_CONF", tavik_test::namelist_text(g.p));
      char params[256];
      std::snprintf(params, sizeof params, "%d %d %.17g %.17g %.17g %.17g %d\n", g.p.IM, g.p.JM,
                    double(g.p.DLMD), double(g.p.DPHD), double(g.p.TLM0D), double(g.p.TPH0D),
                    kind.velocity ? 1 : 0);
      tavik_test::write_file(dir + "/params.txt", params);
      const tavik_test::Shell r = tavik_test::tavik_grid(
          dir, std::string("--crs --csv=a.csv --angles") + kind.option + " > crs.txt");
      ASSERT_EQ(r.status, 0) << r.out;
      dirs += " '" + dir + "'";
      ++runs;
    }
  }
  const tavik_test::Shell check =
      tavik_test::shell(root.path(), "/usr/bin/python3 check.py" + dirs);
  ASSERT_EQ(check.status, 0) << check.out;
  std::istringstream lines(check.out);
  std::string name;
  long compared, points;
  double worst;
  int seen = 0;
  while (lines >> name >> compared >> points >> worst) {
    EXPECT_GT(compared, points / 2) << name;
    EXPECT_LT(worst, kTolerance) << name;
    ++seen;
  }
  EXPECT_EQ(seen, runs) << check.out;
}

// The variable as CF describes it, and the CSV's columns: the same doubles as the file's.
TEST(Angles, CfAttributesAndTheCsvColumns) {
  TAVIK_NEED_TOOL("ncdump");
  const GridParameters p{7, 5, 1.5f, 1.25f, 179.5f, -33.0f};
  Made m(p, "--netcdf=g.nc --csv=g.csv --angles --area");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  const tavik_test::Shell dump = tavik_test::shell(m.dir.path(), "ncdump -h g.nc");
  for (const char* line : {
           "\tint I(y, x) ;\n"
           "\t\tI:long_name = \"index I of the mass point within its row\" ;\n"
           "\t\tI:coordinates = \"lon lat\" ;\n"
           "\t\tI:grid_mapping = \"rotated_pole\" ;\n"
           "\t\tI:cell_measures = \"area: cell_area\" ;\n",
           "\t\tJ:cell_measures = \"area: cell_area\" ;\n",
           "\tdouble alpha(y, x) ;\n"
           "\t\talpha:standard_name = \"angle_of_rotation_from_east_to_x\" ;\n"
           "\t\talpha:long_name = \"angle from geographic east to the grid\\'s x axis at the "
           "mass point\" ;\n"
           "\t\talpha:units = \"degrees\" ;\n"
           "\t\talpha:coordinates = \"lat lon\" ;\n"
           "\t\talpha:grid_mapping = \"rotated_pole\" ;\n"
           "\t\talpha:cell_measures = \"area: cell_area\" ;\n",
           "alpha = atan2(-sin(TPH0D) sin(tlm), cos(TPH0D) cos(tph) - sin(TPH0D) sin(tph) "
           "cos(tlm))",
           "(u cos(alpha) - v sin(alpha), u sin(alpha) + v cos(alpha))",
           "\tdouble cell_area(y, x) ;\n"
           "\t\tcell_area:standard_name = \"cell_area\" ;\n"
           "\t\tcell_area:long_name = \"area of the cell\" ;\n"
           "\t\tcell_area:units = \"m2\" ;\n",
       }) {
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  }
  tavik_test::expect_csv_holds(m.path("g.csv"), m.path("g.nc"), p.IM, "i,j,lat,lon,alpha,cell_area",
                               {"lat", "lon", "alpha", "cell_area"});
}

}  // namespace
