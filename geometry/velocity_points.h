// The velocity points of the E grid: the second set of points, on the same rows as the mass
// points and in the other set of columns of the lattice (geometry/lattice.h), each one a
// corner shared by the mass points' cells.
#pragma once

#include <cstdint>

#include "geometry/lattice.h"
#include "geometry/rotated_grid.h"

namespace tavik::geometry {

// Velocity point (I, J), 1-based, IM x JM of them: row J at the mass points' rotated latitude,
// one DLMD east of mass point (I, J) in odd rows and one DLMD west of it in even rows.
RotatedPoint velocity_point(const RotatedGrid& g, int64_t I, int64_t J);

// Point (I, J) of either kind.
RotatedPoint grid_point(const RotatedGrid& g, PointKind kind, int64_t I, int64_t J);

}  // namespace tavik::geometry
