// The lattice of the E grid's points in grid steps: a rotated position as
// x = (tlm - WBD) / DLMD and y = (tph - SBD) / DPHD, so that mass point (I, J) lies at the
// integers x = 2 (I - 1) + (J + 1) mod 2, y = J - 1 (x + y even), and the velocity points at
// the other integers. The columns of either kind of point, the lattice points' rotated
// positions, and the lattice in which stations are located and the domain's inside is decided.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "geometry/rotated_grid.h"

namespace tavik::geometry {

// Which of the grid's two sets of points: the mass points, or the velocity points on the same
// rows in the other set of columns (geometry/velocity_points.h).
enum class PointKind { mass, velocity };

// The column of point (I, J) of a kind, counted in DLMD from WBD = -(IM - 1) DLMD: mass points
// take 2 (I - 1) in odd rows and 2 (I - 1) + 1 in even rows; velocity points the other one,
// 2 (I - 1) + 1 in odd rows and 2 (I - 1) in even rows. Rows j >= 0 (0 and JM + 1 are the rows
// of corners beyond the grid).
inline int64_t column_parity(PointKind kind, int64_t j) {
  return (j + (kind == PointKind::mass ? 1 : 0)) % 2;
}

// The column of point (I, J) of a kind on the lattice of both kinds: its x.
inline int64_t lattice_column(PointKind kind, int64_t I, int64_t J) {
  return 2 * (I - 1) + column_parity(kind, J);
}

// The rotated position of the lattice point of column c and row j, at
// (WBD + c DLMD, SBD + (j - 1) DPHD): column c holds the mass points of the rows of parity
// c mod 2 and the velocity points of the others (c = -1 and 2 IM, rows 0 and JM + 1 are the
// corners beyond the grid). Formed as the mass points are (mass point (1, 1) lies at WBD
// exactly, and row j at mass point (1, j)'s latitude), so that a point, a cell's corner and an
// outline's vertex agree to the bit.
inline RotatedPoint lattice_point(const RotatedGrid& g, int64_t c, int64_t j) {
  return {g.mass_point(1, 1).tlm + static_cast<double>(c) * g.DLMD(), g.mass_point(1, j).tph};
}

struct LatticePoint {
  double x;  // rotated longitude from WBD, in DLMD
  double y;  // rotated latitude from SBD, in DPHD
};

// A mass point by its 1-based indices, as in fort.100.
struct MassPoint {
  int64_t I = 0;
  int64_t J = 0;
};

// The lattice position of a mass point, and the mass point at a lattice position (x + y even).
inline LatticePoint lattice_of(MassPoint m) {
  return {static_cast<double>(lattice_column(PointKind::mass, m.I, m.J)),
          static_cast<double>(m.J - 1)};
}
inline MassPoint mass_point_at(int64_t x, int64_t y) {
  return {(x - y % 2) / 2 + 1, y + 1};
}

// The x of the first column at height y of the rows: 0 on the odd rows (y even), 1 on the
// even rows, straight between them (the zigzag of the grid's west side; the east side is
// 2 (IM - 1) further east).
inline double first_column_at(double y) {
  const double t = y - 2.0 * std::floor(y / 2.0);
  return t <= 1.0 ? t : 2.0 - t;
}

// Between rotated positions and grid steps. Needs finite positive steps.
class Lattice {
 public:
  explicit Lattice(const RotatedGrid& g)
      : IM_(g.IM()),
        JM_(g.JM()),
        WBD_(g.mass_point(1, 1).tlm),
        SBD_(g.mass_point(1, 1).tph),
        DLMD_(g.DLMD()),
        DPHD_(g.DPHD()),
        turn_(360.0 / g.DLMD()),
        east_(g.mass_point(g.IM(), 2).tlm) {}

  // The rotated position with its longitude taken in the turn (tlm, tlm +- 360) nearest the
  // grid's own columns: the rows of a grid reaching +-180 go on past it.
  RotatedPoint in_turn(RotatedPoint r) const {
    RotatedPoint best = r;
    for (double shifted : {r.tlm - 360.0, r.tlm + 360.0}) {
      if (gap(shifted) < gap(best.tlm)) best.tlm = shifted;
    }
    return best;
  }

  // A rotated position in grid steps, in its own turn; of: in the turn nearest the grid.
  LatticePoint steps(RotatedPoint r) const {
    return {(r.tlm - WBD_) / DLMD_, (r.tph - SBD_) / DPHD_};
  }
  LatticePoint of(RotatedPoint r) const { return steps(in_turn(r)); }

  RotatedPoint rotated(LatticePoint p) const { return {WBD_ + p.x * DLMD_, SBD_ + p.y * DPHD_}; }

  // One turn of rotated longitude in grid steps.
  double turn() const { return turn_; }
  int64_t IM() const { return IM_; }
  int64_t JM() const { return JM_; }

 private:
  // How far rotated longitude tlm lies outside the grid's columns.
  double gap(double tlm) const { return tlm < WBD_ ? WBD_ - tlm : tlm > east_ ? tlm - east_ : 0.0; }

  int64_t IM_, JM_;
  double WBD_, SBD_, DLMD_, DPHD_;
  double turn_, east_;
};

}  // namespace tavik::geometry
