// The outline in process: which grids have none and why; that the ring of the cells is the
// boundary of the union of the cells, edge for edge, worked out from every cell's corners; and
// over centres all round the sphere, for both rings, that every polygon of the cut outline is a
// simple closed ring running anticlockwise that reaches latitude +-90 exactly when the domain
// holds that pole.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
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

using tavik::products::Outline;

TEST(Outline, GridsWithoutOne) {
  struct Case {
    tavik::geometry::GridParameters p;
    Outline which;
    const char* why;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {parameters(1, 5, 0.5f, 0.5f, 0, 0), Outline::points,
       "IM = 1 and JM = 5: an outline needs at least 2 points per row and 2 rows"},
      {parameters(5, 1, 0.5f, 0.5f, 0, 0), Outline::points,
       "IM = 5 and JM = 1: an outline needs at least 2 points per row and 2 rows"},
      {parameters(1, 5, 0.5f, 0.5f, 0, 0), Outline::cells, ""},
      {parameters(1, 1, 0.5f, 0.5f, 0, 0), Outline::cells, ""},
      {parameters(0, 1, 0.5f, 0.5f, 0, 0), Outline::cells,
       "IM = 0 and JM = 1: an outline needs at least 1 point per row and 1 row"},
      // The parameters no product takes, as the products' one check names them.
      {parameters(5, 5, 0.0f, 0.5f, 0, 0), Outline::points, "DLMD = 0: the steps must be positive"},
      {parameters(5, 5, 0.5f, -0.5f, 0, 0), Outline::cells,
       "DPHD = -0.5: the steps must be positive"},
      {parameters(5, 5, 0.5f, 0.5f, nan, 0), Outline::cells,
       "TLM0D = nan: the parameters must be finite numbers"},
      {parameters(5, 181, 0.5f, 1.0f, 0, 0), Outline::points,
       "JM = 181 and DPHD = 1: the rows reach rotated latitude 90: they must lie within +-90"},
      {parameters(91, 5, 2.0f, 0.5f, 0, 0), Outline::points,
       "IM = 91 and DLMD = 2: the rows span 362 degrees of rotated longitude: they must span "
       "less than 360"},
      // The cells reach a row beyond the rows: 89 and 90.
      {parameters(5, 179, 0.5f, 1.0f, 0, 0), Outline::points, ""},
      {parameters(5, 179, 0.5f, 1.0f, 0, 0), Outline::cells,
       "the cells reach rotated latitude 90: an outline needs them within +-90"},
      // The rows span 2 IM - 1 steps, the cells 2 IM + 1 (2 IM in one row): 358, 362 and 360
      // degrees.
      {parameters(90, 177, 2.0f, 1.0f, 0, 0), Outline::points, ""},
      {parameters(90, 177, 2.0f, 1.0f, 0, 0), Outline::cells,
       "the cells span 362 degrees of rotated longitude: an outline needs less than 360"},
      {parameters(90, 1, 2.0f, 1.0f, 0, 0), Outline::cells,
       "the cells span 360 degrees of rotated longitude: an outline needs less than 360"},
      {parameters(89, 1, 2.0f, 1.0f, 0, 0), Outline::cells, ""},
      {parameters(90, 179, 2.0f, 1.0f, 0, 0), Outline::points, ""},  // 358 degrees, rows up to 89
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tavik::products::outline_problem(tavik::geometry::RotatedGrid(c.p), c.which), c.why)
        << c.p.IM << " x " << c.p.JM << " " << c.why;
  }
}

// The ring of the cells, against the cells themselves: each cell's four edges between its
// corners, the velocity points (column, row) of the E-grid lattice; the edges that only one
// cell has are the boundary of the domain. The ring must walk exactly those, each once, with
// the domain on its left.
TEST(Outline, CellRingIsTheBoundaryOfTheCells) {
  const int shapes[][2] = {{1, 1}, {1, 2}, {1, 5}, {2, 1}, {4, 1}, {2, 2},
                           {3, 4}, {4, 5}, {5, 6}, {7, 3}, {6, 7}};
  for (const auto& shape : shapes) {
    const int IM = shape[0], JM = shape[1];
    const tavik::geometry::RotatedGrid g(parameters(IM, JM, 0.25f, 0.5f, 10.0f, 45.0f));
    using Lattice = std::pair<long, long>;  // column, row
    using Edge = std::pair<Lattice, Lattice>;
    auto edge = [](Lattice a, Lattice b) { return a < b ? Edge{a, b} : Edge{b, a}; };
    std::map<Edge, int> cells_having;
    for (long J = 1; J <= JM; ++J)
      for (long I = 1; I <= IM; ++I) {
        const long c = 2 * (I - 1) + (J + 1) % 2;
        const Lattice corner[4] = {{c, J - 1}, {c + 1, J}, {c, J + 1}, {c - 1, J}};
        for (int k = 0; k < 4; ++k) ++cells_having[edge(corner[k], corner[(k + 1) % 4])];
      }
    std::map<Edge, int> boundary;
    for (const auto& [e, n] : cells_having)
      if (n == 1) boundary[e] = 0;

    const std::vector<tavik::geometry::RotatedPoint> ring = tavik::products::cell_ring(g);
    const std::string where = std::to_string(IM) + " x " + std::to_string(JM);
    ASSERT_EQ(ring.size(), boundary.size()) << where;
    // Back to the lattice: column (tlm - WBD) / DLMD, row (tph - SBD) / DPHD + 1.
    const tavik::geometry::RotatedPoint first = g.mass_point(1, 1);
    std::vector<Lattice> at;
    for (const tavik::geometry::RotatedPoint& r : ring) {
      const double c = (r.tlm - first.tlm) / g.DLMD(), j = (r.tph - first.tph) / g.DPHD() + 1;
      ASSERT_NEAR(c, std::round(c), 1e-9) << where;
      ASSERT_NEAR(j, std::round(j), 1e-9) << where;
      at.push_back({std::lround(c), std::lround(j)});
    }
    double area = 0;
    for (std::size_t k = 0; k < at.size(); ++k) {
      const Lattice& a = at[k];
      const Lattice& b = at[(k + 1) % at.size()];
      auto found = boundary.find(edge(a, b));
      ASSERT_NE(found, boundary.end()) << where << ": edge " << k << " is not on the boundary";
      ++found->second;
      area += static_cast<double>(a.first * b.second - b.first * a.second);
    }
    for (const auto& [e, walked] : boundary) EXPECT_EQ(walked, 1) << where;
    // Twice the union's area in lattice units: each cell's diamond is 2 of them.
    EXPECT_EQ(area, 4.0 * IM * JM) << where << ": not anticlockwise around every cell";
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
  for (const Outline which : {Outline::points, Outline::cells})
    for (const Size& s : sizes) {
      for (int lon = -180; lon <= 180; lon += 20) {
        for (int lat = -90; lat <= 90; lat += 10) {
          const tavik::geometry::RotatedGrid g(parameters(
              s.IM, s.JM, s.DLMD, s.DPHD, static_cast<float>(lon), static_cast<float>(lat)));
          const std::string where = std::to_string(s.IM) + " x " + std::to_string(s.JM) +
                                    " about " + std::to_string(lon) + "/" + std::to_string(lat) +
                                    (which == Outline::cells ? ", cells" : ", points");
          ASSERT_EQ(tavik::products::outline_problem(g, which), "");
          const std::vector<tavik::geometry::RotatedPoint> ring =
              tavik::products::outline_ring(g, which);
          ASSERT_EQ(ring.size(),
                    static_cast<std::size_t>(which == Outline::cells ? 4 * s.IM + 2 * s.JM - 2
                                                                     : 2 * s.JM + 2 * (s.IM - 2)));
          const bool north = tavik::products::contains_pole(g, ring, true);
          const bool south = tavik::products::contains_pole(g, ring, false);
          EXPECT_FALSE(north && south) << where;
          const std::vector<tavik::products::Ring> polygons =
              tavik::products::outline_polygons(g, ring);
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
  // The sweep covers cuts and poles, for each ring.
  EXPECT_GT(cut, 20);
  EXPECT_GT(with_pole, 20);
}

}  // namespace
