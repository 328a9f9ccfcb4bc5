// The angle from geographic east to the grid's x axis: hand-worked points (the centre on the
// equator, at 45 degrees, at each pole, a point at a pole), the range and sign conventions, and
// a sweep against the direction of the rotated parallel found by brute force from a rotation
// of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/rotated_grid.h"
#include "geometry/wind_angle.h"

namespace {

using tavik::geometry::GridParameters;
using tavik::geometry::RotatedGrid;
using tavik::geometry::WindAngles;

GridParameters centred(float TLM0D, float TPH0D) {
  return {10, 10, 0.5f, 0.5f, TLM0D, TPH0D};
}

TEST(WindAngle, HandWorkedPoints) {
  const struct {
    float TPH0D;
    double tlm, tph, alpha;
  } cases[] = {
      // No rotation: the grid's axes are east and north everywhere.
      {0.0f, 30.0, 20.0, 0.0},
      {0.0f, -170.0, -80.0, 0.0},
      // Centre at 45N: a quarter turn east along the rotated equator reaches the geographic
      // equator heading south-east, west of the centre heading north-east.
      {45.0f, 90.0, 0.0, -45.0},
      {45.0f, -90.0, 0.0, 45.0},
      // A southern centre turns the other way.
      {-45.0f, 90.0, 0.0, 45.0},
      // Centre at the North Pole: the rotated equator is a meridian; east of the centre the x
      // axis points south, west of it north; behind the pole (rotated longitude 180) rotated
      // east is geographic west.
      {90.0f, 30.0, 0.0, -90.0},
      {90.0f, -30.0, 0.0, 90.0},
      {90.0f, 0.0, -30.0, 0.0},
      {90.0f, 180.0, -30.0, 180.0},
  };
  for (const auto& c : cases) {
    const RotatedGrid g(centred(-20.0f, c.TPH0D));
    const double alpha = WindAngles(g).alpha({c.tlm, c.tph});
    EXPECT_NEAR(alpha, c.alpha, 1e-12) << c.TPH0D << " " << c.tlm << " " << c.tph;
    EXPECT_FALSE(std::signbit(alpha) && alpha == 0.0) << "negative zero";
  }
}

// At a geographic pole east has no direction: alpha is measured from the east of the meridian
// the point's own longitude names. The centre of a grid centred on a pole lies on the centre's
// meridian, whose east at either pole is the rotated frame's y axis, the grid's x axis there.
TEST(WindAngle, AtAPoleFromTheMeridianOfItsLongitude) {
  for (float TPH0D : {90.0f, -90.0f}) {
    const RotatedGrid g(centred(35.0f, TPH0D));
    const tavik::geometry::GeoPoint p = g.geographic({0.0, 0.0});
    ASSERT_EQ(std::fabs(p.lat), 90.0);
    ASSERT_EQ(p.lon, 35.0);
    const double alpha = WindAngles(g).alpha({0.0, 0.0});
    EXPECT_EQ(alpha, 0.0) << TPH0D;
    EXPECT_FALSE(std::signbit(alpha));
  }
}

// The direction of growing rotated longitude, by a central difference of the rotated parallel
// on the sphere, measured from east at the point: the rotation is the test's own (the rotated
// frame's x axis on the centre, turned up by TPH0D about its y axis), in long double.
long double brute_force_alpha(double TPH0D, double tlm, double tph) {
  const long double d = 3.14159265358979323846264338327950288L / 180;
  const long double t = TPH0D * d, h = 1e-6L;
  auto position = [&](long double lm, long double ph, long double out[3]) {
    const long double x = std::cos(ph) * std::cos(lm), y = std::cos(ph) * std::sin(lm),
                      z = std::sin(ph);
    out[0] = x * std::cos(t) - z * std::sin(t);
    out[1] = y;
    out[2] = x * std::sin(t) + z * std::cos(t);
  };
  long double p[3], east_of[3], west_of[3];
  position(tlm * d, tph * d, p);
  position(tlm * d + h, tph * d, east_of);
  position(tlm * d - h, tph * d, west_of);
  const long double lon = std::atan2(p[1], p[0]), lat = std::asin(p[2]);
  const long double east[3] = {-std::sin(lon), std::cos(lon), 0};
  const long double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon),
                                std::cos(lat)};
  long double e = 0, n = 0;
  for (int k = 0; k < 3; ++k) {
    e += (east_of[k] - west_of[k]) * east[k];
    n += (east_of[k] - west_of[k]) * north[k];
  }
  return std::atan2(n, e) / d;
}

TEST(WindAngle, AgreesWithTheDirectionOfTheRotatedParallel) {
  for (float TPH0D : {-89.0f, -45.0f, -10.0f, 0.0f, 30.0f, 60.0f, 89.5f}) {
    const RotatedGrid g(centred(100.0f, TPH0D));
    const WindAngles angles(g);
    for (double tlm = -80.0; tlm <= 80.0; tlm += 7.5) {
      for (double tph = -70.0; tph <= 70.0; tph += 7.0) {
        // Closer than a degree to a geographic pole the difference itself is unsteady.
        if (std::fabs(g.geographic({tlm, tph}).lat) > 89.0) continue;
        const double alpha = angles.alpha({tlm, tph});
        ASSERT_GT(alpha, -180.0);
        ASSERT_LE(alpha, 180.0);
        const double expected = static_cast<double>(brute_force_alpha(TPH0D, tlm, tph));
        EXPECT_NEAR(std::remainder(alpha - expected, 360.0), 0.0, 1e-8)
            << TPH0D << " " << tlm << " " << tph;
        // Antisymmetric about the rotated centre meridian.
        EXPECT_NEAR(angles.alpha({-tlm, tph}), -alpha, 1e-12) << TPH0D << " " << tlm << " " << tph;
      }
    }
  }
}

}  // namespace
