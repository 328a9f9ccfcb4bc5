// The longitude convention of the records: the transform's longitude, in degrees, brought into
// (-180, 180] in the sense of the grid centre's longitude.
#pragma once

namespace grid {

// Four strict tests, each one single-precision operation stored back: a NaN fails every test
// and is written unchanged; a zero result is always +0.0 (subtraction from 0.0, not negation).
inline float normalise_longitude(float GLON) {
  if (GLON < 0.0f) GLON = GLON + 360.0f;
  if (GLON > 360.0f) GLON = GLON - 360.0f;
  if (GLON < 180.0f) GLON = 0.0f - GLON;
  if (GLON > 180.0f) GLON = 360.0f - GLON;
  return GLON;
}

}  // namespace grid
