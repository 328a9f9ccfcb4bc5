// What the outline tests share: the cases, and the real clients that check them (GDAL's ogrinfo,
// PROJ's cs2cs, GMT's mapproject), run through the shell on file names of the tests' own making.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace outline_test {

struct Case {
  const char* name;
  int IM, JM;
  double DLMD, DPHD, TLM0D, TPH0D;
  int pieces;       // polygons after the cut at the antimeridian, of the ring of mass points
  int cell_pieces;  // and of the ring of the cells' outer edges
  int pole;         // +1: contains the North Pole, -1: the South Pole, 0: neither
  std::string namelist() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "&parmconf\n im = %d, jm = %d, dlmd = %.9g, dphd = %.9g,\n"
                  " tlm0d = %.9g, tph0d = %.9g\n/\n",
                  IM, JM, DLMD, DPHD, TLM0D, TPH0D);
    return text;
  }
};

inline void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The shipped example, a centre on the antimeridian, one just west of it at 60N, domains
// around each pole (one centred on the North Pole itself), and two wide ones: too wide for a
// stereographic map, and wide enough to need the whole disc of the equal-area one; and three
// whose sides touch the antimeridian at every other row.
inline const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"example", 91, 181, 0.0833333, 0.0769231, -97.0, 40.0, 1, 1, 0},
      {"antimeridian_10N", 61, 101, 0.2, 0.2, 180.0, 10.0, 2, 2, 0},
      {"east_175_60N", 91, 121, 0.25, 0.2, 175.0, 60.0, 2, 2, 0},
      {"north_pole", 101, 161, 0.15, 0.2, -30.0, 85.0, 1, 1, 1},
      {"south_pole", 101, 201, 0.2, 0.2, 140.0, -75.0, 1, 1, -1},
      {"centre_at_north_pole", 51, 51, 0.5, 0.5, 20.0, 90.0, 1, 1, 1},
      {"wide_to_the_north_pole", 41, 81, 1.5, 1.5, 10.0, 50.0, 1, 1, 1},
      {"half_the_globe", 90, 170, 1.0, 1.0, -60.0, -20.0, 1, 1, -1},
      // The odd rows end on the antimeridian, the even ones past it: 40 triangles beyond. The
      // cells' east corners all lie past it: one strip beyond.
      {"zigzag_on_the_antimeridian", 41, 81, 1.5, 1.5, 120.0, 0.0, 41, 2, 0},
      // The first column's mass points touch it from inside; the cells' west corners alternate
      // between it and past it, with the corners of the first cells of rows 1 and 81 on it
      // too: 41 teeth beyond.
      {"zigzag_of_cells_on_the_antimeridian", 41, 81, 1.5, 1.5, -120.0, 0.0, 1, 42, 0},
      // The odd rows start past it, the even ones on it: 41 teeth of mass points beyond, which
      // touch the rest at the even rows' first points.
      {"teeth_of_points_beyond_the_antimeridian", 41, 81, 1.5, 1.5, -121.5, 0.0, 42, 2, 0},
  };
  return all;
}

// Standard output of a shell command; the test fails when it does not end with status 0.
inline std::string capture(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int status = ::pclose(p);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

struct LonLat {
  double lon, lat;
};

// The geographic positions of rotated points by PROJ's rotated-pole transform (ob_tran), on
// the unit sphere: the pole at latitude 90 - TPH0D on the far side of the centre meridian.
// With inverse, the rotated positions of geographic points.
inline std::vector<LonLat> proj_geographic(const Case& c, const std::vector<LonLat>& rotated,
                                           const std::string& dir, bool inverse = false) {
  const std::string in = dir + "/points.txt";
  std::FILE* f = std::fopen(in.c_str(), "w");
  for (const LonLat& r : rotated) std::fprintf(f, "%.17g %.17g\n", r.lon, r.lat);
  std::fclose(f);
  char pole[256];
  std::snprintf(pole, sizeof pole,
                "+proj=ob_tran +o_proj=longlat +o_lat_p=%.17g +o_lon_p=0 +lon_0=%.17g +R=1",
                90.0 - static_cast<double>(static_cast<float>(c.TPH0D)),
                static_cast<double>(static_cast<float>(c.TLM0D)));
  const std::string sphere = "+proj=longlat +R=1";
  const std::string command = "cs2cs -f %.15f " + (inverse ? sphere : std::string(pole)) + " +to " +
                              (inverse ? std::string(pole) : sphere) + " < '" + in + "'";
  std::istringstream out(capture(command));
  std::vector<LonLat> geo;
  LonLat p;
  double z;
  while (out >> p.lon >> p.lat >> z) geo.push_back(p);
  EXPECT_EQ(geo.size(), rotated.size());
  return geo;
}

// Velocity point (c, j) of the E-grid lattice in rotated coordinates: column c at
// -(IM - 1) DLMD + c DLMD, row j at (j - 1 - (JM - 1) / 2) DPHD; mass point (I, J) is at
// column 2 (I - 1) + (J + 1) mod 2 of row J. The parameters rounded to single precision as the
// namelist reader stores them.
inline LonLat lattice_point(const Case& c, long column, long row) {
  const double dlmd = static_cast<float>(c.DLMD), dphd = static_cast<float>(c.DPHD);
  return {-(c.IM - 1) * dlmd + static_cast<double>(column) * dlmd,
          (static_cast<double>(row) - 1 - (c.JM - 1) / 2.0) * dphd};
}

// The corners of the cells' outer edges, each once, anticlockwise: the cell of the point at
// column m of row J has the corners (m, J - 1), (m + 1, J), (m, J + 1), (m - 1, J). Row 1's
// west and south corners eastward, the last column's east corners northward, the last row's
// north and west corners westward, the first column's west corners southward. With velocity,
// the cells of the velocity points, in the other columns.
inline std::vector<LonLat> cell_ring_rotated(const Case& c, bool velocity = false) {
  auto m = [velocity](long I, long J) { return 2 * (I - 1) + (velocity ? J % 2 : (J + 1) % 2); };
  std::vector<LonLat> ring;
  for (long I = 1; I <= c.IM; ++I) {
    ring.push_back(lattice_point(c, m(I, 1) - 1, 1));
    ring.push_back(lattice_point(c, m(I, 1), 0));
  }
  for (long J = 1; J <= c.JM; ++J) ring.push_back(lattice_point(c, m(c.IM, J) + 1, J));
  for (long I = c.IM; I >= 1; --I) {
    ring.push_back(lattice_point(c, m(I, c.JM), c.JM + 1));
    ring.push_back(lattice_point(c, m(I, c.JM) - 1, c.JM));
  }
  for (long J = c.JM - 1; J >= 2; --J) ring.push_back(lattice_point(c, m(1, J) - 1, J));
  return ring;
}

// The rotated positions of the outer ring of mass points, each once, in the E-grid layout:
// row J at rotated latitude (J - 1 - (JM - 1) / 2) DPHD, odd rows from -(IM - 1) DLMD, even
// rows one DLMD further east, points 2 DLMD apart; the parameters rounded to single precision
// as the namelist reader stores them. With velocity, the ring of velocity points: the other
// columns, odd rows one DLMD east of the mass points, even rows one DLMD west.
inline std::vector<LonLat> point_ring_rotated(const Case& c, bool velocity = false) {
  const double dlmd = static_cast<float>(c.DLMD), dphd = static_cast<float>(c.DPHD);
  auto at = [&](int I, int J) {
    return LonLat{-(c.IM - 1) * dlmd + (2 * (I - 1) + (velocity ? J % 2 : (J + 1) % 2)) * dlmd,
                  (J - 1 - (c.JM - 1) / 2.0) * dphd};
  };
  std::vector<LonLat> ring;
  for (int I = 1; I <= c.IM; ++I) ring.push_back(at(I, 1));
  for (int J = 2; J <= c.JM; ++J) ring.push_back(at(c.IM, J));
  for (int I = c.IM - 1; I >= 1; --I) ring.push_back(at(I, c.JM));
  for (int J = c.JM - 1; J >= 2; --J) ring.push_back(at(1, J));
  return ring;
}

// Every number of the "coordinates" member, in order, as positions.
inline std::vector<LonLat> positions_of(const std::string& json) {
  std::vector<LonLat> out;
  std::size_t at = json.find("\"coordinates\":");
  if (at == std::string::npos) return out;
  const char* p = json.c_str() + at + 14;
  std::vector<double> numbers;
  while (*p != '\0' && *p != '}') {
    if (*p == '-' || (*p >= '0' && *p <= '9')) {
      char* end;
      numbers.push_back(std::strtod(p, &end));
      p = end;
    } else {
      ++p;
    }
  }
  for (std::size_t k = 0; k + 1 < numbers.size(); k += 2)
    out.push_back({numbers[k], numbers[k + 1]});
  return out;
}

}  // namespace outline_test
