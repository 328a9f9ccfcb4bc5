// tavik-grid --netcdf --layout=filled end to end: the regular rotated lattice of mass and
// velocity points, read back by the tools that see it as one: PROJ's cs2cs places every lattice
// point where the file has it; GDAL reads the rotated CRS and a geotransform whose pixel centres
// are the lattice's rotated coordinates and finds a mass point's pixel from its latitude and
// longitude; CDO sees a rotated latitude-longitude grid (not a curvilinear one) and remaps a
// field to the mass points as it does to the staggered layout; xarray finds lat and lon.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "grid_cases.h"
#include "grid_support.h"
#include "netcdf_read.h"
#include "outline_clients.h"

namespace {

using tavik::geometry::GridParameters;
using tavik_test::grid_cases;
using tavik_test::kExample;
using tavik_test::Made;
using tavik_test::namelist_text;
using tavik_test::read_variable;
using tavik_test::shell;
using tavik_test::TempDir;
using tavik_test::write_file;

// The lattice's rotated coordinates, by the E grid's layout: column c at WBD + c DLMD, row j
// (from 0) at SBD + j DPHD, the parameters as single-precision values widened.
double column_tlm(const GridParameters& p, std::size_t c) {
  return -(p.IM - 1.0) * double(p.DLMD) + double(c) * double(p.DLMD);
}
double row_tph(const GridParameters& p, std::size_t j) {
  return -((p.JM - 1.0) / 2.0) * double(p.DPHD) + double(j) * double(p.DPHD);
}

// Whether lattice point (c, j) is a mass point: odd rows (j even) in the even columns.
bool mass_point(std::size_t c, std::size_t j) {
  return c % 2 == j % 2;
}

outline_test::Case case_of(const GridParameters& p) {
  return {"filled", p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D, p.TPH0D, 0, 0, 0};
}

class Filled : public ::testing::TestWithParam<tavik_test::GridCase> {};

// Every lattice point: its rotated coordinates in rlon and rlat, its kind, and lat and lon where
// PROJ's rotated-pole transform puts it; the mass points with the staggered layout's values.
TEST_P(Filled, EveryPointWherePROJPutsItAndTheMassPointsOfTheStaggeredLayout) {
  TAVIK_NEED_TOOL("cs2cs");
  const GridParameters& p = GetParam().p;
  Made m(p, "--netcdf=filled.nc --layout=filled");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  ASSERT_EQ(tavik_test::tavik_grid(m.dir.path(), "--netcdf=mass.nc --no-bounds").status, 0);
  const std::size_t columns = 2 * std::size_t(p.IM), rows = std::size_t(p.JM);
  const std::vector<double> rlon = read_variable<double>(m.dir / "filled.nc", "rlon");
  const std::vector<double> rlat = read_variable<double>(m.dir / "filled.nc", "rlat");
  const std::vector<double> lat = read_variable<double>(m.dir / "filled.nc", "lat");
  const std::vector<double> lon = read_variable<double>(m.dir / "filled.nc", "lon");
  const std::vector<signed char> kind =
      read_variable<signed char>(m.dir / "filled.nc", "point_kind");
  const std::vector<double> mass_lat = read_variable<double>(m.dir / "mass.nc", "lat");
  const std::vector<double> mass_lon = read_variable<double>(m.dir / "mass.nc", "lon");
  ASSERT_EQ(rlon.size(), columns);
  ASSERT_EQ(rlat.size(), rows);
  ASSERT_EQ(lat.size(), rows * columns);
  ASSERT_EQ(kind.size(), rows * columns);
  std::vector<outline_test::LonLat> rotated;
  for (std::size_t c = 0; c < columns; ++c) EXPECT_NEAR(rlon[c], column_tlm(p, c), 1e-12) << c;
  for (std::size_t j = 0; j < rows; ++j) {
    EXPECT_NEAR(rlat[j], row_tph(p, j), 1e-12) << j;
    for (std::size_t c = 0; c < columns; ++c) rotated.push_back({column_tlm(p, c), row_tph(p, j)});
  }
  const std::vector<outline_test::LonLat> geo =
      outline_test::proj_geographic(case_of(p), rotated, m.dir.path());
  ASSERT_EQ(geo.size(), lat.size());
  std::size_t mass = 0;
  for (std::size_t j = 0; j < rows; ++j) {
    for (std::size_t c = 0; c < columns; ++c) {
      const std::size_t k = j * columns + c;
      ASSERT_EQ(kind[k], mass_point(c, j) ? 1 : 2) << c << "," << j;
      ASSERT_NEAR(lat[k], geo[k].lat, 1e-9) << c << "," << j;
      // Longitude means little at a pole.
      if (std::fabs(geo[k].lat) < 89.9999) {
        ASSERT_NEAR(std::remainder(lon[k] - geo[k].lon, 360.0), 0.0, 1e-9) << c << "," << j;
      }
      ASSERT_GT(lon[k], -180.0);
      ASSERT_LE(lon[k], 180.0);
      if (mass_point(c, j)) {
        EXPECT_EQ(lat[k], mass_lat[mass]);
        EXPECT_EQ(lon[k], mass_lon[mass]);
        ++mass;
      }
    }
  }
  EXPECT_EQ(mass, mass_lat.size());
}

INSTANTIATE_TEST_SUITE_P(Grids, Filled, ::testing::ValuesIn(grid_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The CF layout as ncdump shows it: no coordinates attribute on the data variable; the CF-1.9
// domain variable names lat and lon. (The rotated pole and the global attributes after the title
// are the default layout's.)
TEST(FilledLayout, NcdumpShowsTheLattice) {
  TAVIK_NEED_TOOL("ncdump");
  Made m(kExample, "--netcdf=filled.nc --layout=filled");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  const std::string dump = shell(m.dir.path(), "ncdump -h filled.nc").out;
  const std::size_t pole = dump.find("\tint rotated_pole ;\n");
  const std::size_t kind = dump.find("\tbyte point_kind(rlat, rlon) ;\n");
  const std::size_t globals = dump.find("// global attributes:\n");
  ASSERT_TRUE(pole < kind && kind < globals) << dump;
  EXPECT_EQ(dump.substr(0, pole),
            "netcdf filled {\n"
            "dimensions:\n"
            "\trlat = 181 ;\n"
            "\trlon = 182 ;\n"
            "variables:\n"
            "\tdouble rlon(rlon) ;\n"
            "\t\trlon:standard_name = \"grid_longitude\" ;\n"
            "\t\trlon:long_name = \"rotated longitude\" ;\n"
            "\t\trlon:units = \"degrees\" ;\n"
            "\t\trlon:axis = \"X\" ;\n"
            "\tdouble rlat(rlat) ;\n"
            "\t\trlat:standard_name = \"grid_latitude\" ;\n"
            "\t\trlat:long_name = \"rotated latitude\" ;\n"
            "\t\trlat:units = \"degrees\" ;\n"
            "\t\trlat:axis = \"Y\" ;\n"
            "\tdouble lat(rlat, rlon) ;\n"
            "\t\tlat:standard_name = \"latitude\" ;\n"
            "\t\tlat:long_name = \"latitude of the lattice point\" ;\n"
            "\t\tlat:units = \"degrees_north\" ;\n"
            "\tdouble lon(rlat, rlon) ;\n"
            "\t\tlon:standard_name = \"longitude\" ;\n"
            "\t\tlon:long_name = \"longitude of the lattice point\" ;\n"
            "\t\tlon:units = \"degrees_east\" ;\n");
  EXPECT_EQ(dump.substr(kind, globals - kind),
            "\tbyte point_kind(rlat, rlon) ;\n"
            "\t\tpoint_kind:long_name = \"kind of the lattice point: mass or velocity point\" ;\n"
            "\t\tpoint_kind:flag_values = 1b, 2b ;\n"
            "\t\tpoint_kind:flag_meanings = \"mass_point velocity_point\" ;\n"
            "\t\tpoint_kind:grid_mapping = \"rotated_pole\" ;\n"
            "\tint domain ;\n"
            "\t\tdomain:long_name = \"the lattice of mass and velocity points\" ;\n"
            "\t\tdomain:dimensions = \"rlat rlon\" ;\n"
            "\t\tdomain:coordinates = \"lat lon\" ;\n"
            "\t\tdomain:grid_mapping = \"rotated_pole\" ;\n"
            "\n");
  const std::string head =
      "// global attributes:\n"
      "\t\t:Conventions = \"CF-1.9\" ;\n"
      "\t\t:title = \"mass and velocity points of a rotated latitude-longitude E grid as one "
      "regular lattice\" ;\n";
  EXPECT_EQ(dump.substr(globals, head.size()), head);
}

// The grids the tools below read: the example, a southern centre, one on the antimeridian.
const GridParameters kTried[] = {
    kExample,
    {120, 200, 0.15f, 0.15f, -60.0f, -45.0f},
    {150, 100, 0.2f, 0.2f, 180.0f, 30.0f},
};

// The numbers of gdalinfo -json's "geoTransform".
std::vector<double> geotransform(const std::string& json) {
  std::vector<double> gt;
  std::size_t at = json.find("\"geoTransform\":[");
  if (at == std::string::npos) return gt;
  std::istringstream in(json.substr(at + 16, json.find(']', at) - at - 16));
  for (std::string n; std::getline(in, n, ',');) gt.push_back(std::strtod(n.c_str(), nullptr));
  return gt;
}

TEST(FilledLayout, GdalReadsTheCrsAGeotransformAndFindsMassPoints) {
  TAVIK_NEED_TOOL("gdalinfo");
  TAVIK_NEED_TOOL("gdalsrsinfo");
  TAVIK_NEED_TOOL("gdallocationinfo");
  for (const GridParameters& p : kTried) {
    Made m(p, "--netcdf=filled.nc --layout=filled --csv=mass.csv");
    ASSERT_EQ(m.run.status, 0) << m.run.out;
    const std::string band = "NETCDF:filled.nc:point_kind";
    const tavik_test::Shell srs = shell(m.dir.path(), "gdalsrsinfo -o proj4 " + band);
    EXPECT_NE(srs.out.find("+proj=ob_tran +o_proj=longlat"), std::string::npos) << srs.out;
    const tavik_test::Shell info = shell(m.dir.path(), "gdalinfo -json " + band);
    ASSERT_EQ(info.status, 0) << info.out;
    const std::vector<double> gt = geotransform(info.out);
    ASSERT_EQ(gt.size(), 6u) << info.out;
    EXPECT_EQ(gt[2], 0.0);
    EXPECT_EQ(gt[4], 0.0);
    // Pixel centres at the lattice's rotated coordinates; lines from the north down.
    for (std::size_t c = 0; c < 2 * std::size_t(p.IM); ++c)
      ASSERT_NEAR(gt[0] + (double(c) + 0.5) * gt[1], column_tlm(p, c), 1e-9) << c;
    for (std::size_t line = 0; line < std::size_t(p.JM); ++line)
      ASSERT_NEAR(gt[3] + (double(line) + 0.5) * gt[5], row_tph(p, std::size_t(p.JM) - 1 - line),
                  1e-9)
          << line;
    // Mass points (I, J) of the staggered layout by their geographic coordinates: the first,
    // the centre's neighbourhood, the last.
    std::istringstream csv(tavik_test::read_file(m.dir / "mass.csv"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(csv, l);) lines.push_back(l);
    for (const std::size_t k : {std::size_t(1), lines.size() / 2, lines.size() - 1}) {
      int I, J;
      double lat, lon;
      ASSERT_EQ(std::sscanf(lines[k].c_str(), "%d,%d,%lf,%lf", &I, &J, &lat, &lon), 4);
      char where[128];
      std::snprintf(where, sizeof where, " %.12f %.12f", lon, lat);
      const tavik_test::Shell at =
          shell(m.dir.path(), "gdallocationinfo -valonly -xml -wgs84 " + band + where);
      const std::size_t column = 2 * std::size_t(I - 1) + std::size_t((J + 1) % 2);
      const std::string pixel =
          "pixel=\"" + std::to_string(column) + "\" line=\"" + std::to_string(p.JM - J) + "\"";
      EXPECT_NE(at.out.find(pixel), std::string::npos) << I << "," << J << ": " << at.out;
      EXPECT_NE(at.out.find("<Value>1</Value>"), std::string::npos) << at.out;
    }
  }
}

// CDO takes the lattice as a rotated latitude-longitude grid, and a field remapped to it is, at
// the mass points, the field remapped to the staggered layout.
TEST(FilledLayout, CdoSeesARotatedGridAndRemapsToTheMassPointsAlike) {
  TAVIK_NEED_TOOL("cdo");
  for (const GridParameters& p : kTried) {
    Made m(p, "--netcdf=filled.nc --layout=filled");
    ASSERT_EQ(m.run.status, 0) << m.run.out;
    ASSERT_EQ(tavik_test::tavik_grid(m.dir.path(), "--netcdf=mass.nc").status, 0);
    const tavik_test::Shell info = shell(m.dir.path(), "cdo -s sinfo filled.nc");
    ASSERT_EQ(info.status, 0) << info.out;
    const std::string size = std::to_string(2 * p.IM) + "x" + std::to_string(p.JM);
    EXPECT_NE(info.out.find("projection               : points=" + std::to_string(2 * p.IM * p.JM) +
                            " (" + size + ")"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("mapping : rotated_latitude_longitude"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("curvilinear"), std::string::npos) << info.out;
    for (const char* target : {"filled", "mass"}) {
      const tavik_test::Shell remap =
          shell(m.dir.path(), std::string("cdo -s -f nc remapbil,") + target +
                                  ".nc -topo,r360x180 " + target + "_topo.nc");
      ASSERT_EQ(remap.status, 0) << remap.out;
    }
    const std::vector<double> filled = read_variable<double>(m.dir / "filled_topo.nc", "topo");
    const std::vector<double> mass = read_variable<double>(m.dir / "mass_topo.nc", "topo");
    ASSERT_EQ(filled.size(), 2 * mass.size());
    const std::size_t columns = 2 * std::size_t(p.IM);
    std::size_t k = 0;
    for (std::size_t j = 0; j < std::size_t(p.JM); ++j)
      for (std::size_t c = j % 2; c < columns; c += 2, ++k)
        ASSERT_NEAR(filled[j * columns + c], mass[k], 1e-9) << c << "," << j;
    EXPECT_EQ(k, mass.size());
  }
}

// CF readers find lat and lon: xarray makes them coordinates of point_kind.
TEST(FilledLayout, XarrayFindsLatAndLon) {
  TempDir probe;
  if (shell(probe.path(), "/usr/bin/python3 -c 'import xarray'").status != 0)
    GTEST_SKIP() << "xarray not installed (python3-xarray)";
  Made m(kExample, "--netcdf=filled.nc --layout=filled");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  const tavik_test::Shell r =
      shell(m.dir.path(),
            "/usr/bin/python3 -c \"import xarray; ds = xarray.open_dataset('filled.nc'); "
            "print(sorted(ds.point_kind.coords), float(ds.lat[90, 90]), "
            "float(ds.lon[90, 90]))\"");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "['lat', 'lon', 'rlat', 'rlon'] 40.0 -97.0\n");
}

// With --values=legacy the mass points are fort.100's values, as in the staggered layout.
TEST(FilledLayout, LegacyValuesAtTheMassPoints) {
  Made m(kExample, "--netcdf=filled.nc --layout=filled --values=legacy");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  ASSERT_EQ(tavik_test::tavik_grid(m.dir.path(), "--netcdf=mass.nc --values=legacy").status, 0);
  const std::vector<double> filled = read_variable<double>(m.dir / "filled.nc", "lon");
  const std::vector<double> mass = read_variable<double>(m.dir / "mass.nc", "lon");
  const std::size_t columns = 2 * std::size_t(kExample.IM);
  std::size_t k = 0;
  for (std::size_t j = 0; j < std::size_t(kExample.JM); ++j)
    for (std::size_t c = j % 2; c < columns; c += 2, ++k)
      ASSERT_EQ(filled[j * columns + c], mass[k]) << c << "," << j;
  // The legacy value on the rotated centre meridian is coarse (-97.02798, not -97).
  EXPECT_NEAR(filled[112 * columns + 90], -97.02798, 1e-5);
}

// Near a pole some legacy longitudes are NaN, as in fort.100 (9 on this grid): the filled
// layout holds them at its mass points, bit for bit those of the default layout, and declares
// NaN as the missing value of lat and lon as that layout does, so that xarray masks them.
TEST(FilledLayout, LegacyNanIsDeclaredAsInTheDefaultLayout) {
  TAVIK_NEED_TOOL("ncdump");
  const GridParameters polar{200, 300, 0.2f, 0.2f, 20.0f, 80.0f};
  Made m(polar, "--netcdf=filled.nc --layout=filled --values=legacy");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  ASSERT_EQ(tavik_test::tavik_grid(m.dir.path(), "--netcdf=mass.nc --values=legacy").status, 0);
  const std::vector<double> filled = read_variable<double>(m.dir / "filled.nc", "lon");
  const std::vector<double> mass = read_variable<double>(m.dir / "mass.nc", "lon");
  const std::size_t columns = 2 * std::size_t(polar.IM);
  std::size_t k = 0, nan = 0;
  for (std::size_t j = 0; j < std::size_t(polar.JM); ++j) {
    for (std::size_t c = j % 2; c < columns; c += 2, ++k) {
      const double f = filled[j * columns + c];
      ASSERT_TRUE(f == mass[k] || (std::isnan(f) && std::isnan(mass[k]))) << c << "," << j;
      nan += std::isnan(f) ? 1 : 0;
    }
  }
  EXPECT_EQ(nan, 9u);
  const tavik_test::Shell dump = shell(m.dir.path(), "ncdump -h filled.nc");
  EXPECT_NE(dump.out.find("\t\tlat:_FillValue = NaN ;\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\t\tlon:_FillValue = NaN ;\n"), std::string::npos) << dump.out;
}

}  // namespace
