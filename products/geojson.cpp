// The GeoJSON product: each domain's outline polygons as a Feature with its grid parameters
// (and, of several domains, its name).
#include "products/geojson.h"

#include <cstdio>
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

namespace {

// A JSON string of any text: quotes, backslashes and control characters escaped.
void append_string(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

// One domain's Feature: its name first when it has one, the six parameters, the outline.
void append_feature(std::string& out, const Grid& grid, const std::string* name, Outline which,
                    geometry::PointKind points) {
  const std::vector<Ring> polygons =
      outline_polygons(grid.rotated, outline_ring(grid.rotated, which, points));
  const geometry::GridParameters& p = grid.parameters;
  out += "{\"type\":\"Feature\",\"properties\":{";
  if (name != nullptr) {
    out += "\"name\":";
    append_string(out, *name);
    out += ',';
  }
  out += "\"IM\":" + std::to_string(p.IM);
  out += ",\"JM\":" + std::to_string(p.JM);
  for (const auto& [key, value] : {std::pair{"DLMD", p.DLMD}, std::pair{"DPHD", p.DPHD},
                                   std::pair{"TLM0D", p.TLM0D}, std::pair{"TPH0D", p.TPH0D}}) {
    out += ",\"";
    out += key;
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
  out += "}}";
}

const char* const kHead = "{\"type\":\"FeatureCollection\",\"features\":[";
const char* const kTail = "]}\n";

// Writes the document, or says why a domain has no outline.
bool write_document(const std::vector<Domain>& domains, bool named, const Settings& settings,
                    const std::string& target) {
  for (const Domain& d : domains) {
    const std::string problem = outline_problem(d.grid.rotated, settings.outline, settings.points);
    if (!problem.empty()) {
      print_failure(target, (named ? "the domain of " + d.name : std::string("the domain")) +
                                " has no outline: " + problem);
      return false;
    }
  }
  std::string text = kHead;
  for (std::size_t k = 0; k < domains.size(); ++k) {
    if (k != 0) text += ',';
    append_feature(text, domains[k].grid, named ? &domains[k].name : nullptr, settings.outline,
                   settings.points);
  }
  text += kTail;
  TextFile file(target);
  file.write(text, true);
  return file.close();
}

}  // namespace

std::string geojson_text(const Grid& grid, Outline which, geometry::PointKind points) {
  std::string out = kHead;
  append_feature(out, grid, nullptr, which, points);
  return out + kTail;
}

bool write_geojson(const Grid& grid, const Settings& settings, const std::string& target) {
  return write_document({Domain{grid, ""}}, false, settings, target);
}

bool write_geojson_domains(const std::vector<Domain>& domains, const Settings& settings,
                           const std::string& target) {
  return write_document(domains, true, settings, target);
}

}  // namespace tavik::products
