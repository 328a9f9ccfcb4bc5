// Stations on the grid as comma-separated text: each station's row as written, then whether
// it lies inside the domain's outline, its nearest mass point and the distance to it, its
// rotated coordinates, and the four corners of the cell that holds it with their weights.
#pragma once

#include <string>

#include "products/product.h"

namespace tavik::products {

// The header's names of the columns each station gains, after its own.
inline constexpr const char* kLocateColumns =
    "inside,i,j,distance_km,rlon,rlat,i1,j1,w1,i2,j2,w2,i3,j3,w3,i4,j4,w4";

// Locates the stations of settings.stations (or settings.points) and writes them to target.
// The stations are read and checked whole before anything is written: a station in error is
// reported with its line and column, and no output is made.
bool write_locate(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
