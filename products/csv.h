// The grid as comma-separated text: a header line "i,j,lat,lon" (with ",alpha" and
// ",cell_area" when asked for), then one line per mass point (or velocity point), row by row,
// each number the shortest text that reads back as the same double.
#pragma once

#include <string>

#include "products/product.h"

namespace tavik::products {

bool write_csv(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
