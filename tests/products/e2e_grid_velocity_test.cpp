// tavik-grid --points=velocity end to end, over the shared grids (the poles, the antimeridian,
// the south, one row or column): every velocity point is the corner its mass cells share, CDO
// finds every velocity cell sound, the grid description is the NetCDF file's grid, and the
// file and the CSV say which points they hold.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "grid_cases.h"
#include "grid_support.h"
#include "netcdf_read.h"

namespace {

using tavik::geometry::GridParameters;
using tavik_test::Made;
using tavik_test::read_doubles;
using tavik_test::shell;

class VelocityPoints : public ::testing::TestWithParam<tavik_test::GridCase> {};

// Mass cell (I, J) has its east corner at velocity point (I, J) in odd rows and (I + 1, J) in
// even rows, its west corner one velocity point further west, and its south and north corners
// at the velocity points straight below and above it, (I, J - 1) and (I, J + 1). Each
// velocity point is thus found in up to four cells.
TEST_P(VelocityPoints, AreTheCornersTheirMassCellsShare) {
  const GridParameters& p = GetParam().p;
  Made m(p, "--netcdf=mass.nc");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  ASSERT_EQ(tavik_test::tavik_grid(m.dir.path(), "--points=velocity --netcdf=v.nc").status, 0);
  const std::vector<double> lat_bnds = read_doubles(m.path("mass.nc"), "lat_bnds");
  const std::vector<double> lon_bnds = read_doubles(m.path("mass.nc"), "lon_bnds");
  const std::vector<double> lat = read_doubles(m.path("v.nc"), "lat");
  const std::vector<double> lon = read_doubles(m.path("v.nc"), "lon");
  ASSERT_EQ(lat.size(), std::size_t(p.IM) * std::size_t(p.JM));
  std::vector<int> seen(lat.size(), 0);
  int failures = 0;
  for (int64_t J = 1; J <= p.JM && failures < 5; ++J) {
    for (int64_t I = 1; I <= p.IM && failures < 5; ++I) {
      const int64_t even = J % 2 == 0 ? 1 : 0;
      // South, east, north, west: the velocity point (column, row) of each corner.
      const int64_t corner_I[4] = {I, I + even, I, I + even - 1};
      const int64_t corner_J[4] = {J - 1, J, J + 1, J};
      for (int n = 0; n < 4; ++n) {
        if (corner_I[n] < 1 || corner_I[n] > p.IM || corner_J[n] < 1 || corner_J[n] > p.JM)
          continue;
        const std::size_t v = std::size_t((corner_J[n] - 1) * p.IM + corner_I[n] - 1);
        const std::size_t b = 4 * std::size_t((J - 1) * p.IM + I - 1) + std::size_t(n);
        const bool at_pole = 90.0 - std::fabs(lat[v]) < 1e-9;
        if (std::fabs(lat_bnds[b] - lat[v]) > 1e-12 ||
            (!at_pole && std::fabs(std::remainder(lon_bnds[b] - lon[v], 360.0)) > 1e-12)) {
          ADD_FAILURE() << "corner " << n << " of mass cell " << I << "," << J << " ("
                        << lat_bnds[b] << ", " << lon_bnds[b] << ") is not velocity point "
                        << corner_I[n] << "," << corner_J[n] << " (" << lat[v] << ", " << lon[v]
                        << ")";
          ++failures;
        }
        ++seen[v];
      }
    }
  }
  // Every velocity point is a corner; inside the grid, of four cells.
  for (std::size_t v = 0; v < seen.size(); ++v) EXPECT_GE(seen[v], 1) << v;
  if (p.IM >= 3 && p.JM >= 3) {
    EXPECT_EQ(seen[std::size_t(p.IM + 1)], 4);  // velocity point (2, 2)
  }
}

TEST_P(VelocityPoints, CdoFindsEveryCellSound) {
  TAVIK_NEED_TOOL("cdo");
  const GridParameters& p = GetParam().p;
  Made m(p, "--points=velocity --netcdf=v.nc");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  const tavik_test::Shell info = shell(m.dir.path(), "cdo -s sinfo v.nc");
  EXPECT_NE(info.out.find("available : cellbounds"), std::string::npos) << info.out;
  const tavik_test::Shell verify = shell(m.dir.path(), "cdo verifygrid v.nc");
  ASSERT_EQ(verify.status, 0) << verify.out;
  EXPECT_EQ(tavik_test::verifygrid_complaints(verify.out), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Grids, VelocityPoints, ::testing::ValuesIn(tavik_test::grid_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The file names its points; the CSV numbers them as the file does, with the same values.
TEST(Velocity, TheFileAndTheCsvSayWhichPoints) {
  TAVIK_NEED_TOOL("ncdump");
  Made m({7, 5, 1.5f, 1.25f, 179.5f, -33.0f}, "--points=velocity --netcdf=v.nc --csv=v.csv");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  const tavik_test::Shell dump = shell(m.dir.path(), "ncdump -h v.nc");
  for (const char* line :
       {"lat:long_name = \"latitude of the velocity point\" ;",
        "lon:long_name = \"longitude of the velocity point\" ;",
        "I:long_name = \"index I of the velocity point within its row\" ;",
        "J:long_name = \"row J of the velocity point\" ;",
        ":title = \"velocity points of a rotated latitude-longitude E grid\" ;"}) {
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  }
  tavik_test::expect_csv_holds(m.path("v.csv"), m.path("v.nc"), 7, "i,j,lat,lon", {"lat", "lon"});
}

// The grid description of the velocity points is the velocity NetCDF file's grid: a field
// remapped onto either is the same field, and CDO finds its cells sound.
TEST(Velocity, GridDescriptionIsTheFilesGrid) {
  TAVIK_NEED_TOOL("cdo");
  Made m({30, 21, 0.5f, 0.5f, -179.0f, 70.0f}, "--points=velocity --griddes=v.txt --netcdf=v.nc");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  EXPECT_EQ(tavik_test::read_file(m.path("v.txt"))
                .rfind("# tavik-grid: the velocity points of the rotated E grid\n", 0),
            0u);
  const tavik_test::Shell verify = shell(m.dir.path(), "cdo verifygrid -const,1,v.txt");
  ASSERT_EQ(verify.status, 0) << verify.out;
  EXPECT_EQ(verify.out.find("non-convex"), std::string::npos) << verify.out;
  EXPECT_EQ(verify.out.find("clockwise"), std::string::npos) << verify.out;
  const tavik_test::Shell remap = shell(m.dir.path(),
                                        "cdo -s -f nc remapbil,v.txt -topo,r36x18 t1.nc && "
                                        "cdo -s -f nc remapbil,v.nc -topo,r36x18 t2.nc && "
                                        "cdo diffn t1.nc t2.nc");
  EXPECT_EQ(remap.status, 0) << remap.out;
  EXPECT_EQ(remap.out.find("differ"), std::string::npos) << remap.out;
}

}  // namespace
