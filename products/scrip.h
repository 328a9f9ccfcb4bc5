// The grid as a SCRIP grid file, the form ESMF, NCO and CDO read for conservative remapping:
// every cell (of the mass points, or of the velocity points) with its centre, its four corners
// anticlockwise, its mask and its area on the unit sphere, in one list of grid_size cells.
#pragma once

#include <string>

#include "products/product.h"

namespace tavik::products {

bool write_scrip(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
