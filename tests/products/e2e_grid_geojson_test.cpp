// The domain's outline as GeoJSON, checked by real clients: GDAL's ogrinfo reads it, finds
// the geometry valid, anticlockwise, with the expected extent and the poles where they
// belong; every vertex is a mass point of the outer ring as PROJ places it, a crossing of the
// antimeridian, or a corner of the map over a pole.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "grid_support.h"
#include "outline_clients.h"

using outline_test::Case;
using outline_test::LonLat;
using outline_test::positions_of;
using tavik_test::grid_options;
using tavik_test::run_grid;
using tavik_test::run_tavik;
using tavik_test::RunOptions;
using tavik_test::RunResult;

namespace {

// The value ogrinfo prints for a field: "  NAME (Type) = VALUE".
std::string field(const std::string& report, const std::string& name) {
  const std::size_t at = report.find("  " + name + " (");
  if (at == std::string::npos) return "missing";
  const std::size_t eq = report.find(" = ", at);
  return report.substr(eq + 3, report.find('\n', eq) - eq - 3);
}

class GeoJsonCase : public ::testing::TestWithParam<Case> {};

TEST_P(GeoJsonCase, ValidOutlineWithExpectedExtentAndPoles) {
  TAVIK_NEED_TOOL("ogrinfo");
  TAVIK_NEED_TOOL("cs2cs");
  const Case& c = GetParam();
  std::string summary, sql, fields;
  std::vector<LonLat> ring, crossings;
  RunOptions o = grid_options({"--geojson=outline.geojson"}, c.namelist());
  o.inspect = [&](const std::string& dir) {
    const std::string file = "'" + dir + "/outline.geojson'";
    summary = outline_test::capture("ogrinfo -ro -al -so " + file);
    fields = outline_test::capture("ogrinfo -ro -al -q " + file);
    const double north = c.pole == 1 ? 89.99 : -89.99;
    std::string query =
        "SELECT ST_IsValid(geometry) AS valid, ST_NumGeometries(geometry) AS parts, "
        "ST_IsPolygonCCW(geometry) AS ccw, "
        "ST_Intersects(geometry, MakePoint(0, 90)) AS north, "
        "ST_Intersects(geometry, MakePoint(0, -90)) AS south";
    // Points around the pole the domain holds, just off it.
    int k = 0;
    for (double lon : {-179.5, -90.0, 0.0, 45.0, 179.5})
      query += ", ST_Contains(geometry, MakePoint(" + std::to_string(lon) + ", " +
               std::to_string(north) + ")) AS near_pole_" + std::to_string(k++);
    // The centre (either side of the cut when it lies on it) and its antipode.
    const double lon0 = std::remainder(c.TLM0D, 360.0);
    const double east = std::fabs(lon0) == 180.0 ? 179.999 : lon0;
    query += ", ST_Contains(geometry, MakePoint(" + std::to_string(east) + ", " +
             std::to_string(c.TPH0D) + ")) AS centre";
    query += ", ST_Contains(geometry, MakePoint(" + std::to_string(-east) + ", " +
             std::to_string(c.TPH0D) + ")) AS centre_west";
    query += ", ST_Contains(geometry, MakePoint(" +
             std::to_string(std::remainder(lon0 + 180, 360)) + ", " + std::to_string(-c.TPH0D) +
             ")) AS antipode";
    sql = outline_test::capture("ogrinfo -ro -q -dialect sqlite -sql \"" + query +
                                " FROM outline\" " + file);
    ring = outline_test::proj_geographic(c, outline_test::ring_rotated(c), dir);
    // Where PROJ puts the vertices on the antimeridian in rotated coordinates.
    std::vector<LonLat> on_cut;
    for (const LonLat& v : positions_of(tavik_test::read_file(dir + "/outline.geojson")))
      if (std::fabs(v.lon) == 180.0 && std::fabs(v.lat) != 90.0) on_cut.push_back(v);
    if (!on_cut.empty()) crossings = outline_test::proj_geographic(c, on_cut, dir, true);
  };
  const RunResult r = run_tavik(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(r.has_file("outline.geojson"));

  // A cut at the antimeridian lies on an edge of the ring, straight in rotated coordinates.
  EXPECT_EQ(crossings.empty(), c.pieces == 1 && c.pole == 0);
  const std::vector<LonLat> rotated = outline_test::ring_rotated(c);
  for (const LonLat& x : crossings) {
    double best = 1e300;
    for (std::size_t k = 0; k < rotated.size(); ++k) {
      const LonLat& a = rotated[k];
      const LonLat& b = rotated[(k + 1) % rotated.size()];
      const double dx = b.lon - a.lon, dy = b.lat - a.lat;
      const double t =
          std::clamp(((x.lon - a.lon) * dx + (x.lat - a.lat) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      best = std::min(best, std::hypot(x.lon - (a.lon + t * dx), x.lat - (a.lat + t * dy)));
    }
    EXPECT_LT(best, 1e-9) << "crossing at rotated " << x.lon << " " << x.lat;
  }

  EXPECT_NE(summary.find(c.pieces == 1 ? "Geometry: Polygon\n" : "Geometry: Multi Polygon\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("Feature Count: 1\n"), std::string::npos) << summary;
  EXPECT_EQ(field(sql, "valid"), "1") << sql;
  EXPECT_EQ(field(sql, "parts"), std::to_string(c.pieces)) << sql;
  EXPECT_EQ(field(sql, "ccw"), "1") << sql;
  EXPECT_EQ(field(sql, "north"), c.pole == 1 ? "1" : "0") << sql;
  EXPECT_EQ(field(sql, "south"), c.pole == -1 ? "1" : "0") << sql;
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(field(sql, "near_pole_" + std::to_string(k)), c.pole != 0 ? "1" : "0") << sql;
  if (std::fabs(c.TPH0D) != 90.0) {
    EXPECT_EQ(field(sql, "centre"), "1") << sql;
    if (std::fabs(std::remainder(c.TLM0D, 360.0)) == 180.0) {
      EXPECT_EQ(field(sql, "centre_west"), "1");
    }
  }
  EXPECT_EQ(field(sql, "antipode"), "0") << sql;

  // The extent PROJ's mass points span: all longitudes once the ring is cut or holds a pole.
  ASSERT_FALSE(ring.empty());
  double lon0 = 180, lon1 = -180, lat0 = 90, lat1 = -90;
  for (const LonLat& p : ring) {
    lon0 = std::min(lon0, p.lon), lon1 = std::max(lon1, p.lon);
    lat0 = std::min(lat0, p.lat), lat1 = std::max(lat1, p.lat);
  }
  if (c.pieces > 1 || c.pole != 0) lon0 = -180, lon1 = 180;
  if (c.pole == 1) lat1 = 90;
  if (c.pole == -1) lat0 = -90;
  double e[4] = {0, 0, 0, 0};
  const std::size_t at = summary.find("Extent: (");
  ASSERT_NE(at, std::string::npos) << summary;
  ASSERT_EQ(std::sscanf(summary.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &e[0], &e[1],
                        &e[2], &e[3]),
            4);
  EXPECT_NEAR(e[0], lon0, 2e-6);
  EXPECT_NEAR(e[1], lat0, 2e-6);
  EXPECT_NEAR(e[2], lon1, 2e-6);
  EXPECT_NEAR(e[3], lat1, 2e-6);

  // Every vertex is a mass point of the ring (to 1e-9 degrees, as PROJ has it), a point on the
  // antimeridian, or a corner over the pole; and every mass point of the ring is a vertex.
  const std::vector<LonLat> vertices = positions_of(r.file("outline.geojson"));
  ASSERT_GE(vertices.size(), ring.size());
  std::vector<bool> seen(ring.size(), false);
  for (const LonLat& v : vertices) {
    std::size_t nearest = 0;
    double best = 1e300;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const double d = std::hypot(std::remainder(v.lon - ring[k].lon, 360.0), v.lat - ring[k].lat);
      if (d < best) best = d, nearest = k;
    }
    if (best < 1e-9) {
      seen[nearest] = true;
    } else {
      EXPECT_TRUE(std::fabs(v.lon) == 180.0 || std::fabs(v.lat) == 90.0)
          << v.lon << " " << v.lat << " is no ring point (" << best << " away)";
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);

  EXPECT_EQ(field(fields, "IM"), std::to_string(c.IM)) << fields;
  EXPECT_EQ(field(fields, "JM"), std::to_string(c.JM));
  EXPECT_NE(fields.find("  TLM0D (Real) = "), std::string::npos) << fields;
  EXPECT_NE(fields.find("  DLMD (Real) = "), std::string::npos) << fields;
}

INSTANTIATE_TEST_SUITE_P(Domains, GeoJsonCase, ::testing::ValuesIn(outline_test::cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The example vertex by vertex: the ring from (1, 1) eastward, closed, in round-trip digits;
// the parameters as the namelist wrote them.
TEST(GeoJson, ExampleIsTheRingInOrder) {
  TAVIK_NEED_TOOL("cs2cs");
  const Case& c = outline_test::cases().front();
  std::vector<LonLat> ring;
  RunOptions o = grid_options({"--geojson=-"}, c.namelist());
  o.inspect = [&](const std::string& dir) {
    ring = outline_test::proj_geographic(c, outline_test::ring_rotated(c), dir);
  };
  const RunResult r = run_tavik(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"properties\":{\"IM\":91,\"JM\":181,\"DLMD\":0.0833333,\"DPHD\":"
                       "0.0769231,\"TLM0D\":-97.0,\"TPH0D\":40.0}"),
            std::string::npos)
      << r.out.substr(0, 300);
  EXPECT_NE(r.out.find("\"geometry\":{\"type\":\"Polygon\""), std::string::npos);
  ASSERT_EQ(r.out.back(), '\n');
  const std::vector<LonLat> v = positions_of(r.out);
  ASSERT_EQ(v.size(), ring.size() + 1);
  for (std::size_t k = 0; k < ring.size(); ++k) {
    EXPECT_NEAR(v[k].lon, ring[k].lon, 1e-9) << k;
    EXPECT_NEAR(v[k].lat, ring[k].lat, 1e-9) << k;
  }
  EXPECT_EQ(v.back().lon, v.front().lon);
  EXPECT_EQ(v.back().lat, v.front().lat);
}

TEST(GeoJson, NoOutlineForASingleColumn) {
  const RunResult r =
      run_grid({"--geojson=outline.geojson"},
               "&parmconf im = 1, jm = 5, dlmd = 0.5, dphd = 0.5, tlm0d = 10, tph0d = 50 /\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tavik-grid: outline.geojson: the domain has no outline: IM = 1 and JM = 5: an "
            "outline needs at least 2 points per row and 2 rows\n");
  EXPECT_FALSE(r.has_file("outline.geojson"));
}

TEST(GeoJson, FullDeviceFailsAndStays) {
  const RunResult r = run_grid({"--geojson=/dev/full"}, outline_test::cases().front().namelist());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavik-grid: /dev/full: No space left on device\n");
  struct stat st;
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
