// The outline's inside test. The polygons' straight lines stray from the ring's edges
// (straight in rotated coordinates) by at most a margin measured once; farther than that from
// the ring a point is inside exactly when the ring holds it in grid steps. Within the margin
// the polygons' own lines decide: from a point clear of them, whose answer is the ring's, the
// answer changes at every line crossed on the way to the point.
#include "products/outline_contains.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace tavik::products {

namespace {

using geometry::LatticePoint;
using geometry::RingEdge;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Closer than this (degrees of the plane) to a line of the polygons, a point is on the
// outline: a mass point of the ring, computed again, comes within 1e-13.
constexpr double kOnOutline = 1e-11;

// Points sampled along the way to a point, to follow its course in grid steps.
constexpr int kSamples = 8;

double orient(const Position& a, const Position& b, const Position& c) {
  return (b.lon - a.lon) * (c.lat - a.lat) - (b.lat - a.lat) * (c.lon - a.lon);
}

// A point exactly on the line through a and b counts as on its left: a vertex on the way is
// then on the same side for both lines that meet there, and the way crosses them once or not
// at all.
bool left(const Position& a, const Position& b, const Position& c) {
  return orient(a, b, c) >= 0.0;
}

bool crosses(const Position& p, const Position& s, const Chord& c) {
  return left(p, s, c.from) != left(p, s, c.to) && left(c.from, c.to, p) != left(c.from, c.to, s);
}

LatticePoint plane(const Position& p) {
  return {p.lon, p.lat};
}

Position along(const Position& a, const Position& b, double t) {
  return {a.lon + t * (b.lon - a.lon), a.lat + t * (b.lat - a.lat)};
}

}  // namespace

OutlineContains::OutlineContains(const geometry::RotatedGrid& g, const geometry::Lattice& lattice)
    : g_(g), lattice_(lattice) {
  if (!outline_problem(g, Outline::points).empty()) return;
  ring_.emplace(lattice);
  margin_ = measure_margin();
}

// Each line sampled at a quarter, half and three quarters of its length, each sample taken back
// to grid steps and its distance to the edge measured (a line strays most near its middle, and
// smoothly); the margin is twice the largest, and 1e-9 steps more for the rounding of the
// positions.
double OutlineContains::measure_margin() const {
  double worst = 0.0;
  const double turn = lattice_.turn();
  ring_->all_edges([&](const RingEdge& e) {
    const LatticePoint a = geometry::lattice_of(e.a), b = geometry::lattice_of(e.b);
    Chord chords[2];
    const int n = edge_chords(g_, g_.mass_point(e.a.I, e.a.J), g_.mass_point(e.b.I, e.b.J), chords);
    for (int c = 0; c < n; ++c) {
      for (double t : {0.25, 0.5, 0.75}) {
        const Position q = along(chords[c].from, chords[c].to, t);
        const LatticePoint s = lattice_.of(g_.rotated(q.lat, q.lon));
        double d = kInfinity;
        for (double shift : {0.0, -turn, turn})
          d = std::min(d, geometry::distance_to_edge({s.x + shift, s.y}, a, b));
        worst = std::max(worst, d);
      }
    }
  });
  return 2.0 * worst + 1e-9;
}

bool OutlineContains::contains(double lat, double lon, LatticePoint p) const {
  if (!ring_) return false;
  if (!ring_->near(p, margin_)) return ring_->inside(p);
  return contains_near({lon, lat}, p);
}

// The clear point is sought 3 margins away in eight directions, then farther; it must lie
// within the rotated poles, off the map's edges and within 90 degrees of longitude, so that the
// straight way to it stays near both.
bool OutlineContains::contains_near(Position point, LatticePoint p) const {
  constexpr double h = 0.70710678118654752;
  static constexpr double kWays[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                         {h, h}, {h, -h}, {-h, h}, {-h, -h}};
  double step = 3.0 * margin_;
  for (int attempt = 0; attempt < 6; ++attempt, step *= 2.0) {
    for (const auto& way : kWays) {
      const LatticePoint s{p.x + step * way[0], p.y + step * way[1]};
      const geometry::RotatedPoint r = lattice_.rotated(s);
      if (!(std::fabs(r.tph) < 90.0) || ring_->near(s, margin_)) continue;
      const geometry::GeoPoint c = g_.geographic(r);
      if (std::fabs(c.lon) >= 180.0 || std::fabs(c.lat) >= 90.0 ||
          std::fabs(c.lon - point.lon) > 90.0)
        continue;
      const int answer = across(point, {c.lon, c.lat}, ring_->inside(s));
      if (answer >= 0) return answer == 1;
    }
  }
  return ring_->inside(p);
}

// The way's course in grid steps is sampled; the box round it, widened by the margin and the
// samples' spacing, holds every edge whose lines it may cross. Each edge is counted once,
// however many turns of the box meet it.
int OutlineContains::across(Position point, Position clear, bool clear_inside) const {
  geometry::Box box{kInfinity, -kInfinity, kInfinity, -kInfinity};
  LatticePoint previous{0.0, 0.0};
  double spacing = 0.0;
  for (int k = 0; k <= kSamples; ++k) {
    const Position q = along(point, clear, static_cast<double>(k) / kSamples);
    const LatticePoint s = lattice_.of(g_.rotated(q.lat, q.lon));
    box = {std::min(box.x0, s.x), std::max(box.x1, s.x), std::min(box.y0, s.y),
           std::max(box.y1, s.y)};
    if (k > 0) spacing = std::max(spacing, std::hypot(s.x - previous.x, s.y - previous.y));
    previous = s;
  }
  const double widen = margin_ + spacing;
  box = {box.x0 - widen, box.x1 + widen, box.y0 - widen, box.y1 + widen};
  if (box.x1 - box.x0 >= 0.5 * lattice_.turn()) return -1;
  std::vector<RingEdge> edges;
  ring_->edges_in(box, [&](const RingEdge& e) { edges.push_back(e); });
  const auto key = [](const RingEdge& e) { return std::tie(e.a.I, e.a.J, e.b.I, e.b.J); };
  std::sort(edges.begin(), edges.end(),
            [&](const RingEdge& x, const RingEdge& y) { return key(x) < key(y); });
  edges.erase(std::unique(edges.begin(), edges.end(),
                          [&](const RingEdge& x, const RingEdge& y) { return key(x) == key(y); }),
              edges.end());
  bool inside = clear_inside;
  for (const RingEdge& e : edges) {
    Chord chords[2];
    const int n = edge_chords(g_, g_.mass_point(e.a.I, e.a.J), g_.mass_point(e.b.I, e.b.J), chords);
    for (int c = 0; c < n; ++c) {
      const Chord& l = chords[c];
      if (geometry::distance_to_edge(plane(point), plane(l.from), plane(l.to)) <= kOnOutline)
        return 1;
      if (crosses(point, clear, l)) inside = !inside;
    }
  }
  return inside ? 1 : 0;
}

}  // namespace tavik::products
