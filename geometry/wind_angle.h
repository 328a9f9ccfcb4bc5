// The angle between geographic east and the grid's x axis at a point: what turns winds given
// along the grid's rows and columns into winds toward geographic east and north.
#pragma once

#include "geometry/rotated_grid.h"

namespace tavik::geometry {

// alpha, CF's angle_of_rotation_from_east_to_x: degrees anticlockwise from geographic east to
// the grid's x axis (the direction of growing rotated longitude, along a row), in (-180, 180].
// With theta = TPH0D and the point at rotated (lambda, phi),
//   alpha = atan2(-sin(theta) sin(lambda), cos(theta) cos(phi) - sin(theta) sin(phi) cos(lambda)):
// the two arguments are the components of geographic north along the rotated east and the
// rotated north at the point. A wind (u, v) along the grid's x and y axes is, toward geographic
// east and north, (u cos(alpha) - v sin(alpha), u sin(alpha) + v cos(alpha)).
class WindAngles {
 public:
  explicit WindAngles(const RotatedGrid& g);

  // From the sines and cosines of the point's rotated longitude and latitude.
  double alpha(double sin_tlm, double cos_tlm, double sin_tph, double cos_tph) const;
  double alpha(RotatedPoint r) const;

 private:
  // At a geographic pole both components are zero and east has no direction of its own: there
  // alpha is taken from the east of the meridian of the point's own longitude.
  double alpha_at_pole(double sin_tlm, double cos_tlm, double sin_tph, double cos_tph) const;

  const RotatedGrid& grid_;
};

}  // namespace tavik::geometry
