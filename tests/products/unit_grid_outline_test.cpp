// The outline in process: which grids have none and why, and over centres all round the
// sphere, that every polygon of the cut outline is a simple closed ring running anticlockwise
// that reaches latitude +-90 exactly when the domain holds that pole.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geometry/parameters.h"
#include "products/outline.h"

namespace {

tavik::geometry::GridParameters parameters(int IM, int JM, float DLMD, float DPHD, float TLM0D,
                                           float TPH0D) {
  tavik::geometry::GridParameters p;
  p.IM = IM, p.JM = JM, p.DLMD = DLMD, p.DPHD = DPHD, p.TLM0D = TLM0D, p.TPH0D = TPH0D;
  return p;
}

TEST(Outline, GridsWithoutOne) {
  struct Case {
    tavik::geometry::GridParameters p;
    const char* why;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {parameters(1, 5, 0.5f, 0.5f, 0, 0),
       "IM = 1 and JM = 5: an outline needs at least 2 points per row and 2 rows"},
      {parameters(5, 1, 0.5f, 0.5f, 0, 0),
       "IM = 5 and JM = 1: an outline needs at least 2 points per row and 2 rows"},
      {parameters(5, 5, 0.0f, 0.5f, 0, 0), "DLMD = 0: the steps must be positive"},
      {parameters(5, 5, 0.5f, -0.5f, 0, 0), "DPHD = -0.5: the steps must be positive"},
      {parameters(5, 5, 0.5f, 0.5f, nan, 0), "TLM0D = nan: the parameters must be finite numbers"},
      {parameters(5, 181, 0.5f, 1.0f, 0, 0),
       "JM = 181 and DPHD = 1: the rows reach rotated latitude 90: they must lie within +-90"},
      {parameters(91, 5, 2.0f, 0.5f, 0, 0),
       "IM = 91 and DLMD = 2: the rows span 362 degrees of rotated longitude: they must span "
       "less than 360"},
      {parameters(90, 179, 2.0f, 1.0f, 0, 0), ""},  // 358 degrees, rows up to 89
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tavik::products::outline_problem(tavik::geometry::RotatedGrid(c.p)), c.why) << c.why;
  }
}

double cross(const tavik::products::Position& o, const tavik::products::Position& a,
             const tavik::products::Position& b) {
  return (a.lon - o.lon) * (b.lat - o.lat) - (a.lat - o.lat) * (b.lon - o.lon);
}

// Whether segments ab and cd share a point.
bool meet(const tavik::products::Position& a, const tavik::products::Position& b,
          const tavik::products::Position& c, const tavik::products::Position& d) {
  const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  auto on = [](const tavik::products::Position& p, const tavik::products::Position& q,
               const tavik::products::Position& r) {  // r on pq, given collinear
    return std::min(p.lon, q.lon) <= r.lon && r.lon <= std::max(p.lon, q.lon) &&
           std::min(p.lat, q.lat) <= r.lat && r.lat <= std::max(p.lat, q.lat);
  };
  return (d1 == 0 && on(c, d, a)) || (d2 == 0 && on(c, d, b)) || (d3 == 0 && on(a, b, c)) ||
         (d4 == 0 && on(a, b, d));
}

TEST(Outline, SimpleAnticlockwiseRingsForCentresAllRound) {
  struct Size {
    int IM, JM;
    float DLMD, DPHD;
  };
  // A regional domain 36 degrees across, and one 120 degrees across.
  const Size sizes[] = {{61, 121, 0.3f, 0.3f}, {41, 81, 1.5f, 1.5f}};
  int cut = 0, with_pole = 0;
  for (const Size& s : sizes) {
    for (int lon = -180; lon <= 180; lon += 20) {
      for (int lat = -90; lat <= 90; lat += 10) {
        const tavik::geometry::RotatedGrid g(parameters(
            s.IM, s.JM, s.DLMD, s.DPHD, static_cast<float>(lon), static_cast<float>(lat)));
        const std::string where = std::to_string(s.IM) + " x " + std::to_string(s.JM) + " about " +
                                  std::to_string(lon) + "/" + std::to_string(lat);
        ASSERT_EQ(tavik::products::outline_problem(g), "");
        const std::vector<tavik::geometry::RotatedPoint> ring = tavik::products::outline_ring(g);
        ASSERT_EQ(ring.size(), static_cast<std::size_t>(2 * s.JM + 2 * (s.IM - 2)));
        const bool north = tavik::products::contains_pole(g, ring, true);
        const bool south = tavik::products::contains_pole(g, ring, false);
        EXPECT_FALSE(north && south) << where;
        const std::vector<tavik::products::Ring> polygons = tavik::products::outline_polygons(g);
        ASSERT_FALSE(polygons.empty()) << where;
        if (polygons.size() > 1) ++cut;
        if (north || south) ++with_pole;
        bool at_north = false, at_south = false;
        for (const tavik::products::Ring& r : polygons) {
          ASSERT_GE(r.size(), 4u) << where;
          EXPECT_EQ(r.front().lon, r.back().lon) << where;
          EXPECT_EQ(r.front().lat, r.back().lat) << where;
          double area = 0;
          for (std::size_t k = 0; k + 1 < r.size(); ++k) {
            EXPECT_LE(std::fabs(r[k].lon), 180.0) << where;
            EXPECT_LE(std::fabs(r[k].lat), 90.0) << where;
            at_north = at_north || r[k].lat == 90.0;
            at_south = at_south || r[k].lat == -90.0;
            area += r[k].lon * r[k + 1].lat - r[k + 1].lon * r[k].lat;
          }
          EXPECT_GT(area, 0.0) << where << ": not anticlockwise";
          // No two edges meet but neighbours, at their shared end.
          const std::size_t n = r.size() - 1;
          for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 2; j < n; ++j) {
              if (i == 0 && j == n - 1) continue;
              ASSERT_FALSE(meet(r[i], r[i + 1], r[j], r[j + 1]))
                  << where << ": edges " << i << " and " << j << " meet";
            }
        }
        EXPECT_EQ(at_north, north) << where;
        EXPECT_EQ(at_south, south) << where;
      }
    }
  }
  // The sweep covers cuts and poles.
  EXPECT_GT(cut, 10);
  EXPECT_GT(with_pole, 10);
}

}  // namespace
