// The configuration file of a tavik-grid run read exactly as tavik reads it, and the one check
// that the products can describe its grid; both modes that read a grid (the products of one
// grid, several domains) begin here.
#pragma once

#include <string>

#include "geometry/parameters.h"
#include "products/product.h"

namespace tavik::app {

// The parameters of one configuration file: its failures, storage included, are the text
// layer's reports with status 127.
geometry::GridParameters read_grid(const std::string& namelist);

// Whether the products can describe the grid; if not, the report says why (after `shown`, the
// name of its file among several).
bool grid_is_sound(const products::Grid& grid, const std::string& shown = "");

}  // namespace tavik::app
