// The longitude convention of the records: the longitude brought into (-180, 180], with the
// sign convention of the grid centre, never a negative zero.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/longitude.h"

namespace {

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
    float got = tavik::geometry::normalise_longitude(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_FALSE(std::signbit(got) && got == 0.0f) << "negative zero from " << c.in;
  }
  EXPECT_TRUE(std::isnan(tavik::geometry::normalise_longitude(NAN)));
  EXPECT_EQ(tavik::geometry::normalise_longitude(INFINITY), -INFINITY);
  EXPECT_EQ(tavik::geometry::normalise_longitude(-INFINITY), -INFINITY);
}

}  // namespace
