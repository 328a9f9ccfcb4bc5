// Grids that the product tests share: the shipped example and the shapes and places where a
// rotated-pole transform goes wrong (the poles, the antimeridian, the south, one row or column).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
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

inline void PrintTo(const GridCase& c, std::ostream* os) {
  *os << c.name;
}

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

// The four domains the tests of the wind angles, the cells' areas and the SCRIP file share: the
// shipped example, one over the North Pole (which is a corner that four mass cells share), one
// centred on the antimeridian, and a southern one.
inline const std::vector<GridCase>& geometry_cases() {
  static const std::vector<GridCase> cases = {
      {"example", kExample},
      {"over_the_north_pole", {60, 81, 0.5f, 0.5f, 20.0f, 80.0f}},
      {"centred_on_180", {50, 40, 0.6f, 0.6f, 180.0f, 30.0f}},
      {"southern", {40, 70, 0.5f, 0.5f, -60.0f, -45.0f}},
  };
  return cases;
}

// The two kinds of points, and the option that asks for each.
struct Points {
  bool velocity;
  const char* option;  // to add to tavik-grid's arguments
  const char* name() const { return velocity ? "velocity" : "mass"; }
};
inline constexpr Points kBothKinds[] = {{false, ""}, {true, " --points=velocity"}};

// The rotated position of column c (point (I, J) of a kind at c = 2 (I - 1) + parity) and row
// j, from the grid's definition: the grid is centred on the rotated origin; mass points take
// parity (J + 1) mod 2, velocity points J mod 2.
inline double rotated_lon(const tavik::geometry::GridParameters& p, int64_t c) {
  return -(double(p.IM) - 1.0) * double(p.DLMD) + double(c) * double(p.DLMD);
}
inline double rotated_lat(const tavik::geometry::GridParameters& p, int64_t j) {
  return -((double(p.JM) - 1.0) / 2.0) * double(p.DPHD) + double(j - 1) * double(p.DPHD);
}
inline int64_t column_of(bool velocity, int64_t I, int64_t J) {
  return 2 * (I - 1) + (velocity ? J % 2 : (J + 1) % 2);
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
