// The outline of the domain: a ring around it in rotated coordinates (the outer edges of the
// outermost cells, or the grid's outer ring of mass points), and whichever ring it is given as
// polygons of a longitude-latitude map, cut at the antimeridian and closed over a pole the
// domain contains. The GeoJSON product and the map picture draw from here.
#pragma once

#include <string>
#include <vector>

#include "geometry/lattice.h"
#include "geometry/rotated_grid.h"
#include "products/product.h"

namespace tavik::products {

// Why the grid has no outline of the kind on the sphere, or "" when it has one: fewer than 2
// points per row or fewer than 2 rows (for the ring of points; the cells need 1 of each),
// parameters no product takes (parameter_problem), or a ring at or beyond the rotated poles or
// reaching around the sphere.
std::string outline_problem(const geometry::RotatedGrid& g, Outline which,
                            geometry::PointKind points = geometry::PointKind::mass);

// The ring's points (the mass points, or the velocity points) in rotated coordinates, each
// once: row 1 eastward from (1, 1), the last column northward, the last row westward, the first
// column southward back towards (1, 1). With positive steps it runs anticlockwise seen from
// outside the sphere: the domain lies on its left. Needs outline_problem(g, Outline::points,
// points) == "".
std::vector<geometry::RotatedPoint> point_ring(
    const geometry::RotatedGrid& g, geometry::PointKind points = geometry::PointKind::mass);

// The outer edges of the outermost cells, the diamonds around the points of the kind (the mass
// points' corners are the velocity points and the other way round), as the ring of their
// corners, each once, anticlockwise: the west and south corners of row 1 eastward from the
// west corner of (1, 1), the east corners of the last column northward, the north and west
// corners of the last row westward, the west corners of the first column southward. Every cell
// lies inside it; the corners are those of the products' cells, to the bit. Needs
// outline_problem(g, Outline::cells, points) == "".
std::vector<geometry::RotatedPoint> cell_ring(
    const geometry::RotatedGrid& g, geometry::PointKind points = geometry::PointKind::mass);

// The ring of the outline asked for: cell_ring or point_ring.
std::vector<geometry::RotatedPoint> outline_ring(
    const geometry::RotatedGrid& g, Outline which,
    geometry::PointKind points = geometry::PointKind::mass);

// Whether the domain contains the geographic North Pole (north) or South Pole (!north): the
// pole's rotated position lies inside the ring in the rotated longitude-latitude plane.
bool contains_pole(const geometry::RotatedGrid& g, const std::vector<geometry::RotatedPoint>& ring,
                   bool north);

struct Position {
  double lon;  // degrees, in [-180, 180]
  double lat;  // degrees, in [-90, 90]
};
using Ring = std::vector<Position>;

// A ring of rotated points (anticlockwise, as point_ring and cell_ring give them) as polygons
// of the longitude-latitude plane, each one closed ring (its last position repeats the first)
// running anticlockwise. A ring that crosses the antimeridian is cut there into pieces, each
// crossing interpolated along the rotated-coordinate edge it lies on; a piece that holds a pole
// is closed along the map's edge at latitude +-90.
std::vector<Ring> outline_polygons(const geometry::RotatedGrid& g,
                                   const std::vector<geometry::RotatedPoint>& ring);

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
