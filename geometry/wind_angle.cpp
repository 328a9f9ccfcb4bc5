// The angle from geographic east to the grid's x axis, from the rotated position of a point,
// in closed form.
#include "geometry/wind_angle.h"

#include <cmath>

namespace tavik::geometry {

namespace {

// Radians to degrees in (-180, 180], without a negative zero.
double degrees_of(double radians) {
  const double d = normalise_degrees(radians / kDegree);
  return d == 0.0 ? 0.0 : d;
}

}  // namespace

WindAngles::WindAngles(const RotatedGrid& g) : grid_(g) {}

double WindAngles::alpha(double s_lm, double c_lm, double s_ph, double c_ph) const {
  // Geographic north lies at rotated latitude 90 - theta on rotated longitude 0, the unit
  // vector (sin theta, 0, cos theta) of the rotated frame; its components along the rotated
  // east (-sin lambda, cos lambda, 0) and the rotated north (-sin phi cos lambda,
  // -sin phi sin lambda, cos phi) are a and b. Geographic east is north turned a right angle
  // clockwise, so the x axis (rotated east) lies atan2(a, b) anticlockwise from it. a^2 + b^2
  // is the squared cosine of the geographic latitude: neither loses accuracy short of a pole.
  const double a = -grid_.sin_tph0() * s_lm;
  const double b = grid_.cos_tph0() * c_ph - grid_.sin_tph0() * s_ph * c_lm;
  if (a == 0.0 && b == 0.0) return alpha_at_pole(s_lm, c_lm, s_ph, c_ph);
  return degrees_of(std::atan2(a, b));
}

double WindAngles::alpha(RotatedPoint r) const {
  const RotatedSines s = sines_of(r);
  return alpha(s.sin_tlm, s.cos_tlm, s.sin_tph, s.cos_tph);
}

double WindAngles::alpha_at_pole(double s_lm, double c_lm, double s_ph, double c_ph) const {
  // In the geographic frame whose x axis lies on the centre's meridian, the rotated east is
  // (-sin lambda cos theta, cos lambda, -sin lambda sin theta); at the pole (sign z) east along
  // the meridian of longitude mu (from the centre's) is (-sin mu, cos mu, 0) and north
  // -z (cos mu, sin mu, 0).
  const GeoPoint p = grid_.geographic(s_lm, c_lm, s_ph, c_ph);
  double s_mu, c_mu;
  sincos_degrees(p.lon - grid_.TLM0D(), s_mu, c_mu);
  const double z = p.lat > 0.0 ? 1.0 : -1.0;
  const double east = s_lm * grid_.cos_tph0() * s_mu + c_lm * c_mu;
  const double north = z * (s_lm * grid_.cos_tph0() * c_mu - c_lm * s_mu);
  return degrees_of(std::atan2(north, east));
}

}  // namespace tavik::geometry
