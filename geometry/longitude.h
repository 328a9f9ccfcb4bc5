// The longitude convention of the records: the transform's longitude, in degrees, brought into
// (-180, 180] in the sense of the grid centre's longitude.
#pragma once

namespace tavik::geometry {

// 180/pi rounded to single precision (bits 0x42652EE1).
inline constexpr float RTD = 57.29578f;

// Four strict tests, each one single-precision operation stored back: a NaN fails every test
// and is written unchanged; a zero result is always +0.0 (subtraction from 0.0, not negation).
inline float normalise_longitude(float GLON) {
  if (GLON < 0.0f) GLON = GLON + 360.0f;
  if (GLON > 360.0f) GLON = GLON - 360.0f;
  if (GLON < 180.0f) GLON = 0.0f - GLON;
  if (GLON > 180.0f) GLON = 360.0f - GLON;
  return GLON;
}

// A point of the transform's fields as its record shows it: both values in degrees, each one
// product stored back, then the longitude convention.
inline void record_degrees(float& GLAT, float& GLON) {
  GLAT = GLAT * RTD;
  GLON = GLON * RTD;
  GLON = normalise_longitude(GLON);
}

}  // namespace tavik::geometry
