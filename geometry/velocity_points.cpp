// The velocity points' rotated positions, formed from their indices like the mass points'.
#include "geometry/velocity_points.h"

namespace tavik::geometry {

RotatedPoint velocity_point(const RotatedGrid& g, int64_t I, int64_t J) {
  // WBD + column DLMD with the mass points' own rounding: mass point (1, 1) lies at WBD exactly.
  const double column =
      2.0 * static_cast<double>(I - 1) + static_cast<double>(column_parity(PointKind::velocity, J));
  return {g.mass_point(1, 1).tlm + column * g.DLMD(), g.mass_point(I, J).tph};
}

RotatedPoint grid_point(const RotatedGrid& g, PointKind kind, int64_t I, int64_t J) {
  return kind == PointKind::mass ? g.mass_point(I, J) : velocity_point(g, I, J);
}

}  // namespace tavik::geometry
