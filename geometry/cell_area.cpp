// The solid angle of a diamond cell in closed form.
#include "geometry/cell_area.h"

#include <cmath>

#include "geometry/rotated_grid.h"

namespace tavik::geometry {

double cell_solid_angle(double tph, double DLMD, double DPHD) {
  // The meridian through the point halves the cell into the triangles (S, E, N) and (N, W, S)
  // of equal area. For the triangle of unit vectors a, b, c, tan(E / 2) = a . (b x c) /
  // (1 + a . b + b . c + c . a) (Van Oosterom and Strackee). With S and N at latitudes
  // phi -+ dphi on the point's meridian and E at phi, dlam east of it, that is
  //   tan(E / 2) = cos(phi) sin(dlam) sin(dphi) / (1 + cos(dphi) - 2 cos^2(phi) sin^2(dlam/2)):
  // products of sines and cosines only, no difference of nearly equal terms, so small cells
  // keep full relative accuracy.
  double s_ph, c_ph, s_dlam, c_dlam, s_half, c_half, s_dphi, c_dphi;
  sincos_degrees(tph, s_ph, c_ph);
  sincos_degrees(DLMD, s_dlam, c_dlam);
  sincos_degrees(0.5 * DLMD, s_half, c_half);
  sincos_degrees(DPHD, s_dphi, c_dphi);
  const double numerator = c_ph * s_dlam * s_dphi;
  const double denominator = 1.0 + c_dphi - 2.0 * c_ph * c_ph * s_half * s_half;
  return 4.0 * std::atan2(numerator, denominator);
}

}  // namespace tavik::geometry
