// Stations on the grid in process, against independent computations: the nearest mass point
// against a great-circle search over every mass point of the grid; the cell's weights against
// fields linear in the rotated coordinates and fields sampled at the mass points; inside the
// outline against the even-odd rule over the whole of the outline's polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/lattice.h"
#include "geometry/locate.h"
#include "geometry/parameters.h"
#include "geometry/rotated_grid.h"
#include "grid_cases.h"
#include "products/outline.h"
#include "products/outline_contains.h"

namespace {

using tavik::geometry::GeoPoint;
using tavik::geometry::GridParameters;
using tavik::geometry::kDegree;
using tavik::geometry::LatticePoint;
using tavik::geometry::Locator;
using tavik::geometry::RotatedGrid;
using tavik::geometry::RotatedPoint;

using Case = tavik_test::GridCase;

// The example, a polar domain over the pole, one centred on the antimeridian, a southern one,
// one centred on the pole, rows that reach round to +-179 degrees of rotated longitude (the
// seam inside the turn), columns 20 times wider than the rows are apart, and single rows and
// columns.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"example", tavik_test::kExample},
      {"centre_80N_over_the_pole", {200, 300, 0.1f, 0.1f, 20.0f, 80.0f}},
      {"centre_on_the_antimeridian", {150, 100, 0.2f, 0.2f, 180.0f, 30.0f}},
      {"southern_centre", {120, 200, 0.15f, 0.15f, -60.0f, -45.0f}},
      {"centre_at_the_north_pole", {51, 51, 0.5f, 0.5f, 20.0f, 90.0f}},
      {"rows_round_to_the_seam", {90, 41, 2.0f, 1.0f, 0.0f, 10.0f}},
      {"wide_columns", {30, 200, 2.0f, 0.1f, 30.0f, 45.0f}},
      {"one_row", {40, 1, 0.25f, 0.25f, -45.5f, 12.25f}},
      {"one_column", {1, 50, 1.0f, 1.0f, 100.0f, -10.0f}},
  };
  return all;
}

struct Vector {
  double x, y, z;
};

Vector unit(double lat, double lon) {
  return {std::cos(lat * kDegree) * std::cos(lon * kDegree),
          std::cos(lat * kDegree) * std::sin(lon * kDegree), std::sin(lat * kDegree)};
}

double dot(const Vector& a, const Vector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The great-circle angle between two unit vectors, accurate at every distance.
double angle(const Vector& a, const Vector& b) {
  const Vector c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  return std::atan2(std::sqrt(dot(c, c)), dot(a, b));
}

// Every mass point's geographic unit vector, row by row.
std::vector<Vector> mass_points(const RotatedGrid& g) {
  std::vector<Vector> v;
  for (int64_t J = 1; J <= g.JM(); ++J) {
    for (int64_t I = 1; I <= g.IM(); ++I) {
      const GeoPoint q = g.mass_point_geographic(I, J);
      v.push_back(unit(q.lat, q.lon));
    }
  }
  return v;
}

// Stations that test the search: random over the sphere and over the domain and a little
// beyond it; on the ring's edges and the first and last columns and rows, straight in rotated
// coordinates, and beyond them; midway between neighbouring mass points (ties); at the poles
// and on the antimeridian from both sides.
std::vector<GeoPoint> stations(const RotatedGrid& g, int random_count) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const RotatedPoint first = g.mass_point(1, 1), last = g.mass_point(g.IM(), g.JM());
  const double west = first.tlm, east = std::max(last.tlm, g.mass_point(g.IM(), 2).tlm);
  const double south = first.tph, north = last.tph;
  std::vector<GeoPoint> out;
  for (int k = 0; k < random_count; ++k) {
    out.push_back({std::asin(2.0 * u(random) - 1.0) / kDegree, 360.0 * u(random) - 180.0});
    const double tlm = west + (east - west) * (1.4 * u(random) - 0.2);
    const double tph = std::clamp(south + (north - south) * (1.4 * u(random) - 0.2), -90.0, 90.0);
    out.push_back(g.geographic({tlm, tph}));
  }
  for (int k = 0; k <= 40; ++k) {
    const double t = k / 40.0;
    for (const RotatedPoint& r :
         {RotatedPoint{west + t * (east - west), south},
          RotatedPoint{west + t * (east - west), north},
          RotatedPoint{west, south + t * (north - south)},
          RotatedPoint{east, south + t * (north - south)},
          RotatedPoint{west - 0.5 * g.DLMD(), south + t * (north - south)},
          RotatedPoint{west + t * (east - west), std::max(-90.0, south - 3 * g.DPHD())}}) {
      out.push_back(g.geographic(r));
    }
    out.push_back({90.0, 360.0 * t - 180.0});
    out.push_back({-90.0, 360.0 * t - 180.0});
    out.push_back({180.0 * t - 90.0, 180.0});
    out.push_back({180.0 * t - 90.0, std::nextafter(-180.0, 0.0)});
  }
  for (int k = 0; k < 200; ++k) {
    const int64_t I = 1 + static_cast<int64_t>(u(random) * g.IM());
    const int64_t J = 1 + static_cast<int64_t>(u(random) * g.JM());
    const RotatedPoint m = g.mass_point(std::min<int64_t>(I, g.IM()), std::min<int64_t>(J, g.JM()));
    out.push_back(g.geographic({m.tlm + g.DLMD(), m.tph}));  // between two of a row
    out.push_back(g.geographic({m.tlm, m.tph + g.DPHD()}));  // between two of a column
    out.push_back(g.geographic({m.tlm + g.DLMD(), m.tph + 0.5 * g.DPHD()}));
  }
  return out;
}

// The grids with cells: at least 2 points per row and 2 rows.
std::vector<Case> cell_cases() {
  std::vector<Case> with;
  for (const Case& c : cases()) {
    if (c.p.IM >= 2 && c.p.JM >= 2) with.push_back(c);
  }
  return with;
}

class LocateCase : public ::testing::TestWithParam<Case> {};
class CellCase : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Grids, LocateCase, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Grids, CellCase, ::testing::ValuesIn(cell_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The nearest mass point is at the smallest great-circle distance of all the grid's mass
// points (a tie may go either way), and the angle given is its distance.
TEST_P(LocateCase, NearestIsTheNearestOfEveryMassPoint) {
  const RotatedGrid g(GetParam().p);
  const Locator locator(g);
  const std::vector<Vector> all = mass_points(g);
  int checked = 0;
  for (const GeoPoint& s : stations(g, 1000)) {
    const Vector v = unit(s.lat, s.lon);
    const tavik::geometry::Nearest n = locator.nearest(g.rotated(s.lat, s.lon));
    ASSERT_GE(n.point.I, 1);
    ASSERT_LE(n.point.I, g.IM());
    ASSERT_GE(n.point.J, 1);
    ASSERT_LE(n.point.J, g.JM());
    double best_dot = -2.0;
    for (const Vector& m : all) best_dot = std::max(best_dot, dot(m, v));
    // The dot products single out the few that may be nearest; their angles decide.
    double best = std::numeric_limits<double>::infinity();
    for (const Vector& m : all) {
      if (dot(m, v) >= best_dot - 1e-12) best = std::min(best, angle(m, v));
    }
    const Vector chosen = all[static_cast<std::size_t>((n.point.J - 1) * g.IM() + n.point.I - 1)];
    const double distance = angle(chosen, v);
    EXPECT_LE(distance, best + 1e-13)
        << "station " << s.lat << " " << s.lon << ": (" << n.point.I << ", " << n.point.J << ") is "
        << distance << " away, the nearest " << best;
    EXPECT_NEAR(n.angle, distance, 1e-13) << s.lat << " " << s.lon;
    ++checked;
  }
  EXPECT_GT(checked, 2000);
}

// The mass points' values of a field a + b tlm + c tph, weighted, give the field's value at
// the station's rotated position; the weights sum to 1, lie in [0, 1], and belong to the cell:
// a diamond of four, or in the first and last row a triangle whose fourth entry repeats its
// first with weight 0.
TEST_P(CellCase, WeightsReproduceFieldsLinearInRotatedCoordinates) {
  const RotatedGrid g(GetParam().p);
  const Locator locator(g);
  const auto field = [](RotatedPoint r) { return 0.3 + 1.7 * r.tlm - 2.1 * r.tph; };
  for (const GeoPoint& s : stations(g, 1000)) {
    const RotatedPoint r = locator.lattice().in_turn(g.rotated(s.lat, s.lon));
    const LatticePoint p = locator.lattice().steps(r);
    const tavik::geometry::Stencil st = locator.stencil(p, locator.nearest(r));
    double sum = 0.0, value = 0.0;
    for (int k = 0; k < 4; ++k) {
      EXPECT_GE(st.weight[k], -1e-15);
      EXPECT_LE(st.weight[k], 1.0 + 1e-15);
      sum += st.weight[k];
      value += st.weight[k] * field(g.mass_point(st.corner[k].I, st.corner[k].J));
    }
    EXPECT_NEAR(sum, 1.0, 1e-15);
    const bool triangle = st.corner[3].I == st.corner[0].I && st.corner[3].J == st.corner[0].J;
    if (triangle) {
      EXPECT_EQ(st.weight[3], 0.0);
      EXPECT_TRUE(st.corner[1].J == 1 || st.corner[1].J == g.JM()) << st.corner[1].J;
    }
    // The cell holds the station when the station lies on the cells (its rotated position
    // within the rows and between the first and last column); else its nearest point there.
    const double west = tavik::geometry::first_column_at(p.y);
    const bool on_cells =
        p.y >= 0 && p.y <= g.JM() - 1.0 && p.x >= west && p.x <= west + 2.0 * (g.IM() - 1.0);
    if (on_cells) {
      EXPECT_NEAR(value, field(r), 1e-12) << s.lat << " " << s.lon;
    }
  }
}

// Every mass point located at its own geographic position is its own nearest point, with
// weight exactly 1 on it: a field sampled at the mass points comes back exactly.
TEST_P(LocateCase, MassPointsComeBackExactly) {
  const RotatedGrid g(GetParam().p);
  const Locator locator(g);
  const auto sample = [](int64_t I, int64_t J) { return std::sin(0.37 * I) + 1e3 * std::cos(J); };
  for (int64_t J = 1; J <= g.JM(); J += std::max<int64_t>(1, g.JM() / 60)) {
    for (int64_t I = 1; I <= g.IM(); ++I) {
      const GeoPoint q = g.mass_point_geographic(I, J);
      const RotatedPoint r = locator.lattice().in_turn(g.rotated(q.lat, q.lon));
      const tavik::geometry::Nearest n = locator.nearest(r);
      ASSERT_EQ(n.point.I, I);
      ASSERT_EQ(n.point.J, J);
      EXPECT_LT(n.angle, 1e-14);
      if (g.IM() < 2 || g.JM() < 2) continue;
      const tavik::geometry::Stencil s = locator.stencil(locator.lattice().steps(r), n);
      double value = 0.0;
      for (int k = 0; k < 4; ++k) value += s.weight[k] * sample(s.corner[k].I, s.corner[k].J);
      EXPECT_EQ(value, sample(I, J)) << I << " " << J;
    }
  }
}

// Whether a point lies inside the outline's polygons by the even-odd rule over all their
// edges, and its distance in the plane to the nearest edge.
struct PlaneAnswer {
  bool inside;
  double distance;
};
PlaneAnswer even_odd(const std::vector<tavik::products::Ring>& polygons, double lat, double lon) {
  PlaneAnswer a{false, std::numeric_limits<double>::infinity()};
  for (const tavik::products::Ring& ring : polygons) {
    for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
      const tavik::products::Position& p = ring[k];
      const tavik::products::Position& q = ring[k + 1];
      if ((p.lat > lat) != (q.lat > lat) &&
          lon < p.lon + (lat - p.lat) / (q.lat - p.lat) * (q.lon - p.lon))
        a.inside = !a.inside;
      const double dx = q.lon - p.lon, dy = q.lat - p.lat;
      const double t =
          std::clamp(((lon - p.lon) * dx + (lat - p.lat) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      a.distance = std::min(a.distance, std::hypot(lon - p.lon - t * dx, lat - p.lat - t * dy));
    }
  }
  return a;
}

// Inside the outline as its polygons have it, for every station farther than 1e-9 degrees from
// their edges: over the grids of these tests and over centres all round the sphere, with
// stations close to the ring at every scale from 1e-8 grid steps to a few.
TEST(Locate, InsideIsTheOutlinePolygonsEvenOddRule) {
  std::vector<GridParameters> grids;
  for (const Case& c : cases()) grids.push_back(c.p);
  for (float lat : {-89.0f, -60.0f, -20.0f, 0.0f, 35.0f, 70.0f, 88.0f})
    for (float lon : {-180.0f, -100.0f, 0.0f, 120.0f, 179.0f})
      grids.push_back({40, 60, 0.5f, 0.4f, lon, lat});
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (const GridParameters& p : grids) {
    const RotatedGrid g(p);
    if (!tavik::products::outline_problem(g, tavik::products::Outline::points).empty()) continue;
    const Locator locator(g);
    const tavik::products::OutlineContains outline(g, locator.lattice());
    const std::vector<tavik::products::Ring> polygons =
        tavik::products::outline_polygons(g, tavik::products::point_ring(g));
    std::vector<GeoPoint> points = stations(g, 500);
    for (int k = 0; k < 1500; ++k) {
      const int64_t I = 1 + static_cast<int64_t>(u(random) * (g.IM() - 1));
      const int64_t J = u(random) < 0.5 ? 1 : g.JM();
      const int64_t Iw = u(random) < 0.5 ? 1 : g.IM();
      const int64_t Jw = 1 + static_cast<int64_t>(u(random) * (g.JM() - 1));
      const RotatedPoint m = u(random) < 0.5 ? g.mass_point(I, J) : g.mass_point(Iw, Jw);
      const double scale = std::pow(10.0, -8.0 + 8.5 * u(random));
      points.push_back(g.geographic({m.tlm + scale * g.DLMD() * (2 * u(random) - 1),
                                     m.tph + scale * g.DPHD() * (2 * u(random) - 1)}));
    }
    int compared = 0;
    for (const GeoPoint& s : points) {
      const PlaneAnswer want = even_odd(polygons, s.lat, s.lon);
      if (want.distance <= 1e-9) continue;
      const LatticePoint at = locator.lattice().of(g.rotated(s.lat, s.lon));
      EXPECT_EQ(outline.contains(s.lat, s.lon, at), want.inside)
          << p.TLM0D << " " << p.TPH0D << ": " << s.lat << " " << s.lon << " (" << want.distance
          << " from the outline)";
      ++compared;
    }
    EXPECT_GT(compared, 3000);
  }
}

}  // namespace
