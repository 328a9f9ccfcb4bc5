// The grid as comma-separated text: a header line "i,j,lat,lon", then one line per mass point,
// row by row, each number the shortest text that reads back as the same double.
#pragma once

#include <string>

#include "products/product.h"

namespace tavik::products {

bool write_csv(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
