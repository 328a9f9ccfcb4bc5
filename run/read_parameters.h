// The statements that read the grid parameters from the configuration file.
#pragma once

#include "geometry/parameters.h"

namespace tavik::run {

using geometry::GridParameters;

// The run's first three statements: connect unit 1 to the configuration file (line 102),
// rewind it (103) and read the group parmconf into p (104). A member the file does not set
// keeps the value it had. A failure ends the run with its report.
void read_parameters(GridParameters& p, const char* file = "NAMELIST_CONF");

}  // namespace tavik::run
