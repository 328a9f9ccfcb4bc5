// tavik-grid on one grid: the configuration file read and its grid checked, then each product
// the request names written by its writer, in the table's order.
#pragma once

#include "app/grid_request.h"

namespace tavik::app {

// Writes the request's products of the one configuration file; the process's exit status: 0
// every product written, 1 a grid no product describes or a product not written (then the
// process ends here, without the exit handlers).
int products_main(const GridRequest& request);

}  // namespace tavik::app
