// The domain's outline as GeoJSON, checked by real clients, for both rings it may follow:
// GDAL's ogrinfo reads it, finds the geometry valid, anticlockwise, with the expected extent and
// the poles where they belong; every vertex is a point of the ring (the cells' outer corners, or
// the outer ring of mass points) as PROJ places it, a crossing of the antimeridian, or a corner
// of the map over a pole. Every cell of the NetCDF file lies inside the cells' outline, as a GIS
// finds it; the outermost cells stick out of the ring of mass points.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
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
using tavik_test::shell;
using tavik_test::TempDir;

namespace {

// The value ogrinfo prints for a field: "  NAME (Type) = VALUE".
std::string field(const std::string& report, const std::string& name) {
  const std::size_t at = report.find("  " + name + " (");
  if (at == std::string::npos) return "missing";
  const std::size_t eq = report.find(" = ", at);
  return report.substr(eq + 3, report.find('\n', eq) - eq - 3);
}

// Matches each vertex of the outline with the nearest point of the ring (PROJ's positions); one
// farther than 1e-9 degrees must be a point of a cut at the antimeridian or of the map's edge
// over a pole. Returns how many ring points are no vertex.
long unmatched_ring_points(const std::vector<LonLat>& vertices, const std::vector<LonLat>& ring) {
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
  return std::count(seen.begin(), seen.end(), false);
}

// The ring an outline follows, in rotated coordinates, worked out from the E-grid layout.
std::vector<LonLat> rotated_ring(const Case& c, bool cells) {
  return cells ? outline_test::cell_ring_rotated(c) : outline_test::point_ring_rotated(c);
}

class GeoJsonCase : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(GeoJsonCase, ValidOutlineWithExpectedExtentAndPoles) {
  TAVIK_NEED_TOOL("ogrinfo");
  TAVIK_NEED_TOOL("cs2cs");
  const Case& c = std::get<0>(GetParam());
  const bool cells = std::get<1>(GetParam());
  const int pieces = cells ? c.cell_pieces : c.pieces;
  std::string summary, sql, fields;
  std::vector<LonLat> ring, crossings;
  RunOptions o = grid_options({"--geojson=outline.geojson"}, c.namelist());
  if (!cells) o.args.push_back("--outline=points");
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
    ring = outline_test::proj_geographic(c, rotated_ring(c, cells), dir);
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

  // A cut at the antimeridian lies on an edge of the ring, straight in rotated coordinates (a
  // ring point on it, at no distance).
  if (pieces > 1 || c.pole != 0) {
    EXPECT_FALSE(crossings.empty());
  }
  const std::vector<LonLat> rotated = rotated_ring(c, cells);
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

  EXPECT_NE(summary.find(pieces == 1 ? "Geometry: Polygon\n" : "Geometry: Multi Polygon\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("Feature Count: 1\n"), std::string::npos) << summary;
  EXPECT_EQ(field(sql, "valid"), "1") << sql;
  EXPECT_EQ(field(sql, "parts"), std::to_string(pieces)) << sql;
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

  // The extent PROJ's ring points span, their longitudes taken the short way from the centre's:
  // all longitudes once the ring is cut or holds a pole.
  ASSERT_FALSE(ring.empty());
  double lon0 = 180, lon1 = -180, lat0 = 90, lat1 = -90;
  for (const LonLat& p : ring) {
    const double lon = c.TLM0D + std::remainder(p.lon - c.TLM0D, 360.0);
    lon0 = std::min(lon0, lon), lon1 = std::max(lon1, lon);
    lat0 = std::min(lat0, p.lat), lat1 = std::max(lat1, p.lat);
  }
  if (pieces > 1 || c.pole != 0) lon0 = -180, lon1 = 180;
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

  // Every vertex is a point of the ring (to 1e-9 degrees, as PROJ has it), a point on the
  // antimeridian, or a corner over the pole; and every point of the ring is a vertex.
  const std::vector<LonLat> vertices = positions_of(r.file("outline.geojson"));
  ASSERT_GE(vertices.size(), ring.size());
  EXPECT_EQ(unmatched_ring_points(vertices, ring), 0);

  EXPECT_EQ(field(fields, "IM"), std::to_string(c.IM)) << fields;
  EXPECT_EQ(field(fields, "JM"), std::to_string(c.JM));
  EXPECT_NE(fields.find("  TLM0D (Real) = "), std::string::npos) << fields;
  EXPECT_NE(fields.find("  DLMD (Real) = "), std::string::npos) << fields;
}

INSTANTIATE_TEST_SUITE_P(Domains, GeoJsonCase,
                         ::testing::Combine(::testing::ValuesIn(outline_test::cases()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_cells" : "_points");
                         });

// The example vertex by vertex, for each ring: from (1, 1)'s west corner (or (1, 1) itself)
// eastward, closed, in round-trip digits; the parameters as the namelist wrote them, and which
// ring it is. The cells' ring is the default.
TEST(GeoJson, ExampleIsTheRingInOrder) {
  TAVIK_NEED_TOOL("cs2cs");
  const Case& c = outline_test::cases().front();
  for (const bool cells : {true, false}) {
    std::vector<LonLat> ring;
    RunOptions o = grid_options({"--geojson=-"}, c.namelist());
    if (!cells) o.args.push_back("--outline=points");
    o.inspect = [&](const std::string& dir) {
      ring = outline_test::proj_geographic(c, rotated_ring(c, cells), dir);
    };
    const RunResult r = run_tavik(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\"properties\":{\"IM\":91,\"JM\":181,\"DLMD\":0.0833333,\"DPHD\":"
                         "0.0769231,\"TLM0D\":-97.0,\"TPH0D\":40.0,\"outline\":\"" +
                         std::string(cells ? "cells" : "points") + "\",\"points\":\"mass\"}"),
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
}

// The cells of a single column (or row) have an outline; its mass points have none.
TEST(GeoJson, SingleColumnHasTheOutlineOfItsCellsOnly) {
  const std::string column =
      "&parmconf im = 1, jm = 5, dlmd = 0.5, dphd = 0.5, tlm0d = 10, tph0d = 50 /\n";
  const RunResult points = run_grid({"--geojson=outline.geojson", "--outline=points"}, column);
  EXPECT_EQ(points.status, 1);
  EXPECT_EQ(points.err,
            "tavik-grid: outline.geojson: the domain has no outline: IM = 1 and JM = 5: an "
            "outline needs at least 2 points per row and 2 rows\n");
  EXPECT_FALSE(points.has_file("outline.geojson"));

  TAVIK_NEED_TOOL("ogrinfo");
  std::string sql;
  RunOptions o = grid_options({"--geojson=outline.geojson"}, column);
  o.inspect = [&](const std::string& dir) {
    sql = outline_test::capture(
        "ogrinfo -ro -q -dialect sqlite -sql \"SELECT ST_IsValid(geometry) AS valid, "
        "ST_NPoints(geometry) AS points, ST_Contains(geometry, MakePoint(10, 50)) AS centre "
        "FROM outline\" '" +
        dir + "/outline.geojson'");
  };
  const RunResult cells = run_tavik(o);
  EXPECT_EQ(cells.status, 0) << cells.err;
  EXPECT_EQ(field(sql, "valid"), "1") << sql;
  EXPECT_EQ(field(sql, "points"), "13") << sql;  // 4 IM + 2 JM - 2 corners, closed
  EXPECT_EQ(field(sql, "centre"), "1") << sql;
}

// Every cell of the NetCDF file, its centre and its corners, lies inside the cells' outline as
// a GIS reads it (OGR and GEOS, through the example script a user runs); the outermost cells
// stick out of the ring of mass points, which runs through their centres.
class GeoJsonCovers : public ::testing::TestWithParam<Case> {};

TEST_P(GeoJsonCovers, EveryCellInsideTheCellsOutline) {
  TempDir probe;
  if (shell(probe.path(), "/usr/bin/python3 -c 'import netCDF4, osgeo.ogr, shapely'").status != 0)
    GTEST_SKIP() << "netCDF4, GDAL's or shapely's Python module not installed (python3-netcdf4, "
                    "python3-gdal, python3-shapely)";
  const Case& c = GetParam();
  const std::string script = std::string(TAVIK_EXAMPLES) + "/clients/outline_covers_cells.py";
  std::string cells, points;
  RunOptions o = grid_options({"--netcdf=grid.nc", "--geojson=cells.geojson"}, c.namelist());
  o.inspect = [&](const std::string& dir) {
    const tavik_test::Shell other =
        tavik_test::tavik_grid(dir, "--geojson=points.geojson --outline=points");
    EXPECT_EQ(other.status, 0) << other.out;
    cells = outline_test::capture("/usr/bin/python3 '" + script + "' '" + dir + "/grid.nc' '" +
                                  dir + "/cells.geojson'");
    points = outline_test::capture("/usr/bin/python3 '" + script + "' '" + dir + "/grid.nc' '" +
                                   dir + "/points.geojson'");
  };
  const RunResult r = run_tavik(o);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string all =
      "cells: " + std::to_string(c.IM * c.JM) + ", sticking out of the outline: ";
  EXPECT_EQ(cells, all + "0\n");
  ASSERT_EQ(points.rfind(all, 0), 0u) << points;
  EXPECT_GE(std::stoi(points.substr(all.size())), 2 * c.JM + 2 * (c.IM - 2)) << points;
}

// With --points=velocity and --outline=points the outline is the ring of velocity points: still
// valid and anticlockwise, and every vertex a velocity point of the ring as PROJ places it (or a
// point of a cut or of the map's edge over a pole), every such point a vertex.
TEST(GeoJson, VelocityPointsGiveTheirOwnRing) {
  TAVIK_NEED_TOOL("ogrinfo");
  TAVIK_NEED_TOOL("cs2cs");
  for (const Case& c : outline_test::cases()) {
    const std::string name = c.name;
    if (name != "example" && name != "antimeridian_10N" && name != "north_pole") continue;
    std::string sql;
    std::vector<LonLat> ring;
    RunOptions o = grid_options(
        {"--geojson=outline.geojson", "--points=velocity", "--outline=points"}, c.namelist());
    o.inspect = [&](const std::string& dir) {
      sql = outline_test::capture(
          "ogrinfo -ro -q -dialect sqlite -sql \"SELECT ST_IsValid(geometry) AS valid, "
          "ST_IsPolygonCCW(geometry) AS ccw FROM outline\" '" +
          dir + "/outline.geojson'");
      ring = outline_test::proj_geographic(c, outline_test::point_ring_rotated(c, true), dir);
    };
    const RunResult r = run_tavik(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(field(sql, "valid"), "1") << name << sql;
    EXPECT_EQ(field(sql, "ccw"), "1") << name << sql;
    EXPECT_EQ(unmatched_ring_points(positions_of(r.file("outline.geojson")), ring), 0) << name;
    EXPECT_NE(r.file("outline.geojson").find("\"outline\":\"points\",\"points\":\"velocity\""),
              std::string::npos)
        << name;
  }
}

// Several -n files: a FeatureCollection of one valid Feature per domain, in their order, named
// by their files, each with the geometry the domain has alone; a domain without an outline is
// named in the report.
TEST(GeoJson, SeveralDomainsAreFeaturesOfOneCollection) {
  TAVIK_NEED_TOOL("ogrinfo");
  const std::vector<Case>& all = outline_test::cases();
  const Case* chosen[] = {&all[0], &all[1], &all[4]};  // example, antimeridian, south pole
  std::string summary, sql;
  std::vector<std::string> alone;
  RunOptions o = grid_options({"--geojson=all.geojson"}, std::nullopt);
  for (const Case* c : chosen) {
    o.args.push_back("-n");
    o.args.push_back(std::string(c->name) + " domain.nl");
  }
  o.prepare = [&](const std::string& dir) {
    for (const Case* c : chosen)
      tavik_test::write_file(dir + "/" + c->name + " domain.nl", c->namelist());
  };
  o.inspect = [&](const std::string& dir) {
    const std::string file = "'" + dir + "/all.geojson'";
    summary = outline_test::capture("ogrinfo -ro -al -so " + file);
    sql = outline_test::capture(
        "ogrinfo -ro -q -dialect sqlite -sql \"SELECT name, "
        "ST_IsValid(geometry) AS valid FROM \\\"all\\\"\" " +
        file);
    for (const Case* c : chosen) {
      alone.push_back(outline_test::capture("cd '" + dir + "' && '" + TAVIK_GRID_EXE + "' -n '" +
                                            c->name + " domain.nl' --geojson=-"));
    }
  };
  const RunResult r = run_tavik(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(summary.find("Feature Count: 3\n"), std::string::npos) << summary;
  std::size_t at = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    at = sql.find("  name (String) = " + std::string(chosen[k]->name) + " domain.nl\n", at);
    ASSERT_NE(at, std::string::npos) << sql;
    EXPECT_EQ(sql.compare(sql.find("  valid (Integer) = ", at), 21, "  valid (Integer) = 1"), 0)
        << sql;
    // The geometry as the domain alone has it.
    const std::string& one = alone[k];
    const std::string geometry = one.substr(one.find("\"geometry\":"));
    EXPECT_NE(r.file("all.geojson").find(geometry.substr(0, geometry.size() - 4)),
              std::string::npos)
        << chosen[k]->name;
  }
  EXPECT_EQ(r.file("all.geojson")
                .rfind("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                       "\"properties\":{\"name\":\"example domain.nl\",\"IM\":91,",
                       0),
            0u);

  o.prepare = [](const std::string& dir) {
    tavik_test::write_file(dir + "/a.nl", outline_test::cases().front().namelist());
    tavik_test::write_file(dir + "/b.nl", "&parmconf im = 1, jm = 5, dlmd = 0.5, dphd = 0.5 /\n");
  };
  o.args = {"-n", "a.nl", "-n", "b.nl", "--geojson=all.geojson", "--outline=points"};
  o.inspect = nullptr;
  const RunResult bad = run_tavik(o);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "tavik-grid: all.geojson: the domain of b.nl has no outline: IM = 1 and JM = 5: an "
            "outline needs at least 2 points per row and 2 rows\n");
  EXPECT_FALSE(bad.has_file("all.geojson"));
}

INSTANTIATE_TEST_SUITE_P(Domains, GeoJsonCovers, ::testing::ValuesIn(outline_test::cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeoJson, FullDeviceFailsAndStays) {
  const RunResult r = run_grid({"--geojson=/dev/full"}, outline_test::cases().front().namelist());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavik-grid: /dev/full: No space left on device\n");
  struct stat st;
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
