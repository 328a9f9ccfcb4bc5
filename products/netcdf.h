// The grid as a CF NetCDF-4 file: lat and lon of every mass point (or velocity point) with
// their cell corners, the rotated pole as a CF grid mapping, the indices I and J as data
// variables, and when asked for the angle alpha and the cells' areas.
#pragma once

#include <string>

#include "products/product.h"

namespace tavik::products {

bool write_netcdf(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
