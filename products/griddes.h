// The grid as a CDO grid description: a curvilinear grid of IM x JM points with the four
// corners of every cell, followed by the rotated pole as CDO's projection block, which cdo
// takes as a target grid (remapping, setgrid) and hands on to the fields it writes.
#pragma once

#include <string>

#include "products/product.h"

namespace tavik::products {

bool write_griddes(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
