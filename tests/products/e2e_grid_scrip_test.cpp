// tavik-grid --scrip end to end: the SCRIP layout, the same cells as the CF file's, and the file
// used the way it is meant for, conservative remapping: NCO's ncremap (its own conservative
// algorithm) builds weights from a global 1-degree grid to the grid and back, and CDO builds
// its own onto it and remaps with remapcon, for four domains (the example, over the North Pole,
// centred on the antimeridian, in the south), mass and velocity cells.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "grid_cases.h"
#include "grid_support.h"
#include "netcdf_read.h"

namespace {

using tavik::geometry::GridParameters;
using tavik_test::GridCase;
using tavik_test::Made;
using tavik_test::read_doubles;
using tavik_test::read_variable;
using tavik_test::shell;

// The layout, corners included even with --no-bounds: the cells are what the file is.
TEST(Scrip, Layout) {
  TAVIK_NEED_TOOL("ncdump");
  Made m({3, 2, 1.0f, 1.0f, 10.0f, 50.0f}, "--scrip=s.nc --no-bounds");
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  EXPECT_EQ(m.run.out, "");
  const tavik_test::Shell dump = shell(m.dir.path(), "ncdump -h s.nc");
  EXPECT_EQ(dump.out,
            "netcdf s {\n"
            "dimensions:\n"
            "\tgrid_size = 6 ;\n"
            "\tgrid_corners = 4 ;\n"
            "\tgrid_rank = 2 ;\n"
            "variables:\n"
            "\tint grid_dims(grid_rank) ;\n"
            "\tdouble grid_center_lat(grid_size) ;\n"
            "\t\tgrid_center_lat:units = \"degrees\" ;\n"
            "\tdouble grid_center_lon(grid_size) ;\n"
            "\t\tgrid_center_lon:units = \"degrees\" ;\n"
            "\tint grid_imask(grid_size) ;\n"
            "\t\tgrid_imask:units = \"unitless\" ;\n"
            "\tdouble grid_corner_lat(grid_size, grid_corners) ;\n"
            "\t\tgrid_corner_lat:units = \"degrees\" ;\n"
            "\tdouble grid_corner_lon(grid_size, grid_corners) ;\n"
            "\t\tgrid_corner_lon:units = \"degrees\" ;\n"
            "\tdouble grid_area(grid_size) ;\n"
            "\t\tgrid_area:units = \"steradian\" ;\n"
            "\t\tgrid_area:long_name = \"area of the cell on the unit sphere\" ;\n"
            "\n"
            "// global attributes:\n"
            "\t\t:title = \"cells of the mass points of a rotated latitude-longitude E grid, "
            "corners anticlockwise\" ;\n"
            "\t\t:source = \"tavik-grid 0.1.0\" ;\n"
            "}\n");
  EXPECT_EQ(read_variable<int>(m.path("s.nc"), "grid_dims"), (std::vector<int>{3, 2}));
  EXPECT_EQ(read_variable<int>(m.path("s.nc"), "grid_imask"), std::vector<int>(6, 1));
}

// The cells are those of the CF file: centres, the corners anticlockwise from the southern
// one, and the areas on the unit sphere; for the velocity points too.
TEST(Scrip, TheCellsOfTheNetcdfFile) {
  for (const tavik_test::Points& points : tavik_test::kBothKinds) {
    Made m({30, 21, 0.5f, 0.5f, -179.0f, 70.0f},
           std::string("--scrip=s.nc --netcdf=g.nc --area") + points.option);
    ASSERT_EQ(m.run.status, 0) << m.run.out;
    EXPECT_EQ(read_doubles(m.path("s.nc"), "grid_center_lat"), read_doubles(m.path("g.nc"), "lat"));
    EXPECT_EQ(read_doubles(m.path("s.nc"), "grid_center_lon"), read_doubles(m.path("g.nc"), "lon"));
    EXPECT_EQ(read_doubles(m.path("s.nc"), "grid_corner_lat"),
              read_doubles(m.path("g.nc"), "lat_bnds"));
    EXPECT_EQ(read_doubles(m.path("s.nc"), "grid_corner_lon"),
              read_doubles(m.path("g.nc"), "lon_bnds"));
    const std::vector<double> sr = read_doubles(m.path("s.nc"), "grid_area");
    const std::vector<double> m2 = read_doubles(m.path("g.nc"), "cell_area");
    ASSERT_EQ(sr.size(), m2.size());
    for (std::size_t k = 0; k < sr.size(); ++k) {
      EXPECT_NEAR(sr[k] * 6371229.0 * 6371229.0 / m2[k], 1.0, 1e-15) << k;
    }
  }
}

// A map file of ncremap: the weights S of the links (row: destination cell, col: source
// cell, both from 1) and each side's cell areas, fractions taking part, and centres.
struct Map {
  std::vector<double> S, area_a, area_b, frac_a, frac_b, xc_a, yc_a;
  std::vector<int> row, col;
  explicit Map(const std::string& path)
      : S(read_doubles(path, "S")),
        area_a(read_doubles(path, "area_a")),
        area_b(read_doubles(path, "area_b")),
        frac_a(read_doubles(path, "frac_a")),
        frac_b(read_doubles(path, "frac_b")),
        xc_a(read_doubles(path, "xc_a")),
        yc_a(read_doubles(path, "yc_a")),
        row(read_variable<int>(path, "row")),
        col(read_variable<int>(path, "col")) {}
  // The destination field of a source field.
  std::vector<double> apply(const std::vector<double>& f) const {
    std::vector<double> out(area_b.size(), 0.0);
    for (std::size_t k = 0; k < S.size(); ++k) out[row[k] - 1] += S[k] * f[col[k] - 1];
    return out;
  }
  // A field's integral over the destination cells, and over the part of the source cells that
  // takes part.
  double destination_integral(const std::vector<double>& f) const {
    long double sum = 0;
    for (std::size_t k = 0; k < f.size(); ++k) sum += area_b[k] * f[k];
    return static_cast<double>(sum);
  }
  double source_integral(const std::vector<double>& f) const {
    long double sum = 0;
    for (std::size_t k = 0; k < f.size(); ++k) sum += area_a[k] * frac_a[k] * f[k];
    return static_cast<double>(sum);
  }
};

double largest_difference(const std::vector<double>& a, const std::vector<double>& b) {
  double worst = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, std::fabs(a[k] - b[k]));
  return worst;
}

struct RemapCase {
  GridCase grid;
  tavik_test::Points points;
};
void PrintTo(const RemapCase& c, std::ostream* os) {
  *os << c.grid.name << " " << c.points.name();
}

std::vector<RemapCase> remap_cases(bool every) {
  std::vector<RemapCase> cases;
  for (const GridCase& g : tavik_test::geometry_cases()) {
    for (const tavik_test::Points& points : tavik_test::kBothKinds) {
      // Over the North Pole the pole is a velocity point: the centre of a velocity cell. NCO
      // 5.1's weights miss most of a cell that holds a pole inside it (its overlaps with the
      // global grid add up to a quarter of this one; however its corners' longitudes are
      // written, never the whole), so that case is CDO's alone. A pole at a cell's corner, as
      // for the mass cells there, NCO takes.
      if (every || !points.velocity || std::string(g.name) != "over_the_north_pole")
        cases.push_back({g, points});
    }
  }
  return cases;
}

std::string case_name(const ::testing::TestParamInfo<RemapCase>& info) {
  return std::string(info.param.grid.name) + "_" + info.param.points.name();
}

// The SCRIP file of a case's cells, s.nc, in a directory of its own.
class Remap : public ::testing::TestWithParam<RemapCase> {
 protected:
  void SetUp() override {
    made_ = std::make_unique<Made>(GetParam().grid.p,
                                   std::string("--scrip=s.nc") + GetParam().points.option);
    ASSERT_EQ(made_->run.status, 0) << made_->run.out;
  }
  const Made& made() const { return *made_; }

 private:
  std::unique_ptr<Made> made_;
};

class NcoRemap : public Remap {};

TEST_P(NcoRemap, GlobalToTheGridAndBackKeepsConstantsAndIntegrals) {
  TAVIK_NEED_TOOL("ncremap");
  const Made& m = made();
  const tavik_test::Shell maps = shell(
      m.dir.path(),
      "ncremap -G ttl='global 1 degree'#latlon=180,360#lat_typ=uni#lon_typ=grn_wst -g global.nc"
      " && ncremap -a nco -s global.nc -g s.nc -m forward.nc"
      " && ncremap -a nco -s s.nc -g global.nc -m back.nc");
  ASSERT_EQ(maps.status, 0) << maps.out;
  const Map forward(m.path("forward.nc")), back(m.path("back.nc"));
  const std::vector<double> ours = read_doubles(m.path("s.nc"), "grid_area");
  ASSERT_EQ(forward.area_b.size(), ours.size());

  // NCO's own areas of the cells are ours; every cell lies wholly on the global grid.
  for (std::size_t k = 0; k < ours.size(); ++k) {
    ASSERT_NEAR(forward.area_b[k] / ours[k], 1.0, 1e-9) << k;
    ASSERT_NEAR(forward.frac_b[k], 1.0, 1e-12) << k;
    ASSERT_NEAR(back.frac_a[k], 1.0, 1e-12) << k;
  }
  // A constant stays constant on the grid.
  const std::vector<double> one(forward.area_a.size(), 1.0);
  EXPECT_LT(largest_difference(forward.apply(one), std::vector<double>(ours.size(), 1.0)), 1e-12);
  // A smooth field's integral over the domain is kept going to the grid and coming back.
  std::vector<double> f(forward.area_a.size());
  for (std::size_t k = 0; k < f.size(); ++k) {
    const double lat = forward.yc_a[k] * M_PI / 180, lon = forward.xc_a[k] * M_PI / 180;
    f[k] = 2.0 + std::sin(lat) + std::cos(lat) * std::cos(lat) * std::cos(2.0 * lon);
  }
  const std::vector<double> on_grid = forward.apply(f);
  const double integral = forward.destination_integral(on_grid);
  EXPECT_NEAR(integral / forward.source_integral(f), 1.0, 1e-10);
  const std::vector<double> returned = back.apply(on_grid);
  EXPECT_NEAR(back.destination_integral(returned) / integral, 1.0, 1e-10);
  EXPECT_NEAR(back.source_integral(on_grid) / integral, 1.0, 1e-10);
  // Back on the global grid a constant fills each cell by the share of it the domain covers,
  // and those shares add up to the domain.
  const std::vector<double> covered = back.apply(std::vector<double>(ours.size(), 1.0));
  EXPECT_LT(largest_difference(covered, back.frac_b), 1e-12);
  long double domain = 0;
  for (double a : ours) domain += a;
  EXPECT_NEAR(back.destination_integral(back.frac_b) / static_cast<double>(domain), 1.0, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Domains, NcoRemap, ::testing::ValuesIn(remap_cases(false)), case_name);

class CdoRemap : public Remap {};

// CDO takes the SCRIP file as the target grid: its weights cover every cell whole, and
// remapcon keeps a constant, for every case (a velocity cell around the pole included).
TEST_P(CdoRemap, RemapconTakesTheFileAsItsTarget) {
  TAVIK_NEED_TOOL("cdo");
  const Made& m = made();
  const GridParameters& p = GetParam().grid.p;
  const tavik_test::Shell cdo =
      shell(m.dir.path(),
            "cdo -s gencon,s.nc -const,1,r360x180 weights.nc"
            " && cdo -s -f nc -b F64 remapcon,s.nc -const,1,r360x180 one.nc");
  ASSERT_EQ(cdo.status, 0) << cdo.out;
  const std::vector<double> frac = read_doubles(m.path("weights.nc"), "dst_grid_frac");
  const std::vector<double> one = read_doubles(m.path("one.nc"), "const");
  const std::size_t n = std::size_t(p.IM) * std::size_t(p.JM);
  ASSERT_EQ(frac.size(), n);
  ASSERT_EQ(one.size(), n);
  EXPECT_LT(largest_difference(frac, std::vector<double>(n, 1.0)), 1e-12);
  EXPECT_LT(largest_difference(one, std::vector<double>(n, 1.0)), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Domains, CdoRemap, ::testing::ValuesIn(remap_cases(true)), case_name);

}  // namespace
