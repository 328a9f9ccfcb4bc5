// The area a designed grid covers, as the geographic points whose cover covers it: a box of
// longitudes and latitudes, the rings of a GeoJSON Polygon or MultiPolygon, or the points of a
// CSV file. The edges of a box and of a polygon are straight on a longitude-latitude map (as
// GeoJSON has them) and are walked in short pieces.
#pragma once

#include <string>
#include <vector>

#include "geometry/rotated_grid.h"

namespace tavik::products {

// West, south, east and north edges, degrees; west > east goes east across the antimeridian.
struct GeoBox {
  double west, south, east, north;
};

// Whether text is one finite number as a whole, blanks around it allowed (then in value).
bool finite_number(const std::string& text, double& value);

// Whether text is four numbers "W,S,E,N" (then in box).
bool box_numbers(const std::string& text, GeoBox& box);

// What makes four numbers no box ("" for a box): each within its range, the south below the
// north, the west not the east.
std::string box_problem(const GeoBox& box);

// The box's boundary, every piece degrees at most.
std::vector<geometry::GeoPoint> box_points(const GeoBox& box, double piece);

// The points of a cover file, edges every piece degrees at most: GeoJSON when its first
// character other than a blank is '{' (a Polygon or MultiPolygon geometry, a Feature, a
// FeatureCollection or a GeometryCollection of them), else CSV whose header names a lat (or
// latitude) and a lon (or longitude) column. On failure returns false with the reason in error.
bool read_cover(const std::string& path, double piece, std::vector<geometry::GeoPoint>& points,
                std::string& error);

}  // namespace tavik::products
