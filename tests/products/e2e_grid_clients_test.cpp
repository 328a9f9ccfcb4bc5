// The example scripts of examples/clients, run as a user runs them, so that the guide's
// figures ("Using the grid with ...", docs/grid-products.md) cannot drift: each script makes
// the products with the built tavik-grid, runs the client (CDO, GDAL, xarray, pyproj, cartopy)
// and prints each figure as a line "name: value"; the tests hold the figures to what the guide
// says. A script that misses a program or a module ends with status 77 and says why; the test
// skips with that reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "grid_support.h"

namespace {

struct Figures {
  int status = -1;
  std::string out;
  std::map<std::string, std::string> values;
  const std::string& operator[](const std::string& name) const {
    static const std::string missing = "(missing)";
    const auto found = values.find(name);
    return found == values.end() ? missing : found->second;
  }
};

// Runs a script of examples/clients with the built tavik-grid and reads its figures.
Figures figures_of(const std::string& script) {
  tavik_test::TempDir dir;
  const tavik_test::Shell r = tavik_test::shell(
      dir.path(), std::string("TAVIK_GRID='") + TAVIK_GRID_EXE + "' /usr/bin/python3 '" +
                      TAVIK_EXAMPLES + "/clients/" + script + "'");
  Figures f;
  f.status = r.status;
  f.out = r.out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) f.values[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return f;
}

#define TAVIK_RUN_SCRIPT(figures, script)                \
  const Figures& figures = figures_of(script);           \
  if (figures.status == 77) GTEST_SKIP() << figures.out; \
  ASSERT_EQ(figures.status, 0) << figures.out

// The leading number of a figure ("275", "0 of 18025").
double number(const std::string& value) {
  return std::strtod(value.c_str(), nullptr);
}

// One run of each script, one test: the figures of all its traps.

// The grid description as a target keeps the rotated pole. gridarea's total is the cells'
// spherical excess on CDO's own radius, 6371000 m, unless PLANET_RADIUS says otherwise. Back
// onto a global grid, remapnn and remapdis fill every global cell; with extrapolation off only
// those in the domain (the cells whose centres lie within the outer mass points: CDO leaves
// out the outermost half cells). The legacy NaN make bad cells and distance weighting; the
// double-precision values none.
TEST(Cdo, DescriptionAreaExtrapolationLegacy) {
  TAVIK_RUN_SCRIPT(f, "cdo_traps.py");
  EXPECT_EQ(f["remapbil onto grid.txt, grid mapping"], "rotated_pole") << f.out;
  EXPECT_EQ(f["remapbil onto grid.nc, grid mapping"], "rotated_pole") << f.out;
  EXPECT_EQ(f["the two fields differ"], "no") << f.out;

  EXPECT_LT(std::abs(number(f["gridarea on the unit sphere / spherical excess of the cells - 1"])),
            1e-12)
      << f.out;
  EXPECT_EQ(f["gridarea, radius its total implies"], "6371000.000") << f.out;
  EXPECT_EQ(f["gridarea with PLANET_RADIUS=6371229, radius its total implies"], "6371229.000")
      << f.out;

  const double inside = number(f["global 1-degree cells whose centre lies in the domain's cells"]);
  EXPECT_EQ(inside, 278) << f.out;
  for (const char* op : {"remapnn", "remapdis"}) {
    const std::string name = std::string(op) + " onto r360x180";
    EXPECT_EQ(f[name + ", cells filled"], "64800") << f.out;
    const double off = number(f[name + " with REMAP_EXTRAPOLATE=off, cells filled"]);
    EXPECT_LE(off, inside) << f.out;
    EXPECT_GE(off, 0.95 * inside) << f.out;
  }

  EXPECT_EQ(f["--values=legacy, tavik-grid says"].rfind("tavik-grid: warning: 9 of the 120000 ", 0),
            0u)
      << f.out;
  EXPECT_EQ(f["--values=legacy, cells with their centre on their corners"], "9") << f.out;
  EXPECT_EQ(f["--values=legacy, remapbil falls back to distance weighting"], "yes") << f.out;
  EXPECT_EQ(f["--values=double, tavik-grid says"], "nothing") << f.out;
  EXPECT_EQ(f["--values=double, cells with their centre on their corners"], "0") << f.out;
  EXPECT_EQ(f["--values=double, remapbil falls back to distance weighting"], "no") << f.out;
}

// gdalwarp -geoloc across the antimeridian needs +lon_wrap=180; near a pole the file's lon and
// lat misplace pixels, geolocation arrays in rotated coordinates warped into a polar map
// misplace none; gdal_translate to GeoTIFF drops the geolocation, to VRT keeps it.
TEST(Gdal, AntimeridianPoleTranslate) {
  TAVIK_RUN_SCRIPT(f, "gdal_traps.py");
  EXPECT_EQ(f["antimeridian, gdalwarp -geoloc to EPSG:4326, raster width in degrees"], "360.0")
      << f.out;
  const double wrapped =
      number(f["antimeridian, gdalwarp -geoloc to +lon_wrap=180, raster width in degrees"]);
  EXPECT_GT(wrapped, 20.0) << f.out;  // the domain spans 24.4 degrees of longitude at 10N
  EXPECT_LT(wrapped, 30.0) << f.out;

  EXPECT_GT(number(f["pole, geolocation from the file's lon and lat, to EPSG:4326, pixels "
                     "misplaced"]),
            0)
      << f.out;
  const std::string rotated =
      f["pole, geolocation from rotated coordinates, to polar stereographic, pixels misplaced"];
  EXPECT_EQ(rotated.rfind("0 of ", 0), 0u) << f.out;
  EXPECT_GT(number(rotated.substr(5)), 10000) << f.out;

  EXPECT_EQ(f["gdal_translate -of GTiff, geolocation arrays"], "none") << f.out;
  EXPECT_EQ(f["gdal_translate -of GTiff, geotransform"], "none") << f.out;
  EXPECT_EQ(f["gdal_translate -of VRT, geolocation arrays"], "kept") << f.out;
}

// The corner mesh built from the bounds gets all but one row of the example's cells wrong,
// and a conservative remap onto them with it; CDO's conservative weights, applied in Python,
// are CDO's remapcon (to the single-precision field's rounding).
TEST(Xarray, CornerMeshGetsTheCellsWrongCdoWeightsDoNot) {
  TAVIK_RUN_SCRIPT(f, "xarray_cells.py");
  EXPECT_EQ(f["xarray, lat_bnds"], "('y', 'x', 'nv') (181, 91, 4)") << f.out;
  const std::string by = f.values.count("corner mesh (182, 92) by cf_xarray, cells wrong")
                             ? "corner mesh (182, 92) by cf_xarray, cells wrong"
                             : "corner mesh (182, 92) by numpy, cells wrong";
  EXPECT_EQ(f[by], "16380 of 16471") << f.out;
  EXPECT_GT(number(f["remapcon onto the mesh's cells, cells off by more than 1 m"]), 1000) << f.out;
  EXPECT_LT(number(f["CDO's conservative weights applied with scipy, largest difference from "
                     "remapcon in m"]),
            0.01)
      << f.out;
}

// Whether /usr/bin/python3 imports a module.
bool importable(const std::string& module) {
  tavik_test::TempDir dir;
  return tavik_test::shell(dir.path(), "/usr/bin/python3 -c 'import " + module + "'").status == 0;
}

// The same with the packages themselves, where they can be installed.
TEST(Xarray, CfXarrayBoundsToVertices) {
  if (!importable("cf_xarray"))
    GTEST_SKIP() << "cf_xarray not installed (not in Debian 12; pip install cf_xarray): the "
                    "same rule runs in numpy";
  TAVIK_RUN_SCRIPT(f, "xarray_cells.py");
  EXPECT_EQ(f["corner mesh (182, 92) by cf_xarray, cells wrong"], "16380 of 16471") << f.out;
}

TEST(Xarray, XesmfConservativeOntoTheMesh) {
  if (!importable("xesmf"))
    GTEST_SKIP() << "xESMF not installed (not in Debian 12; pip install xesmf): CDO's weights "
                    "stand in for it";
  TAVIK_RUN_SCRIPT(f, "xarray_cells.py");
  EXPECT_GT(number(f["xESMF conservative onto the mesh, cells off from remapcon by more than 1 m"]),
            1000)
      << f.out;
}

TEST(Pyproj, SourceCrsIsTheGeographicOneNotGeodeticCrs) {
  TAVIK_RUN_SCRIPT(f, "pyproj_crs.py");
  EXPECT_EQ(f["CRS.from_cf is a rotated (derived) CRS"], "yes") << f.out;
  EXPECT_EQ(f["geodetic_crs is the rotated CRS itself"], "yes") << f.out;
  EXPECT_GT(number(f["to geodetic_crs, largest difference from the file's lon and lat in "
                     "degrees"]),
            1.0)
      << f.out;
  EXPECT_EQ(f["source_crs is the rotated CRS itself"], "no") << f.out;
  EXPECT_LT(number(f["to source_crs, largest difference from the file's lon and lat in degrees"]),
            1e-9)
      << f.out;
}

TEST(Cartopy, PolygonsFromTheBoundsDrawEveryCellTheMeshDoesNot) {
  TAVIK_RUN_SCRIPT(f, "cartopy_cells.py");
  EXPECT_EQ(f["cartopy, cells drawn as polygons, mass points in a cell of the other colour"],
            "0 of 16471")
      << f.out;
  EXPECT_GT(number(f["cartopy, cells drawn as mesh, mass points in a cell of the other colour"]),
            5000)
      << f.out;
}

}  // namespace
