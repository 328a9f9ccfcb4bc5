// Which grids the products describe: the one check of the parameters that tavik-grid runs
// (app/grid_read.cpp) before any product is opened, so that no product is written over a broken
// grid (points that are not numbers, cells that overlap or turn clockwise, a pole beyond 90
// degrees).
#pragma once

#include <string>

#include "geometry/rotated_grid.h"

namespace tavik::products {

// Why the products cannot describe the grid, naming the parameters at fault, or "" when they
// can: IM or JM below 1; a parameter that is not a finite number; a step that is not
// positive; |TPH0D| above 90; rows that reach a rotated pole, or cells that reach past one;
// rows that span 360 degrees of rotated longitude or more, or cells of a row that span more
// than 360 and so overlap. A grid of one row or one column passes: the points and their cells
// are sound; the outline's own need of 2 x 2 is outline_problem's.
std::string parameter_problem(const geometry::RotatedGrid& g);

}  // namespace tavik::products
