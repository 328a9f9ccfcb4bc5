// The ring in grid steps: inside it between the two zigzag sides and the first and last rows,
// and the distance to its edges near a point.
#include "geometry/ring_lattice.h"

#include <algorithm>
#include <cmath>

namespace tavik::geometry {

double distance_to_edge(LatticePoint p, LatticePoint a, LatticePoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool RingLattice::inside(LatticePoint p) const {
  if (p.y < 0.0 || p.y > last_row()) return false;
  const double west = first_column_at(p.y);
  const double east = west + 2.0 * static_cast<double>(IM_ - 1);
  for (double x : {p.x, p.x - turn_, p.x + turn_}) {
    if (x >= west && x <= east) return true;
  }
  return false;
}

bool RingLattice::near(LatticePoint p, double radius) const {
  bool found = false;
  edges_in({p.x - radius, p.x + radius, p.y - radius, p.y + radius}, [&](const RingEdge& e) {
    if (found) return;
    const LatticePoint a = lattice_of(e.a), b = lattice_of(e.b);
    // The edge as the box met it: the box's turn is the point's, shifted by whole turns.
    for (double shift : {0.0, -turn_, turn_}) {
      if (distance_to_edge({p.x + shift, p.y}, a, b) <= radius) found = true;
    }
  });
  return found;
}

}  // namespace tavik::geometry
