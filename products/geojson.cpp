// The GeoJSON product: the outline's polygons as one Feature with the grid parameters.
#include "products/geojson.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "products/outline.h"
#include "products/output.h"
#include "products/text_file.h"

namespace tavik::products {

namespace {

// Coordinates round-trip as doubles, the parameters as the single-precision values the
// namelist gave; a parameter keeps a decimal point, so that readers type it as real.
void append_real(std::string& out, float value) {
  const std::size_t start = out.size();
  append_float(out, value);
  if (out.find_first_of(".e", start) == std::string::npos) out += ".0";
}

void append_ring(std::string& out, const Ring& ring) {
  out += '[';
  for (std::size_t k = 0; k < ring.size(); ++k) {
    if (k != 0) out += ',';
    out += '[';
    append_number(out, ring[k].lon);
    out += ',';
    append_number(out, ring[k].lat);
    out += ']';
  }
  out += ']';
}

}  // namespace

std::string geojson_text(const Grid& grid, Outline which, geometry::PointKind points) {
  const std::vector<Ring> polygons =
      outline_polygons(grid.rotated, ring_of(grid.rotated, which, points));
  const geometry::GridParameters& p = grid.parameters;
  std::string out = "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",";
  out += "\"properties\":{\"IM\":" + std::to_string(p.IM);
  out += ",\"JM\":" + std::to_string(p.JM);
  for (const auto& [name, value] : {std::pair{"DLMD", p.DLMD}, std::pair{"DPHD", p.DPHD},
                                    std::pair{"TLM0D", p.TLM0D}, std::pair{"TPH0D", p.TPH0D}}) {
    out += ",\"";
    out += name;
    out += "\":";
    append_real(out, value);
  }
  out += which == Outline::cells ? ",\"outline\":\"cells\"" : ",\"outline\":\"points\"";
  out +=
      points == geometry::PointKind::velocity ? ",\"points\":\"velocity\"" : ",\"points\":\"mass\"";
  out += "},\"geometry\":{";
  if (polygons.size() == 1) {
    out += "\"type\":\"Polygon\",\"coordinates\":[";
    append_ring(out, polygons.front());
    out += ']';
  } else {
    out += "\"type\":\"MultiPolygon\",\"coordinates\":[";
    for (std::size_t k = 0; k < polygons.size(); ++k) {
      if (k != 0) out += ',';
      out += '[';
      append_ring(out, polygons[k]);
      out += ']';
    }
    out += ']';
  }
  out += "}}]}\n";
  return out;
}

bool write_geojson(const Grid& grid, const Settings& settings, const std::string& target) {
  const std::string problem = outline_problem(grid.rotated, settings.outline, settings.points);
  if (!problem.empty()) {
    print_failure(target, "the domain has no outline: " + problem);
    return false;
  }
  std::string text = geojson_text(grid, settings.outline, settings.points);
  TextFile file(target);
  file.write(text, true);
  return file.close();
}

}  // namespace tavik::products
