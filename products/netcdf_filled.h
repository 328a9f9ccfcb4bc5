// The grid as the regular rotated lattice that holds both its mass and its velocity points: JM
// rows DPHD apart and 2 IM columns DLMD apart from the rotated (WBD, SBD), the mass points of odd
// rows in the even columns (from 0) and those of even rows in the odd ones. A CF-1.9 NetCDF-4
// file with 1-D rlon and rlat, 2-D lat and lon, the rotated pole, and point_kind telling mass
// from velocity points (CF flags).
#pragma once

#include <string>

#include "products/product.h"

namespace tavik::products {

bool write_filled_netcdf(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
