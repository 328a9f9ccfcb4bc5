// The rotated E grid in double precision: the mass points' rotated positions from their
// indices, and the rotated-pole turn between rotated and geographic coordinates both ways.
#include "geometry/rotated_grid.h"

#include <cmath>

namespace tavik::geometry {

void sincos_degrees(double degrees, double& s, double& c) {
  // remainder is exact: r lies in [-180, 180] and differs from degrees by a multiple of 360
  // (an angle already in that range is its own remainder).
  double r = degrees >= -180.0 && degrees <= 180.0 ? degrees : std::remainder(degrees, 360.0);
  // Fold into [-90, 90] with the sign of the cosine kept apart; the exact quadrants give
  // exact values.
  double sign_c = 1.0;
  if (r > 90.0) {
    r = 180.0 - r;
    sign_c = -1.0;
  } else if (r < -90.0) {
    r = -180.0 - r;
    sign_c = -1.0;
  }
  if (r == 90.0 || r == -90.0) {
    s = r > 0 ? 1.0 : -1.0;
    c = 0.0;
    return;
  }
  s = std::sin(r * kDegree);
  c = sign_c * std::cos(r * kDegree);
}

double normalise_degrees(double lon) {
  // Within a turn of the range one exact addition or subtraction of 360 does it (between 180
  // and 720 in magnitude the difference with 360 is exact); the exact remainder otherwise.
  if (lon > -180.0 && lon <= 180.0) return lon;
  double r;
  if (lon > 180.0 && lon <= 540.0) {
    r = lon - 360.0;
  } else if (lon <= -180.0 && lon > -540.0) {
    r = lon + 360.0;
  } else {
    r = std::remainder(lon, 360.0);  // [-180, 180]
  }
  if (r <= -180.0) r += 360.0;
  return r;
}

RotatedGrid::RotatedGrid(const GridParameters& p)
    : IM_(p.IM),
      JM_(p.JM),
      DLMD_(p.DLMD),
      DPHD_(p.DPHD),
      TLM0D_(std::isfinite(p.TLM0D) ? normalise_degrees(p.TLM0D) : p.TLM0D),
      TPH0D_(p.TPH0D),
      WBD_(-(static_cast<double>(p.IM) - 1.0) * static_cast<double>(p.DLMD)),
      SBD_(-((static_cast<double>(p.JM) - 1.0) * 0.5) * static_cast<double>(p.DPHD)) {
  sincos_degrees(TPH0D_, sin_tph0_, cos_tph0_);
}

RotatedPoint RotatedGrid::mass_point(int64_t I, int64_t J) const {
  const double column = 2.0 * static_cast<double>(I - 1) + static_cast<double>((J + 1) % 2);
  return {WBD_ + column * DLMD_, SBD_ + static_cast<double>(J - 1) * DPHD_};
}

RotatedSines sines_of(RotatedPoint r) {
  RotatedSines s;
  sincos_degrees(r.tlm, s.sin_tlm, s.cos_tlm);
  sincos_degrees(r.tph, s.sin_tph, s.cos_tph);
  return s;
}

GeoPoint RotatedGrid::geographic(RotatedPoint r) const {
  const RotatedSines s = sines_of(r);
  return geographic(s.sin_tlm, s.cos_tlm, s.sin_tph, s.cos_tph);
}

GeoPoint RotatedGrid::geographic(double s_lm, double c_lm, double s_ph, double c_ph) const {
  // The rotated frame's x axis points at the centre; turning it up by TPH0D about the y axis
  // gives the geographic frame.
  const double x = c_ph * c_lm;
  const double y = c_ph * s_lm;
  const double z = s_ph;
  const double X = x * cos_tph0_ - z * sin_tph0_;
  const double Z = x * sin_tph0_ + z * cos_tph0_;
  // The components of a unit vector: the square root cannot overflow or lose range, and the
  // two-argument arc tangents keep full accuracy at the poles and on the centre meridian.
  const double lat = std::atan2(Z, std::sqrt(X * X + y * y)) / kDegree;
  const double lon = normalise_degrees(TLM0D_ + std::atan2(y, X) / kDegree);
  return {lat, lon};
}

RotatedPoint RotatedGrid::rotated(double lat, double lon) const {
  // The inverse turn: down by TPH0D about the y axis, from the frame whose x axis points at the
  // centre's meridian on the equator.
  double s_ph, c_ph, s_lm, c_lm;
  sincos_degrees(lat, s_ph, c_ph);
  sincos_degrees(lon - TLM0D_, s_lm, c_lm);
  const double X = c_ph * c_lm, Y = c_ph * s_lm, Z = s_ph;
  const double x = X * cos_tph0_ + Z * sin_tph0_;
  const double z = Z * cos_tph0_ - X * sin_tph0_;
  return {std::atan2(Y, x) / kDegree, std::atan2(z, std::hypot(x, Y)) / kDegree};
}

}  // namespace tavik::geometry
