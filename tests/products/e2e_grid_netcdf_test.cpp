// tavik-grid --netcdf end to end, read back by the tools modellers use: ncdump shows the CF
// layout, cdo takes the file as a curvilinear grid with cell bounds and a rotated mapping,
// finds no bad cell, remaps a field onto it and finds the centre's indices; GDAL reads the
// CRS. The legacy values are those of tavik's own fort.100.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/longitude.h"
#include "geometry/transform.h"
#include "grid_cases.h"
#include "grid_support.h"
#include "netcdf_read.h"

namespace {

using tavik_test::grid_cases;
using tavik_test::kExample;
using tavik_test::Made;
using tavik_test::namelist_text;
using tavik_test::shell;
using tavik_test::tavik_grid;
using tavik_test::TempDir;
using tavik_test::write_file;

std::vector<double> read_doubles(const std::string& path, const char* name) {
  return tavik_test::read_values(path, name);
}

TEST(GridNetcdf, NcdumpShowsTheCfLayout) {
  TAVIK_NEED_TOOL("ncdump");
  Made m(kExample, "--netcdf=grid.nc");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  EXPECT_EQ(m.run.out, "");
  const tavik_test::Shell dump = shell(m.dir.path(), "ncdump -h grid.nc");
  ASSERT_EQ(dump.status, 0) << dump.out;
  // No rotated coordinate variable (rlat/rlon would make cdo refuse to remap) and no
  // grid_mapping on the coordinates or their bounds.
  EXPECT_EQ(dump.out,
            "netcdf grid {\n"
            "dimensions:\n"
            "\ty = 181 ;\n"
            "\tx = 91 ;\n"
            "\tnv = 4 ;\n"
            "variables:\n"
            "\tdouble lat(y, x) ;\n"
            "\t\tlat:standard_name = \"latitude\" ;\n"
            "\t\tlat:long_name = \"latitude of the mass point\" ;\n"
            "\t\tlat:units = \"degrees_north\" ;\n"
            "\t\tlat:bounds = \"lat_bnds\" ;\n"
            "\tdouble lon(y, x) ;\n"
            "\t\tlon:standard_name = \"longitude\" ;\n"
            "\t\tlon:long_name = \"longitude of the mass point\" ;\n"
            "\t\tlon:units = \"degrees_east\" ;\n"
            "\t\tlon:bounds = \"lon_bnds\" ;\n"
            "\tdouble lat_bnds(y, x, nv) ;\n"
            "\tdouble lon_bnds(y, x, nv) ;\n"
            "\tint rotated_pole ;\n"
            "\t\trotated_pole:grid_mapping_name = \"rotated_latitude_longitude\" ;\n"
            "\t\trotated_pole:grid_north_pole_latitude = 50. ;\n"
            "\t\trotated_pole:grid_north_pole_longitude = 83. ;\n"
            "\t\trotated_pole:north_pole_grid_longitude = 0. ;\n"
            "\t\trotated_pole:earth_radius = 6371229. ;\n"
            "\tint I(y, x) ;\n"
            "\t\tI:long_name = \"index I of the mass point within its row\" ;\n"
            "\t\tI:coordinates = \"lon lat\" ;\n"
            "\t\tI:grid_mapping = \"rotated_pole\" ;\n"
            "\tint J(y, x) ;\n"
            "\t\tJ:long_name = \"row J of the mass point\" ;\n"
            "\t\tJ:coordinates = \"lon lat\" ;\n"
            "\t\tJ:grid_mapping = \"rotated_pole\" ;\n"
            "\n"
            "// global attributes:\n"
            "\t\t:Conventions = \"CF-1.8\" ;\n"
            "\t\t:title = \"mass points of a rotated latitude-longitude E grid\" ;\n"
            "\t\t:source = \"tavik-grid 0.1.0\" ;\n"
            "\t\t:coordinate_values = \"double: double-precision rotated-pole transform\" ;\n"
            "\t\t:IM = 91 ;\n"
            "\t\t:JM = 181 ;\n"
            "\t\t:DLMD = 0.0833333f ;\n"
            "\t\t:DPHD = 0.0769231f ;\n"
            "\t\t:TLM0D = -97.f ;\n"
            "\t\t:TPH0D = 40.f ;\n"
            "}\n");
  // NetCDF-4 (HDF5) storage, chunked.
  const tavik_test::Shell kind = shell(m.dir.path(), "ncdump -k grid.nc");
  EXPECT_EQ(kind.out, "netCDF-4\n");
}

TEST(GridNetcdf, SouthernCentreAndOptionsReachTheFile) {
  TAVIK_NEED_TOOL("ncdump");
  Made m({120, 200, 0.15f, 0.15f, -60.0f, -45.0f},
         "--netcdf=grid.nc --no-bounds --deflate=4 --chunk=16x30 --values=legacy");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  const tavik_test::Shell dump = shell(m.dir.path(), "ncdump -hs grid.nc");
  EXPECT_NE(dump.out.find("grid_north_pole_latitude = 45. ;"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("grid_north_pole_longitude = -60. ;"), std::string::npos);
  EXPECT_NE(dump.out.find("north_pole_grid_longitude = 180. ;"), std::string::npos);
  EXPECT_NE(dump.out.find("lat:_ChunkSizes = 16, 30 ;"), std::string::npos);
  EXPECT_NE(dump.out.find("lat:_DeflateLevel = 4 ;"), std::string::npos);
  EXPECT_NE(dump.out.find("coordinate_values = \"legacy"), std::string::npos);
  for (const char* absent : {"\tnv = ", ", nv)", "bounds", "lat_bnds", "lon_bnds"}) {
    EXPECT_EQ(dump.out.find(absent), std::string::npos) << absent;
  }
}

class GridCdo : public ::testing::TestWithParam<tavik_test::GridCase> {};

TEST_P(GridCdo, SinfoSeesACurvilinearGridWithBoundsAndNoBadCell) {
  TAVIK_NEED_TOOL("cdo");
  const tavik::geometry::GridParameters& p = GetParam().p;
  Made m(p, "--netcdf=grid.nc");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  const tavik_test::Shell info = shell(m.dir.path(), "cdo -s sinfo grid.nc");
  ASSERT_EQ(info.status, 0) << info.out;
  const std::string points =
      "curvilinear              : points=" + std::to_string(int64_t{p.IM} * p.JM) + " (" +
      std::to_string(p.IM) + "x" + std::to_string(p.JM) + ")";
  EXPECT_NE(info.out.find(points), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("available : cellbounds"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("mapping : rotated_latitude_longitude"), std::string::npos) << info.out;

  // verifygrid says only how many cells there are and where they lie; any other line is a
  // complaint about a cell (duplicate or collapsed corners, clockwise or non-convex cells,
  // centres outside their cells).
  const tavik_test::Shell verify = shell(m.dir.path(), "cdo verifygrid grid.nc");
  ASSERT_EQ(verify.status, 0) << verify.out;
  std::istringstream lines(verify.out);
  std::string line;
  while (std::getline(lines, line)) {
    const bool known = line.find("Grid consists of") != std::string::npos ||
                       line.find("cells have 4 vertices") != std::string::npos ||
                       line.find("lon :") != std::string::npos ||
                       line.find("lat :") != std::string::npos ||
                       line.find("Processed") != std::string::npos || line.empty();
    EXPECT_TRUE(known) << line;
  }
}

TEST_P(GridCdo, RemapbilPutsAFieldOnTheGrid) {
  TAVIK_NEED_TOOL("cdo");
  const tavik::geometry::GridParameters& p = GetParam().p;
  Made m(p, "--netcdf=grid.nc");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  // A smooth field of the geographic latitude on a global 1-degree grid, remapped: every
  // value must be near the latitude of its point.
  const tavik_test::Shell remap = shell(
      m.dir.path(), "cdo -s -f nc -remapbil,grid.nc -expr,'f=clat(topo)' -topo,r360x180 f.nc");
  ASSERT_EQ(remap.status, 0) << remap.out;
  const std::vector<double> f = read_doubles(m.dir / "f.nc", "f");
  const std::vector<double> lat = read_doubles(m.dir / "grid.nc", "lat");
  ASSERT_EQ(f.size(), lat.size());
  for (std::size_t k = 0; k < f.size(); ++k) {
    if (std::fabs(lat[k]) < 89.0) {
      ASSERT_NEAR(f[k], lat[k], 1.0) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, GridCdo, ::testing::ValuesIn(grid_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// cdo's nearest neighbour of the centre (TLM0D, TPH0D) is the centre mass point.
TEST(GridNetcdf, RemapnnOfTheCentreGivesItsIndices) {
  TAVIK_NEED_TOOL("cdo");
  const struct {
    tavik::geometry::GridParameters p;
    int I, J;
  } cases[] = {
      {kExample, 46, 91},
      {{151, 101, 0.2f, 0.2f, 180.0f, 30.0f}, 76, 51},
      {{121, 201, 0.15f, 0.15f, -60.0f, -45.0f}, 61, 101},
  };
  for (const auto& c : cases) {
    Made m(c.p, "--netcdf=grid.nc");
    ASSERT_EQ(m.run.status, 0) << m.run.out;
    char op[128];
    std::snprintf(op, sizeof op, "remapnn,lon=%g_lat=%g", double(c.p.TLM0D), double(c.p.TPH0D));
    const tavik_test::Shell nn = shell(
        m.dir.path(), std::string("cdo -s outputtab,name,value -") + op + " -selname,I,J grid.nc");
    ASSERT_EQ(nn.status, 0) << nn.out;
    std::istringstream in(nn.out);
    std::string header_hash, h1, h2, name1, name2;
    int I = 0, J = 0;
    std::getline(in, h1);
    in >> name1 >> I >> name2 >> J;
    EXPECT_EQ(name1, "I") << nn.out;
    EXPECT_EQ(I, c.I) << nn.out;
    EXPECT_EQ(name2, "J") << nn.out;
    EXPECT_EQ(J, c.J) << nn.out;
  }
}

TEST(GridNetcdf, GdalReadsTheRotatedPole) {
  TAVIK_NEED_TOOL("gdalsrsinfo");
  Made m(kExample, "--netcdf=grid.nc");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  const tavik_test::Shell srs = shell(m.dir.path(), "gdalsrsinfo -o proj4 NETCDF:grid.nc:I");
  ASSERT_EQ(srs.status, 0) << srs.out;
  EXPECT_NE(srs.out.find("+proj=ob_tran +o_proj=longlat"), std::string::npos) << srs.out;
  EXPECT_NE(srs.out.find("+o_lat_p=50"), std::string::npos) << srs.out;
  // lon_0 is the centre's longitude, in whichever turn GDAL writes it.
  const std::size_t at = srs.out.find("+lon_0=");
  ASSERT_NE(at, std::string::npos) << srs.out;
  const double lon_0 = std::strtod(srs.out.c_str() + at + 7, nullptr);
  EXPECT_EQ(std::remainder(lon_0 - (-97.0), 360.0), 0.0) << srs.out;
}

// The value a field of fort.100 with `digits` significant digits shows: the float's exact
// decimal expansion (the C library prints it in full) rounded once at the last digit, half away
// from zero.
double shown(double v, std::size_t sig) {
  if (std::isnan(v)) return v;
  char text[64];
  std::snprintf(text, sizeof text, "%.40e", double(float(v)));
  std::string digits;
  const char* t = text + (text[0] == '-' ? 1 : 0);
  for (const char* c = t; *c != 'e'; ++c) {
    if (*c != '.') digits += *c;
  }
  int exponent = std::atoi(std::strchr(text, 'e') + 1);
  std::string kept = digits.substr(0, sig);
  if (digits[sig] >= '5') {
    int i = static_cast<int>(sig) - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      kept = "1" + kept.substr(0, sig - 1);
      ++exponent;
    }
  }
  const std::string rounded = std::string(text[0] == '-' ? "-" : "") + kept[0] + "." +
                              kept.substr(1) + "e" + std::to_string(exponent);
  return std::strtod(rounded.c_str(), nullptr);
}

// The significant digits of a field: those of its mantissa after any leading zeros.
std::size_t significant_digits(const std::string& field) {
  std::size_t n = 0;
  bool leading = true;
  for (char c : field) {
    if (c == 'E' || c == 'e') break;
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++n;
  }
  return n;
}

::testing::AssertionResult same_value(double value, const std::string& field) {
  const double recorded = std::strtod(field.c_str(), nullptr);
  const double shown_value = shown(value, significant_digits(field));
  if (std::isnan(shown_value) ? std::isnan(recorded) : shown_value == recorded) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << shown_value << " where fort.100 has " << field;
}

// --values=legacy carries tavik's single-precision values: every value is a float, and it is
// the value fort.100 shows in its digits, NaN where fort.100 has NaN (near the pole);
// the corners stay finite. On the example the double transform differs from the legacy values
// where the legacy arithmetic is coarse (on the rotated centre meridian).
TEST(GridNetcdf, LegacyValuesAreThoseOfTheRecords) {
  const tavik::geometry::GridParameters near_pole{50, 60, 0.1f, 0.1f, 20.0f, 89.0f};
  for (const tavik::geometry::GridParameters& p : {kExample, near_pole}) {
    Made m(p, "--netcdf=legacy.nc --values=legacy");
    ASSERT_EQ(m.run.status, 0) << m.run.out;
    const tavik_test::Shell legacy_run = shell(m.dir.path(), std::string("'") + TAVIK_EXE + "'");
    ASSERT_EQ(legacy_run.status, 0) << legacy_run.out;
    const std::vector<double> lat = read_doubles(m.dir / "legacy.nc", "lat");
    const std::vector<double> lon = read_doubles(m.dir / "legacy.nc", "lon");
    const std::vector<double> lon_bnds = read_doubles(m.dir / "legacy.nc", "lon_bnds");
    std::istringstream records(tavik_test::read_file(m.dir / "fort.100"));
    std::size_t k = 0, nans = 0;
    int I, J;
    std::string lat_text, lon_text;
    while (records >> I >> J >> lat_text >> lon_text) {
      ASSERT_LT(k, lat.size());
      EXPECT_EQ(I, int(k % std::size_t(p.IM)) + 1);
      EXPECT_EQ(J, int(k / std::size_t(p.IM)) + 1);
      EXPECT_TRUE(std::isnan(lat[k]) || lat[k] == double(float(lat[k])));
      EXPECT_TRUE(std::isnan(lon[k]) || lon[k] == double(float(lon[k])));
      EXPECT_TRUE(same_value(lat[k], lat_text)) << I << "," << J;
      EXPECT_TRUE(same_value(lon[k], lon_text)) << I << "," << J;
      nans += std::isnan(lon[k]) ? 1 : 0;
      for (int n = 0; n < 4; ++n) EXPECT_TRUE(std::isfinite(lon_bnds[4 * k + n])) << I << "," << J;
      ++k;
    }
    EXPECT_EQ(k, lat.size());
    // Bit for bit, beyond the digits of the records: the whole-grid transform of the legacy
    // run, converted to degrees the way its records are.
    const auto n = static_cast<std::size_t>(p.IM) * static_cast<std::size_t>(p.JM);
    std::vector<float> GLAT(n), GLON(n);
    tavik::geometry::geographic(GLAT.data(), GLON.data(), p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D,
                                p.TPH0D);
    for (std::size_t q = 0; q < n; ++q) {
      tavik::geometry::record_degrees(GLAT[q], GLON[q]);
      ASSERT_EQ(std::bit_cast<uint32_t>(float(lat[q])), std::bit_cast<uint32_t>(GLAT[q])) << q;
      ASSERT_EQ(std::bit_cast<uint32_t>(float(lon[q])), std::bit_cast<uint32_t>(GLON[q])) << q;
    }
    if (p.TPH0D == near_pole.TPH0D) {
      EXPECT_GT(nans, 0u);  // the case this grid is here for
    }
  }
  Made m(kExample, "--netcdf=legacy.nc --values=legacy");
  ASSERT_EQ(tavik_grid(m.dir.path(), "--netcdf=double.nc").status, 0);
  const std::size_t worst = (113 - 1) * 91 + (46 - 1);
  EXPECT_NEAR(read_doubles(m.dir / "legacy.nc", "lon")[worst], -97.02798, 1e-5);
  EXPECT_NEAR(read_doubles(m.dir / "double.nc", "lon")[worst], -97.0, 1e-9);
}

}  // namespace
