// The outline of the domain as GeoJSON (RFC 7946): one Feature whose geometry is the ring the
// outline follows (the outer edges of the cells, or the outer ring of points; of the mass
// points or of the velocity points), a Polygon, or a MultiPolygon when the ring is cut at the
// antimeridian, and whose properties are the six grid parameters under their namelist names
// and which ring it is.
#pragma once

#include <string>
#include <vector>

#include "products/product.h"

namespace tavik::products {

// The whole document, ending in a newline. Needs outline_problem(grid.rotated, which, points)
// == "".
std::string geojson_text(const Grid& grid, Outline which,
                         geometry::PointKind points = geometry::PointKind::mass);

// Writes the document to target ("-": standard output).
bool write_geojson(const Grid& grid, const Settings& settings, const std::string& target);

// The FeatureCollection of several domains, one Feature each in their order, whose properties
// start with "name", the domain's name.
bool write_geojson_domains(const std::vector<Domain>& domains, const Settings& settings,
                           const std::string& target);

}  // namespace tavik::products
