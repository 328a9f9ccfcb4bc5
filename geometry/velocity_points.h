// The velocity points of the E grid: the second set of points, on the same rows as the mass
// points and in the other set of columns, each one a corner shared by the mass points' cells.
#pragma once

#include <cstdint>

#include "geometry/rotated_grid.h"

namespace tavik::geometry {

// Which of the grid's two sets of points a product describes.
enum class PointKind { mass, velocity };

// The column of point (I, J) of a kind, counted in DLMD from WBD = -(IM - 1) DLMD: mass points
// take 2 (I - 1) in odd rows and 2 (I - 1) + 1 in even rows; velocity points the other one,
// 2 (I - 1) + 1 in odd rows and 2 (I - 1) in even rows. Rows j >= 0 (0 and JM + 1 are the rows
// of corners beyond the grid).
inline int64_t column_parity(PointKind kind, int64_t j) {
  return (j + (kind == PointKind::mass ? 1 : 0)) % 2;
}

// The column of point (I, J) of a kind on the lattice of both kinds.
inline int64_t lattice_column(PointKind kind, int64_t I, int64_t J) {
  return 2 * (I - 1) + column_parity(kind, J);
}

// The lattice point of column c and row j, at (WBD + c DLMD, SBD + (j - 1) DPHD): column c
// holds the mass points of the rows of parity c mod 2 and the velocity points of the others
// (c = -1 and 2 IM, rows 0 and JM + 1 are the corners beyond the grid). Formed as the mass
// points are, so that a point, a cell's corner and an outline's vertex agree to the bit.
RotatedPoint lattice_point(const RotatedGrid& g, int64_t c, int64_t j);

// Velocity point (I, J), 1-based, IM x JM of them: row J at the mass points' rotated latitude,
// one DLMD east of mass point (I, J) in odd rows and one DLMD west of it in even rows.
RotatedPoint velocity_point(const RotatedGrid& g, int64_t I, int64_t J);

// Point (I, J) of either kind.
RotatedPoint grid_point(const RotatedGrid& g, PointKind kind, int64_t I, int64_t J);

}  // namespace tavik::geometry
