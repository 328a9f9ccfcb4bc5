// The rotated E grid in double precision: where each mass point lies in rotated coordinates,
// and the rotated-pole transform of a rotated point to geographic coordinates. The geometry is
// that of the single-precision transform (geometry/transform.h); the arithmetic is not: positions
// are formed from the indices, not as running sums, and the longitude comes from a two-argument
// arc tangent, so that no point loses its longitude near the centre meridian or the poles.
#pragma once

#include <cstdint>

#include "geometry/parameters.h"

namespace tavik::geometry {

// One degree in radians, in double precision.
inline constexpr double kDegree = 3.14159265358979323846 / 180.0;

struct RotatedPoint {
  double tlm;  // rotated longitude, degrees
  double tph;  // rotated latitude, degrees
};

struct GeoPoint {
  double lat;  // geographic latitude, degrees, in [-90, 90]
  double lon;  // geographic longitude, degrees, in (-180, 180]
};

class RotatedGrid {
 public:
  // The parameters' single-precision values, widened exactly; TLM0D brought exactly into
  // (-180, 180] when finite, so that no longitude loses digits to a centre given many turns
  // away.
  explicit RotatedGrid(const GridParameters& p);

  // Mass point (I, J), 1-based: row J at rotated latitude SBD + (J - 1) DPHD with
  // SBD = -((JM - 1) / 2) DPHD; odd rows start at WBD = -(IM - 1) DLMD, even rows one DLMD
  // further east; points 2 DLMD apart within a row.
  RotatedPoint mass_point(int64_t I, int64_t J) const;

  // The geographic point of a rotated one: the rotated origin is (TLM0D, TPH0D), rotated
  // longitude grows eastward through it.
  GeoPoint geographic(RotatedPoint r) const;

  // The same from the sines and cosines of the rotated longitude and latitude, for callers
  // that share them between the points of a row or a column.
  GeoPoint geographic(double sin_tlm, double cos_tlm, double sin_tph, double cos_tph) const;

  // The rotated point of a geographic one (degrees): the inverse of geographic, with the
  // rotated longitude in [-180, 180] and the rotated latitude in [-90, 90].
  RotatedPoint rotated(double lat, double lon) const;

  GeoPoint mass_point_geographic(int64_t I, int64_t J) const {
    return geographic(mass_point(I, J));
  }

  int32_t IM() const { return IM_; }
  int32_t JM() const { return JM_; }
  double DLMD() const { return DLMD_; }
  double DPHD() const { return DPHD_; }
  double TLM0D() const { return TLM0D_; }
  double TPH0D() const { return TPH0D_; }
  // The sine and cosine of TPH0D (sincos_degrees), shared by the turns of every point.
  double sin_tph0() const { return sin_tph0_; }
  double cos_tph0() const { return cos_tph0_; }

 private:
  int32_t IM_, JM_;
  double DLMD_, DPHD_, TLM0D_, TPH0D_;
  double WBD_, SBD_;
  double sin_tph0_, cos_tph0_;
};

// Sine and cosine of an angle in degrees, reduced exactly to [-180, 180] first, so that
// multiples of 90 degrees give exact zeros and ones.
void sincos_degrees(double degrees, double& s, double& c);

// A longitude brought into (-180, 180].
double normalise_degrees(double lon);

// The sines and cosines of a rotated point's longitude and latitude (sincos_degrees).
struct RotatedSines {
  double sin_tlm, cos_tlm, sin_tph, cos_tph;
};
RotatedSines sines_of(RotatedPoint r);

}  // namespace tavik::geometry
