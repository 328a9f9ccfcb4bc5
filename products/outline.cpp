// The domain's outline: the ring of its mass (or velocity) points and the ring of its cells'
// outer edges, whether it holds a pole, and a ring as map polygons cut at the antimeridian and
// closed along the map's edge over a pole.
#include "products/outline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "geometry/lattice.h"
#include "geometry/rotated_grid.h"
#include "geometry/velocity_points.h"
#include "products/parameter_check.h"

namespace tavik::products {

namespace {

// Even-odd test of a point against the ring, both in the rotated longitude-latitude plane.
bool inside(const std::vector<geometry::RotatedPoint>& ring, geometry::RotatedPoint p) {
  bool in = false;
  for (std::size_t a = ring.size() - 1, b = 0; b < ring.size(); a = b++) {
    const geometry::RotatedPoint& A = ring[a];
    const geometry::RotatedPoint& B = ring[b];
    if ((A.tph > p.tph) != (B.tph > p.tph) &&
        p.tlm < A.tlm + (p.tph - A.tph) / (B.tph - A.tph) * (B.tlm - A.tlm))
      in = !in;
  }
  return in;
}

// A ring point: its rotated and geographic position.
struct Step {
  geometry::RotatedPoint r;
  double lat;
  double lon;  // in [-180, 180]: -180 only as on_the_side_it_cuts takes a point
};

// Which way the edge from a to b crosses the antimeridian: +1 eastward (from the +180 side
// to -180), -1 westward, 0 not at all. It crosses when its ends lie in different hemispheres
// (a longitude of 180 counting as east, of -180 as west) more than 180 degrees apart: its
// longitude goes the short way round. Exact comparisons of the two longitudes only, so that
// an edge gets the same answer whichever way and however often it is walked.
int crossing(const Step& a, const Step& b) {
  if ((a.lon > 0.0) == (b.lon > 0.0) || std::fabs(a.lon - b.lon) <= 180.0) return 0;
  return a.lon > 0.0 ? 1 : -1;
}

// Where the edge from a to b, straight in rotated coordinates, meets the antimeridian: the
// latitude there, found by bisection on the edge. An end that lies on the antimeridian is the
// crossing itself; then side says which way along the antimeridian the edge leaves it (+1
// north, -1 south), which orders crossings that meet at one point; else side is 0.
struct Crossing {
  double lat;
  int side;
};
Crossing crossing_at(const geometry::RotatedGrid& g, const Step& a, const Step& b, int way) {
  if (std::fabs(a.lon) == 180.0) return {a.lat, b.lat > a.lat ? 1 : b.lat < a.lat ? -1 : 0};
  if (std::fabs(b.lon) == 180.0) return {b.lat, a.lat > b.lat ? 1 : a.lat < b.lat ? -1 : 0};
  const double line = way > 0 ? 180.0 : -180.0;
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 80; ++i) {
    const double t = 0.5 * (lo + hi);
    if (t == lo || t == hi) break;
    const geometry::GeoPoint p =
        g.geographic({a.r.tlm + t * (b.r.tlm - a.r.tlm), a.r.tph + t * (b.r.tph - a.r.tph)});
    const double u = a.lon + geometry::normalise_degrees(p.lon - a.lon);
    if (way > 0 ? u > line : u <= line) {
      hi = t;  // past the line
    } else {
      lo = t;
    }
  }
  const double t = 0.5 * (lo + hi);
  return {g.geographic({a.r.tlm + t * (b.r.tlm - a.r.tlm), a.r.tph + t * (b.r.tph - a.r.tph)}).lat,
          0};
}

// The position of a point of the map's edge on the way round it anticlockwise, from the
// south-east corner: up the east edge (0 .. 180), west along the top (180 .. 540), down the
// west edge (540 .. 720), east along the bottom (720 .. 1080).
constexpr double kPerimeter = 1080.0;
double perimeter_of(const Position& p) {
  return p.lon > 0 ? p.lat + 90.0 : 540.0 + (90.0 - p.lat);
}

void push_distinct(Ring& ring, Position p) {
  if (ring.empty() || ring.back().lon != p.lon || ring.back().lat != p.lat) ring.push_back(p);
}

}  // namespace

std::string outline_problem(const geometry::RotatedGrid& g, Outline which,
                            geometry::PointKind points) {
  const bool cells = which == Outline::cells;
  char why[200];
  const int least = cells ? 1 : 2;
  if (g.IM() < least || g.JM() < least) {
    std::snprintf(why, sizeof why, "IM = %d and JM = %d: an outline needs at least %s", g.IM(),
                  g.JM(), cells ? "1 point per row and 1 row" : "2 points per row and 2 rows");
    return why;
  }
  const std::string problem = parameter_problem(g);
  if (!problem.empty()) return problem;
  // The cells reach a row further north and south, and a column further east and west.
  const char* what = cells ? "cells" : "rows";
  const double north = g.mass_point(1, cells ? int64_t{g.JM()} + 1 : g.JM()).tph;
  if (north >= 90.0) {
    std::snprintf(why, sizeof why,
                  "the %s reach rotated latitude %.9g: an outline needs them within +-90", what,
                  north);
    return why;
  }
  // The lattice columns the ring reaches, over the first two rows (the other rows repeat them).
  const int64_t IM = g.IM(), rows = std::min<int64_t>(g.JM(), 2), reach = cells ? 1 : 0;
  int64_t west = INT64_MAX, east = INT64_MIN;
  for (int64_t J = 1; J <= rows; ++J) {
    west = std::min(west, geometry::lattice_column(points, 1, J) - reach);
    east = std::max(east, geometry::lattice_column(points, IM, J) + reach);
  }
  const double span =
      geometry::lattice_point(g, east, 1).tlm - geometry::lattice_point(g, west, 1).tlm;
  if (span >= 360.0) {
    std::snprintf(why, sizeof why,
                  "the %s span %.9g degrees of rotated longitude: an outline needs less than 360",
                  what, span);
    return why;
  }
  return "";
}

std::vector<geometry::RotatedPoint> point_ring(const geometry::RotatedGrid& g,
                                               geometry::PointKind points) {
  const int64_t IM = g.IM(), JM = g.JM();
  const auto at = [&g, points](int64_t I, int64_t J) {
    return geometry::grid_point(g, points, I, J);
  };
  std::vector<geometry::RotatedPoint> ring;
  ring.reserve(static_cast<std::size_t>(2 * (IM + JM)));
  for (int64_t I = 1; I <= IM; ++I) ring.push_back(at(I, 1));
  for (int64_t J = 2; J <= JM; ++J) ring.push_back(at(IM, J));
  for (int64_t I = IM - 1; I >= 1; --I) ring.push_back(at(I, JM));
  for (int64_t J = JM - 1; J >= 2; --J) ring.push_back(at(1, J));
  return ring;
}

// The cell of (I, J) at column c has its west and east corners at columns c - 1 and c + 1 of
// its own row, its south and north corners at column c of the rows beside it. Consecutive
// corners of the ring are the ends of one outer edge of a cell: along a side the cells of odd
// and even rows take turns, and the corner one leaves by is the one the next comes in by.
std::vector<geometry::RotatedPoint> cell_ring(const geometry::RotatedGrid& g,
                                              geometry::PointKind points) {
  const int64_t IM = g.IM(), JM = g.JM();
  const auto column = [points](int64_t I, int64_t J) {
    return geometry::lattice_column(points, I, J);
  };
  const auto at = [&g](int64_t c, int64_t j) { return geometry::lattice_point(g, c, j); };
  std::vector<geometry::RotatedPoint> ring;
  ring.reserve(static_cast<std::size_t>(4 * IM + 2 * JM));
  for (int64_t I = 1; I <= IM; ++I) {
    const int64_t c = column(I, 1);
    ring.push_back(at(c - 1, 1));  // west
    ring.push_back(at(c, 0));      // south
  }
  for (int64_t J = 1; J <= JM; ++J) ring.push_back(at(column(IM, J) + 1, J));
  for (int64_t I = IM; I >= 1; --I) {
    const int64_t c = column(I, JM);
    ring.push_back(at(c, JM + 1));  // north
    ring.push_back(at(c - 1, JM));  // west
  }
  for (int64_t J = JM - 1; J >= 2; --J) ring.push_back(at(column(1, J) - 1, J));
  // With one row the last west corner is the first one.
  if (JM == 1) ring.pop_back();
  return ring;
}

std::vector<geometry::RotatedPoint> outline_ring(const geometry::RotatedGrid& g, Outline which,
                                                 geometry::PointKind points) {
  return which == Outline::cells ? cell_ring(g, points) : point_ring(g, points);
}

bool contains_pole(const geometry::RotatedGrid& g, const std::vector<geometry::RotatedPoint>& ring,
                   bool north) {
  const geometry::RotatedPoint pole = g.rotated(north ? 90.0 : -90.0, 0.0);
  // The ring's rotated longitudes may pass +-180: try the pole one turn either way too.
  for (double turn : {0.0, 360.0, -360.0}) {
    if (inside(ring, {pole.tlm + turn, pole.tph})) return true;
  }
  return false;
}

namespace {

// A chain of the outline between two crossings of the antimeridian, with the side each end
// leaves the antimeridian to.
struct Chain {
  Ring points;
  int start_side = 0, end_side = 0;
};

// The walk once around, from the first edge that crosses the antimeridian (steps[first] to the
// next), cut into chains at every crossing; each chain lies between -180 and 180. A chain that
// only touches the antimeridian at one point holds no area and is left out.
std::vector<Chain> cut_at_antimeridian(const geometry::RotatedGrid& g,
                                       const std::vector<Step>& steps, std::size_t first) {
  const std::size_t n = steps.size();
  std::vector<Chain> chains;
  Chain chain;
  // The first crossing edge is walked twice: it starts the first chain and ends the last.
  for (std::size_t k = first; k <= first + n; ++k) {
    const Step& a = steps[k % n];
    const Step& b = steps[(k + 1) % n];
    const int way = crossing(a, b);
    if (way != 0) {
      const Crossing x = crossing_at(g, a, b, way);
      if (k != first) {
        push_distinct(chain.points, {way > 0 ? 180.0 : -180.0, x.lat});
        chain.end_side = x.side;
        chains.push_back(chain);
      }
      if (k == first + n) break;
      chain = Chain{};
      chain.points.push_back({way > 0 ? -180.0 : 180.0, x.lat});
      chain.start_side = x.side;
    }
    // A point on the antimeridian (+-180) is itself where such a crossing lies.
    push_distinct(chain.points, {b.lon, b.lat});
  }
  chains.erase(std::remove_if(chains.begin(), chains.end(),
                              [](const Chain& c) {
                                const Ring& r = c.points;
                                return r.size() < 2 ||
                                       (r.size() == 2 && r.front().lon == r.back().lon &&
                                        r.front().lat == r.back().lat);
                              }),
               chains.end());
  return chains;
}

// How far along the map's edge, anticlockwise, a chain's end lies from a chain's start. Where
// the two meet at one point, the side the edges leave to decides which comes first on the way:
// the antimeridian is walked upwards on the east edge and downwards on the west edge.
double along_edge(const Position& from, int from_side, const Position& to, int to_side) {
  const double d = std::fmod(perimeter_of(to) - perimeter_of(from) + kPerimeter, kPerimeter);
  if (d != 0.0) return d;
  const int up = from.lon > 0 ? 1 : -1;
  return to_side * up >= from_side * up ? 0.0 : kPerimeter;
}

// The map's corners passed on the way along its edge from `from`, `distance` long, in the order
// they come.
void push_corners_passed(Ring& ring, const Position& from, double distance) {
  const Position corners[4] = {{180.0, 90.0}, {-180.0, 90.0}, {-180.0, -90.0}, {180.0, -90.0}};
  const double corner_at[4] = {180.0, 540.0, 720.0, 1080.0};
  const double start = perimeter_of(from);
  std::vector<std::pair<double, Position>> passed;
  for (int i = 0; i < 4; ++i) {
    const double at = std::fmod(corner_at[i] - start + kPerimeter, kPerimeter);
    if (at > 0.0 && at < distance) passed.push_back({at, corners[i]});
  }
  std::sort(passed.begin(), passed.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& p : passed) push_distinct(ring, p.second);
}

// The chains joined into closed rings. Each chain starts and ends on the map's east or west
// edge with the domain on its left. From a chain's end, the domain's boundary goes on
// anticlockwise along the map's edge to the nearest chain start; a way along the top or bottom
// edge closes the piece over a pole.
std::vector<Ring> close_along_edges(const std::vector<Chain>& chains) {
  std::vector<Ring> result;
  std::vector<bool> used(chains.size(), false);
  for (std::size_t c0 = 0; c0 < chains.size(); ++c0) {
    if (used[c0]) continue;
    Ring ring;
    std::size_t c = c0;
    while (!used[c]) {
      used[c] = true;
      for (const Position& p : chains[c].points) push_distinct(ring, p);
      const Position& end = chains[c].points.back();
      std::size_t next = c0;
      double best = kPerimeter + 1.0;
      for (std::size_t d = 0; d < chains.size(); ++d) {
        if (used[d] && d != c0) continue;
        const double to =
            along_edge(end, chains[c].end_side, chains[d].points.front(), chains[d].start_side);
        if (to < best) {
          best = to;
          next = d;
        }
      }
      push_corners_passed(ring, end, best);
      c = next;
    }
    push_distinct(ring, ring.front());
    if (ring.size() >= 4) result.push_back(ring);
  }
  return result;
}

// A ring point on the antimeridian whose neighbours both lie on one side of it touches the
// antimeridian from that side. Taken on that side, its piece would be closed along the map's
// edge through the point itself: a ring that touches itself, which GIS tools refuse (as where
// a side's points alternate between the antimeridian and beyond it). It is taken on the other
// side instead (-180 for the east, 180 for the west), so that the ring is cut there and the
// piece ends and starts again at the point.
void on_the_side_it_cuts(std::vector<Step>& steps) {
  const std::size_t n = steps.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Step& before = steps[(k + n - 1) % n];
    const Step& after = steps[(k + 1) % n];
    if (std::fabs(steps[k].lon) != 180.0 || std::fabs(before.lon) == 180.0 ||
        std::fabs(after.lon) == 180.0 || (before.lon > 0.0) != (after.lon > 0.0))
      continue;
    steps[k].lon = before.lon > 0.0 ? -180.0 : 180.0;
  }
}

}  // namespace

std::vector<Ring> outline_polygons(const geometry::RotatedGrid& g,
                                   const std::vector<geometry::RotatedPoint>& rotated) {
  const std::size_t n = rotated.size();
  std::vector<Step> steps(n);
  for (std::size_t k = 0; k < n; ++k) {
    const geometry::GeoPoint p = g.geographic(rotated[k]);
    steps[k] = {rotated[k], p.lat, p.lon};
  }
  on_the_side_it_cuts(steps);
  std::size_t first = n;
  for (std::size_t k = 0; k < n && first == n; ++k) {
    if (crossing(steps[k], steps[(k + 1) % n]) != 0) first = k;
  }
  if (first == n) {
    // No crossing: one polygon as it stands.
    Ring ring;
    for (const Step& s : steps) push_distinct(ring, {s.lon, s.lat});
    ring.push_back(ring.front());
    return {ring};
  }
  return close_along_edges(cut_at_antimeridian(g, steps, first));
}

int edge_chords(const geometry::RotatedGrid& g, geometry::RotatedPoint a, geometry::RotatedPoint b,
                Chord chords[2]) {
  const geometry::GeoPoint pa = g.geographic(a), pb = g.geographic(b);
  const Step sa{a, pa.lat, pa.lon}, sb{b, pb.lat, pb.lon};
  const int way = crossing(sa, sb);
  if (way == 0) {
    chords[0] = {{sa.lon, sa.lat}, {sb.lon, sb.lat}};
    return 1;
  }
  // As cut_at_antimeridian cuts it: the same crossing, from the edge walked from a to b.
  const Crossing x = crossing_at(g, sa, sb, way);
  const double side = way > 0 ? 180.0 : -180.0;
  chords[0] = {{sa.lon, sa.lat}, {side, x.lat}};
  chords[1] = {{-side, x.lat}, {sb.lon, sb.lat}};
  return 2;
}

}  // namespace tavik::products
