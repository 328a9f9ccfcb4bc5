// The command line of --locate: the stations' file (the product's value), the points of
// --point, the target of --locate-output, and what cannot go with them.
#pragma once

#include "app/grid_request.h"
#include "app/options.h"

namespace tavik::app {

// --locate-output or --point into the request (a --point that is no "LAT,LON" is a usage
// error).
void take_locate_setting(const Given& g, GridRequest& request);

// After the whole command line: --point asks for the product too; the stations come from
// --locate's FILE or the points, the output goes to --locate-output or standard output. Usage
// errors: --point with --locate, --locate-output without either, --values=legacy with them.
void settle_locate(GridRequest& request);

}  // namespace tavik::app
