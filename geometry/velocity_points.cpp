// The velocity points' rotated positions, formed from their indices like the mass points'.
#include "geometry/velocity_points.h"

namespace tavik::geometry {

RotatedPoint lattice_point(const RotatedGrid& g, int64_t c, int64_t j) {
  // WBD + c DLMD with the mass points' own rounding: mass point (1, 1) lies at WBD exactly.
  return {g.mass_point(1, 1).tlm + static_cast<double>(c) * g.DLMD(), g.mass_point(1, j).tph};
}

RotatedPoint velocity_point(const RotatedGrid& g, int64_t I, int64_t J) {
  return lattice_point(g, lattice_column(PointKind::velocity, I, J), J);
}

RotatedPoint grid_point(const RotatedGrid& g, PointKind kind, int64_t I, int64_t J) {
  return kind == PointKind::mass ? g.mass_point(I, J) : velocity_point(g, I, J);
}

}  // namespace tavik::geometry
