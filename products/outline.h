// The outline of the domain: the mass points of the grid's outer ring, in order around it, and
// the same ring as polygons of a longitude-latitude map, cut at the antimeridian and closed
// over a pole the domain contains. The GeoJSON product and the map picture draw from here.
#pragma once

#include <string>
#include <vector>

#include "geometry/rotated_grid.h"

namespace tavik::products {

// Why the grid has no outline on the sphere, or "" when it has one: fewer than 2 points per
// row or fewer than 2 rows, or one of the problems of sphere_problem.
std::string outline_problem(const geometry::RotatedGrid& g);

// Why the grid's points cannot be placed on the sphere as one domain, or "" when they can: a
// step that is not finite and positive, a centre that is not finite, rows at or beyond the
// rotated poles, or rows that reach around the sphere. The text names what needs them
// (purpose: "an outline").
std::string sphere_problem(const geometry::RotatedGrid& g, const char* purpose);

// The ring's mass points in rotated coordinates, each once: row 1 eastward from (1, 1), the
// last column northward, the last row westward, the first column southward back towards
// (1, 1). With positive steps it runs anticlockwise seen from outside the sphere: the domain
// lies on its left. Needs outline_problem(g) == "".
std::vector<geometry::RotatedPoint> outline_ring(const geometry::RotatedGrid& g);

// Whether the domain contains the geographic North Pole (north) or South Pole (!north): the
// pole's rotated position lies inside the ring in the rotated longitude-latitude plane.
bool contains_pole(const geometry::RotatedGrid& g, const std::vector<geometry::RotatedPoint>& ring,
                   bool north);

struct Position {
  double lon;  // degrees, in [-180, 180]
  double lat;  // degrees, in [-90, 90]
};
using Ring = std::vector<Position>;

// The outline as polygons of the longitude-latitude plane, each one closed ring (its last
// position repeats the first) running anticlockwise. A ring that crosses the antimeridian is
// cut there into pieces, each crossing interpolated along the rotated-coordinate edge it lies
// on; a piece that holds a pole is closed along the map's edge at latitude +-90. Needs
// outline_problem(g) == "".
std::vector<Ring> outline_polygons(const geometry::RotatedGrid& g);

// A straight line of the longitude-latitude plane.
struct Chord {
  Position from, to;
};

// The lines the polygons of outline_polygons have along the ring's edge from mass point a to
// the next one b (in the ring's order): the one line between them, or, for an edge that
// crosses the antimeridian, the line from a to the crossing and the line from the crossing,
// on the map's other edge, to b. Returns how many (1 or 2).
int edge_chords(const geometry::RotatedGrid& g, geometry::RotatedPoint a, geometry::RotatedPoint b,
                Chord chords[2]);

}  // namespace tavik::products
