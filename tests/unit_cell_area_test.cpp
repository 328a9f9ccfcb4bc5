// The solid angle of a diamond cell: hand-worked cells (a hemisphere, a quarter of the sphere),
// the small-cell limit, and a table of cells against Girard's theorem (the sum of the corner
// angles less 2 pi) worked in long double from corner vectors of the test's own.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/cell_area.h"

namespace {

using tavik::geometry::cell_solid_angle;

constexpr long double kPi = 3.14159265358979323846264338327950288L;

TEST(CellArea, HandWorkedCells) {
  // Corners at the poles and at (+-90, 0): the hemisphere of the centre meridian, 2 pi.
  EXPECT_NEAR(cell_solid_angle(0.0, 90.0, 90.0), 2 * M_PI, 1e-14);
  // Corners (0, -45), (90, 0), (0, 45), (-90, 0): a quarter of the sphere.
  EXPECT_NEAR(cell_solid_angle(0.0, 90.0, 45.0), M_PI, 1e-14);
  // Mirror rows north and south of the equator have equal cells.
  EXPECT_EQ(cell_solid_angle(37.5, 0.3, 0.2), cell_solid_angle(-37.5, 0.3, 0.2));
}

// Small cells are plane diamonds: diagonals 2 DLMD cos(phi) and 2 DPHD, area 2 DLMD DPHD cos(phi)
// (in radians), to second order in the steps (the tolerance is a bound on that order even at
// 89 degrees).
TEST(CellArea, SmallCellsAreDiamondsOfTheirDiagonals) {
  const double d = M_PI / 180.0;
  for (double tph : {-80.0, -30.0, 0.0, 45.0, 89.0}) {
    for (double step : {1e-3, 1e-5}) {
      const double plane = 2.0 * (step * d) * (0.5 * step * d) * std::cos(tph * d);
      EXPECT_NEAR(cell_solid_angle(tph, step, 0.5 * step) / plane, 1.0, 1e-2 * step)
          << tph << " " << step;
    }
  }
}

// The unit vector at longitude lon and latitude lat (degrees).
void unit(long double lon, long double lat, long double v[3]) {
  const long double d = kPi / 180;
  v[0] = std::cos(lat * d) * std::cos(lon * d);
  v[1] = std::cos(lat * d) * std::sin(lon * d);
  v[2] = std::sin(lat * d);
}

// The angle at corner b of the spherical polygon's corners a, b, c (great-circle sides): between
// the planes through b and a and through b and c.
long double corner_angle(const long double a[3], const long double b[3], const long double c[3]) {
  auto cross = [](const long double u[3], const long double v[3], long double w[3]) {
    w[0] = u[1] * v[2] - u[2] * v[1];
    w[1] = u[2] * v[0] - u[0] * v[2];
    w[2] = u[0] * v[1] - u[1] * v[0];
  };
  long double ba[3], bc[3], both[3];
  cross(b, a, ba);
  cross(b, c, bc);
  cross(ba, bc, both);
  const long double sine = both[0] * b[0] + both[1] * b[1] + both[2] * b[2];
  const long double cosine = ba[0] * bc[0] + ba[1] * bc[1] + ba[2] * bc[2];
  return std::atan2(std::fabs(sine), cosine);
}

TEST(CellArea, AgreesWithGirardsTheorem) {
  for (double tph : {-85.0, -60.0, -12.5, 0.0, 33.3, 70.0, 88.0}) {
    for (const auto& [dlmd, dphd] : {std::pair{0.1, 0.1}, std::pair{0.5, 0.25}, std::pair{2.0, 3.0},
                                     std::pair{10.0, 5.0}, std::pair{30.0, 20.0}}) {
      if (std::fabs(tph) + dphd >= 90.0) continue;
      long double v[4][3];
      unit(0, tph - dphd, v[0]);
      unit(dlmd, tph, v[1]);
      unit(0, tph + dphd, v[2]);
      unit(-dlmd, tph, v[3]);
      long double angles = 0;
      for (int k = 0; k < 4; ++k) angles += corner_angle(v[(k + 3) % 4], v[k], v[(k + 1) % 4]);
      const long double girard = angles - 2 * kPi;
      EXPECT_NEAR(cell_solid_angle(tph, dlmd, dphd) / static_cast<double>(girard), 1.0, 1e-11)
          << tph << " " << dlmd << " " << dphd;
    }
  }
}

}  // namespace
