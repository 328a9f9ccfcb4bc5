// tavik-grid --design: from an area and a spacing, the NAMELIST_CONF of the grid that covers the
// area with the fewest points. It reads no configuration file.
#pragma once

#include "app/design_request.h"

namespace tavik::app {

// Designs the grid and writes its namelist; the process's exit status: 0 written (warnings, if
// any, on standard error), 1 no grid holds the area, the area's file cannot be read, or the
// namelist cannot be written.
int design_main(const DesignRequest& design);

}  // namespace tavik::app
