// Setting up a domain: from the geographic points an area must cover and the grid's steps, the
// centre that puts the area in the middle of the rotated frame and the least IM and JM whose
// mass points enclose it; and the spacing of a grid's mass points on the sphere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/parameters.h"
#include "geometry/rotated_grid.h"

namespace tavik::geometry {

// The radius of the grid's sphere, metres: the sphere the products name and the spacing is
// measured on.
inline constexpr double kSphereRadius = 6371229.0;

// The angle between two geographic points, degrees, accurate at every distance.
double angle_between(GeoPoint a, GeoPoint b);

// The extent of points in a rotated frame, degrees.
struct RotatedBox {
  double west, east, south, north;
};
RotatedBox rotated_box(const RotatedGrid& frame, const std::vector<GeoPoint>& points);

// The centre, as the single-precision values a namelist holds, that puts the points in the
// middle of its rotated frame: their rotated latitudes reach as far north as south, their rotated
// longitudes as far east as west of middle_tlm (a grid's rows span a rectangle whose middle is
// half a step east of the centre). False when the points surround the sphere (their mean
// direction is none).
bool centre_of(const std::vector<GeoPoint>& points, double middle_tlm, float& TLM0D, float& TPH0D);

// A grid designed to cover points.
struct Design {
  GridParameters p;   // meaningful when error is empty
  std::string error;  // why no grid holds the points
};

// The grid of steps DLMD and DPHD centred by centre_of whose mass points enclose every point,
// with margin more points at both ends of every row and margin more rows in the south and the
// north. A point counts as covered when, in the rotated frame, it lies within the rectangle that
// every row spans, [-(IM - 2) DLMD, (IM - 1) DLMD] x [SBD, -SBD], by at least kCoverSlack of a
// step: the outline of mass points encloses that rectangle, also with its edges drawn straight
// on a longitude-latitude map (as GeoJSON readers take them). IM and JM are at least 2, so that
// the domain has an outline.
Design design_grid(const std::vector<GeoPoint>& points, float DLMD, float DPHD, int64_t margin);

// How far inside the rectangle of the rows a covered point lies at least, in steps.
inline constexpr double kCoverSlack = 1e-3;

// The step, degrees, for DLMD = DPHD = d such that a mass point's nearest neighbours at the
// centre (d east and d north of it) lie km away on the sphere; 0 when no step gives that.
double step_for_spacing(double km);

// Distances between neighbouring mass points, km on the sphere, on the row at rotated latitude
// tph: to the nearest neighbour (DLMD east, DPHD north), along the row (2 DLMD) and along the
// column set (2 DPHD).
struct Spacing {
  double nearest, along_row, along_column;
};
Spacing spacing_at(double DLMD, double DPHD, double tph);

}  // namespace tavik::geometry
