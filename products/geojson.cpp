#include "products/geojson.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "products/outline.h"

namespace products {

namespace {

// The shortest text that reads back as the same value: coordinates round-trip as doubles,
// the parameters as the single-precision values the namelist gave.
template <typename T>
void append_number(std::string& out, T value) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

// A parameter of single precision keeps a decimal point, so that readers type it as real.
void append_real(std::string& out, float value) {
  const std::size_t start = out.size();
  append_number(out, value);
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

std::string geojson_text(const Grid& grid) {
  const std::vector<Ring> polygons = outline_polygons(grid.rotated);
  const grid::GridParameters& p = grid.parameters;
  std::string out = "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",";
  out += "\"properties\":{\"IM\":";
  append_number(out, p.IM);
  out += ",\"JM\":";
  append_number(out, p.JM);
  for (const auto& [name, value] : {std::pair{"DLMD", p.DLMD}, std::pair{"DPHD", p.DPHD},
                                    std::pair{"TLM0D", p.TLM0D}, std::pair{"TPH0D", p.TPH0D}}) {
    out += ",\"";
    out += name;
    out += "\":";
    append_real(out, value);
  }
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

bool write_geojson(const Grid& grid, const Settings&, const std::string& target) {
  const std::string problem = outline_problem(grid.rotated);
  if (!problem.empty()) {
    std::fprintf(stderr, "tavik-grid: %s: the domain has no outline: %s\n", target.c_str(),
                 problem.c_str());
    return false;
  }
  const std::string text = geojson_text(grid);
  const bool to_stdout = target == "-";
  std::FILE* f = to_stdout ? stdout : std::fopen(target.c_str(), "w");
  if (f == nullptr) {
    std::fprintf(stderr, "tavik-grid: %s: %s\n", target.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  int error = ok ? 0 : errno;
  if (std::fflush(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!to_stdout && std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    if (to_stdout) {
      std::fprintf(stderr, "tavik-grid: standard output: %s\n", std::strerror(error));
    } else {
      // Only a regular file is removed: a device such as /dev/full stays.
      struct stat st;
      const bool removed = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                           std::remove(target.c_str()) == 0;
      std::fprintf(stderr, "tavik-grid: %s: %s%s\n", target.c_str(), std::strerror(error),
                   removed ? " (the partial file is removed)" : "");
    }
  }
  return ok;
}

}  // namespace products
