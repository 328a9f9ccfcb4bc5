// A station on the grid, from its rotated position and in constant time: the nearest mass
// point by great-circle distance, and the cell of the staggered grid that holds it with the
// bilinear weights of its corners.
#pragma once

#include <cstdint>

#include "geometry/lattice.h"
#include "geometry/rotated_grid.h"

namespace tavik::geometry {

struct Nearest {
  MassPoint point;
  double angle = 0.0;  // great-circle distance, radians
};

// The cell that holds a point and the weights of its corners, which sum to 1. A cell is the
// diamond of the four mass points around a velocity point (south, east, north, west), or, in
// the first and the last row, the triangle of three of them whose fourth lies outside the
// grid; a triangle lists its first corner again as the fourth, with weight 0.
struct Stencil {
  MassPoint corner[4];
  double weight[4] = {0.0, 0.0, 0.0, 0.0};
};

class Locator {
 public:
  // Needs finite positive steps, finite centre coordinates, rows within the rotated poles and
  // rows spanning less than 360 degrees of rotated longitude.
  explicit Locator(const RotatedGrid& g);

  const Lattice& lattice() const { return lattice_; }

  // The mass point nearest the rotated position r, by great-circle distance.
  Nearest nearest(RotatedPoint r) const;

  // The cell that holds p and the bilinear weights of its corners in rotated coordinates.
  // A point outside the cells takes those of a point on their edge (its y brought into the
  // rows, then its x between the first and the last column); a point that is its nearest
  // mass point (closer than 1e-14 radians) takes weight 1 on it.
  // Needs IM >= 2 and JM >= 2.
  Stencil stencil(LatticePoint p, const Nearest& nearest) const;

 private:
  // The column of the rows of one parity (0: odd rows J, 1: even rows) nearest to rotated
  // longitude tlm, the whole turn round; with the difference tlm - its longitude in
  // [-180, 180].
  int64_t nearest_column(double tlm, int64_t parity, double& difference) const;

  const RotatedGrid& g_;
  Lattice lattice_;
  bool narrow_gap_;  // the rows leave less than 4 DLMD of the turn outside them
};

}  // namespace tavik::geometry
