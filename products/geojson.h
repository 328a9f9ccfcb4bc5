// The outline of the domain as GeoJSON (RFC 7946): one Feature whose geometry is the outer
// ring of mass points, a Polygon, or a MultiPolygon when the ring is cut at the antimeridian,
// and whose properties are the six grid parameters under their namelist names.
#pragma once

#include <string>
#include <vector>

#include "products/product.h"

namespace tavik::products {

// The whole document, ending in a newline. Needs outline_problem(grid.rotated) == "".
std::string geojson_text(const Grid& grid);

// Writes the document to target ("-": standard output).
bool write_geojson(const Grid& grid, const Settings& settings, const std::string& target);

// The FeatureCollection of several domains, one Feature each in their order, whose properties
// start with "name", the domain's name.
bool write_geojson_domains(const std::vector<Domain>& domains, const Settings& settings,
                           const std::string& target);

}  // namespace tavik::products
