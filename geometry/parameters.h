// The grid parameters: the six numbers of the group parmconf that describe the grid.
#pragma once

#include <cstdint>

namespace tavik::geometry {

// The group parmconf: all zero before the read, read-only after it.
struct GridParameters {
  int32_t IM = 0;      // mass points per row
  int32_t JM = 0;      // rows
  float DLMD = 0.0f;   // rotated-longitude step, degrees
  float DPHD = 0.0f;   // rotated-latitude step, degrees
  float TLM0D = 0.0f;  // geographic longitude of the centre, degrees
  float TPH0D = 0.0f;  // geographic latitude of the centre, degrees
};

}  // namespace tavik::geometry
