// The velocity points' rotated positions, formed from their indices on the lattice like the
// mass points'.
#include "geometry/velocity_points.h"

namespace tavik::geometry {

RotatedPoint velocity_point(const RotatedGrid& g, int64_t I, int64_t J) {
  return lattice_point(g, lattice_column(PointKind::velocity, I, J), J);
}

RotatedPoint grid_point(const RotatedGrid& g, PointKind kind, int64_t I, int64_t J) {
  return kind == PointKind::mass ? g.mass_point(I, J) : velocity_point(g, I, J);
}

}  // namespace tavik::geometry
