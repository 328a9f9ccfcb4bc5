// Grids that the product tests share: the shipped example and the shapes and places where a
// rotated-pole transform goes wrong (the poles, the antimeridian, the south, one row or column).
#pragma once

#include <string>
#include <vector>

#include "geometry/parameters.h"

namespace tavik_test {

// The grid of the shipped example configuration (examples/NAMELIST_CONF).
inline constexpr tavik::geometry::GridParameters kExample{91,         181,    0.0833333f,
                                                          0.0769231f, -97.0f, 40.0f};

struct GridCase {
  const char* name;
  tavik::geometry::GridParameters p;
};

inline const std::vector<GridCase>& grid_cases() {
  static const std::vector<GridCase> cases = {
      {"example", kExample},
      {"centre_80N_over_the_pole", {200, 300, 0.1f, 0.1f, 20.0f, 80.0f}},
      {"centre_89_9N", {100, 100, 0.05f, 0.05f, -30.0f, 89.9f}},
      {"centre_on_the_antimeridian", {150, 100, 0.2f, 0.2f, 180.0f, 30.0f}},
      {"antimeridian_from_the_west", {150, 100, 0.2f, 0.2f, -179.0f, 65.0f}},
      {"equator", {60, 41, 0.5f, 0.5f, 0.0f, 0.0f}},
      {"southern_centre", {120, 200, 0.15f, 0.15f, -60.0f, -45.0f}},
      {"centre_89_5S", {80, 80, 0.1f, 0.1f, 140.0f, -89.5f}},
      {"one_by_one", {1, 1, 0.5f, 0.5f, 12.0f, 48.0f}},
      {"two_columns", {2, 50, 1.0f, 1.0f, 100.0f, -10.0f}},
      {"two_rows", {40, 2, 0.25f, 0.25f, -45.5f, 12.25f}},
  };
  return cases;
}

// The namelist text of a grid's parameters, each value given with enough digits to come back
// as the same single-precision number.
inline std::string namelist_text(const tavik::geometry::GridParameters& p) {
  char text[256];
  std::snprintf(text, sizeof text,
                "&parmconf\n im = %d, jm = %d,\n dlmd = %.9g, dphd = %.9g,\n tlm0d = %.9g, "
                "tph0d = %.9g\n/\n",
                p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D, p.TPH0D);
  return text;
}

}  // namespace tavik_test
