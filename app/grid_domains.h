// tavik-grid with several -n files: every domain, named by its file, on each product that
// shows them all (the outline as GeoJSON, the map picture).
#pragma once

#include "app/grid_request.h"

namespace tavik::app {

// Reads and checks every configuration file, then writes each product the request names; the
// process's exit status: 0 all written, 1 a grid no product describes or a product not written.
int domains_main(const GridRequest& request);

}  // namespace tavik::app
