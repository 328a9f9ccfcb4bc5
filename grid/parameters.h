// The grid parameters and the statements that read them from the configuration file.
#pragma once

#include <cstdint>

namespace grid {

// The group parmconf: all zero before the read, read-only after it.
struct GridParameters {
  int32_t IM = 0;      // mass points per row
  int32_t JM = 0;      // rows
  float DLMD = 0.0f;   // rotated-longitude step, degrees
  float DPHD = 0.0f;   // rotated-latitude step, degrees
  float TLM0D = 0.0f;  // geographic longitude of the centre, degrees
  float TPH0D = 0.0f;  // geographic latitude of the centre, degrees
};

// The run's first three statements: connect unit 1 to the configuration file (line 102),
// rewind it (103) and read the group parmconf into p (104). A member the file does not set
// keeps the value it had. A failure ends the run with its report.
void read_parameters(GridParameters& p, const char* file = "NAMELIST_CONF");

}  // namespace grid
