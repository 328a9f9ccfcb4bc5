// The area of a grid cell on the sphere: the diamond around a point whose corners lie DPHD
// south and north of it and DLMD east and west of it in rotated coordinates, its sides the
// great-circle arcs between the corners (as the regridders take a cell's sides).
#pragma once

namespace tavik::geometry {

// The cell's solid angle, steradians, from the rotated latitude of its point (degrees) and the
// steps DLMD and DPHD (degrees, positive). A turn of the sphere keeps areas, so it depends on
// the rotated latitude alone: every cell of a row has the same area, mass and velocity cells
// alike.
double cell_solid_angle(double tph, double DLMD, double DPHD);

}  // namespace tavik::geometry
