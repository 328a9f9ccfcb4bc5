// The grid as a CDO grid description: a curvilinear grid of IM x JM points with the four
// corners of every cell, which cdo takes as a target grid (remapping, setgrid).
#pragma once

#include <string>

#include "products/product.h"

namespace tavik::products {

bool write_griddes(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
