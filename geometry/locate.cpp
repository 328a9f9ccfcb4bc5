// A station on the grid: the nearest mass point found from a handful of candidates that the
// rotated position names, and the cell that holds it with its bilinear weights.
#include "geometry/locate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavik::geometry {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The great-circle angle between a point at latitude 1 and one at latitude 2, as its sine (from
// the cross product of the two, accurate for small angles) and cosine, from the sines and
// cosines of the latitudes and of their longitude difference.
struct Angle {
  double s, c;
};
Angle angle_between(double s1, double c1, double s2, double c2, double sd, double cd) {
  const double a = c2 * sd;
  const double b = c1 * s2 - s1 * c2 * cd;
  return {std::sqrt(a * a + b * b), s1 * s2 + c1 * c2 * cd};
}

// Whether angle x is smaller than angle y, both in [0, 180] degrees: the sine of y - x is
// positive.
bool smaller(Angle x, Angle y) {
  return y.s * x.c - y.c * x.s > 0.0;
}

// The cell whose centre is the velocity point (C, R) (C + R odd), with the weights of its
// corners at (x, y); the number of its corners, or 0 where no cell is (a corner west or east
// of the rows, or outside the rows). The diamond's weights are bilinear in its own axes
// a = (u + v + 1) / 2 (towards the north-east) and b = (v - u + 1) / 2 (towards the
// north-west), both linear in the rotated coordinates; a triangle's are barycentric, which is
// the diamond's with the missing corner replaced by the linear extrapolation of the others.
int cell_at(int64_t C, int64_t R, int64_t IM, int64_t JM, double x, double y, Stencil& s) {
  if (R < 0 || R > JM - 1) return 0;
  const int64_t parity = R % 2;
  if (C - 1 < parity || C + 1 > 2 * IM - 2 + parity) return 0;
  const bool south = R >= 1, north = R <= JM - 2;
  const double u = x - static_cast<double>(C), v = y - static_cast<double>(R);
  const MassPoint E = mass_point_at(C + 1, R), W = mass_point_at(C - 1, R);
  if (south && north) {
    const double a = (u + v + 1.0) / 2.0, b = (v - u + 1.0) / 2.0;
    s = {{mass_point_at(C, R - 1), E, mass_point_at(C, R + 1), W},
         {(1.0 - a) * (1.0 - b), a * (1.0 - b), a * b, (1.0 - a) * b}};
    return 4;
  }
  if (north) {
    const MassPoint N = mass_point_at(C, R + 1);
    s = {{W, E, N, W}, {(1.0 - u - v) / 2.0, (1.0 + u - v) / 2.0, v, 0.0}};
    return 3;
  }
  if (south) {
    const MassPoint S = mass_point_at(C, R - 1);
    s = {{S, E, W, S}, {-v, (1.0 + v + u) / 2.0, (1.0 + v - u) / 2.0, 0.0}};
    return 3;
  }
  return 0;
}

// Closer than this to a mass point (about 60 nanometres on the earth), a station is that
// mass point: its own coordinates, turned to rotated ones and back, come within 1e-15.
constexpr double kSamePoint = 1e-14;

}  // namespace

Locator::Locator(const RotatedGrid& g)
    : g_(g),
      lattice_(g),
      narrow_gap_(360.0 - (g.mass_point(g.IM(), 2).tlm - g.mass_point(1, 1).tlm) < 4.0 * g.DLMD()) {
}

int64_t Locator::nearest_column(double tlm, int64_t parity, double& difference) const {
  const int64_t IM = g_.IM();
  const double first = g_.mass_point(1, parity + 1).tlm;
  const double u = std::clamp((tlm - first) / (2.0 * g_.DLMD()), 0.0, static_cast<double>(IM - 1));
  int64_t best = std::llround(u) + 1;
  difference = std::remainder(tlm - g_.mass_point(best, parity + 1).tlm, 360.0);
  // Within a column's spacing of the nearest in the grid's own longitudes, no end is nearer
  // the other way round, unless the rows leave less than four steps of the turn between them.
  if (std::fabs(difference) <= g_.DLMD() && !narrow_gap_) return best;
  for (int64_t I : {int64_t{1}, IM}) {
    const double d = std::remainder(tlm - g_.mass_point(I, parity + 1).tlm, 360.0);
    if (std::fabs(d) < std::fabs(difference)) {
      difference = d;
      best = I;
    }
  }
  return best;
}

// Of the mass points of one row, the one with the nearest longitude is the nearest (the
// distance grows with the longitude difference), and that column is the same for every row
// of a parity. Along that column's meridian the distance grows with the latitude's distance,
// round the circle, from the meridian's point nearest the station: so the rows on either side
// of that point, or the first and last row when it lies beyond them, hold the nearest one.
// Two parities, two rows each: four candidates, exact whatever the grid's size and shape.
Nearest Locator::nearest(RotatedPoint r) const {
  double sp, cp;
  sincos_degrees(r.tph, sp, cp);
  const int64_t JM = g_.JM();
  Nearest best;
  Angle closest{0.0, -1.0};  // 180 degrees
  for (int64_t parity = 0; parity < 2 && parity < JM; ++parity) {
    double difference;
    const int64_t I = nearest_column(r.tlm, parity, difference);
    double sd, cd;
    sincos_degrees(difference, sd, cd);
    const double star = std::atan2(sp, cp * cd) / kDegree;
    const int64_t rows = (JM - 1 - parity) / 2 + 1;  // J = parity + 1 + 2 k, k < rows
    const double first = g_.mass_point(1, parity + 1).tph;
    const double last = g_.mass_point(1, parity + 1 + 2 * (rows - 1)).tph;
    int64_t k[2] = {0, rows - 1};
    if (star >= first && star <= last) {
      const double at = std::floor((star - first) / (2.0 * g_.DPHD()));
      k[0] = static_cast<int64_t>(std::clamp(at, 0.0, static_cast<double>(rows - 1)));
      k[1] = std::min(k[0] + 1, rows - 1);
    }
    for (int64_t kk : k) {
      const int64_t J = parity + 1 + 2 * kk;
      double sr, cr;
      sincos_degrees(g_.mass_point(I, J).tph, sr, cr);
      const Angle angle = angle_between(sp, cp, sr, cr, sd, cd);
      if (best.point.I == 0 || smaller(angle, closest)) {
        best.point = {I, J};
        closest = angle;
      }
    }
  }
  best.angle = std::atan2(closest.s, closest.c);
  return best;
}

// A point outside the cells is first brought onto them: its y into the rows, then its x
// between the first and the last column. The cell is found by where the point lies against
// the diagonal lines x - y = 2 P and x + y = 2 Q through the mass points; on a line, or at the
// edge of the cells, one of the cells around that one holds it: of those that exist, the one
// whose smallest weight is largest.
Stencil Locator::stencil(LatticePoint p, const Nearest& nearest) const {
  const int64_t IM = g_.IM(), JM = g_.JM();
  const double y = std::clamp(p.y, 0.0, static_cast<double>(JM - 1));
  const double z = first_column_at(y);
  const double x = std::clamp(p.x, z, 2.0 * static_cast<double>(IM - 1) + z);
  const auto P = static_cast<int64_t>(std::floor((x - y) / 2.0));
  const auto Q = static_cast<int64_t>(std::floor((x + y) / 2.0));
  const int64_t C = P + Q + 1, R = Q - P;
  static constexpr int64_t kAround[9][2] = {{0, 0}, {1, 1},  {1, -1}, {-1, 1}, {-1, -1},
                                            {2, 0}, {-2, 0}, {0, 2},  {0, -2}};
  Stencil best;
  double best_score = -kInfinity;
  for (const auto& d : kAround) {
    Stencil s;
    const int corners = cell_at(C + d[0], R + d[1], IM, JM, x, y, s);
    if (corners == 0) continue;
    const double score = *std::min_element(s.weight, s.weight + corners);
    if (score > best_score) {
      best = s;
      best_score = score;
    }
  }
  // A point on a cell's edge may come out a rounding error beyond it: no weight below 0.
  if (std::any_of(best.weight, best.weight + 4, [](double w) { return w < 0.0; })) {
    double sum = 0.0;
    for (double& w : best.weight) sum += (w = std::max(w, 0.0));
    for (double& w : best.weight) w /= sum;
  }
  if (nearest.angle < kSamePoint) {
    for (int k = 0; k < 4; ++k) {
      if (best.corner[k].I != nearest.point.I || best.corner[k].J != nearest.point.J) continue;
      std::fill_n(best.weight, 4, 0.0);
      best.weight[k] = 1.0;
      break;
    }
  }
  return best;
}

}  // namespace tavik::geometry
