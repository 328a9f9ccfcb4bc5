// tavik-grid --area end to end, for the mass and the velocity cells of four domains (the
// example, over the North Pole, centred on the antimeridian, in the south): the cells' areas
// add up to the area of the domain they tile, worked out here as one spherical polygon, and
// each is the area cdo gridarea finds for the cell from its corners.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "grid_cases.h"
#include "grid_support.h"
#include "netcdf_read.h"

namespace {

using tavik::geometry::GridParameters;
using tavik_test::kBothKinds;
using tavik_test::Made;
using tavik_test::Points;

constexpr double kRadius = 6371229.0;  // the sphere the CRS names, m

struct Rotated {
  double tlm, tph;
};

// The outer boundary of the cells, anticlockwise, in rotated coordinates: the cell of point
// (I, J) at column c has the corners (c, J - 1), (c + 1, J), (c, J + 1), (c - 1, J). Along row 1
// the west and south corners of each cell, up the east side the east corner of each row's last
// cell, along the last row westward the north and west corners, down the west side the west
// corner of each row's first cell.
std::vector<Rotated> boundary(const GridParameters& p, bool velocity) {
  auto at = [&p](int64_t c, int64_t j) {
    return Rotated{tavik_test::rotated_lon(p, c), tavik_test::rotated_lat(p, j)};
  };
  auto c_of = [velocity](int64_t I, int64_t J) { return tavik_test::column_of(velocity, I, J); };
  std::vector<Rotated> b;
  for (int64_t I = 1; I <= p.IM; ++I) {
    b.push_back(at(c_of(I, 1) - 1, 1));
    b.push_back(at(c_of(I, 1), 0));
  }
  for (int64_t J = 1; J <= p.JM; ++J) b.push_back(at(c_of(p.IM, J) + 1, J));
  for (int64_t I = p.IM; I >= 1; --I) {
    b.push_back(at(c_of(I, p.JM), p.JM + 1));
    b.push_back(at(c_of(I, p.JM) - 1, p.JM));
  }
  for (int64_t J = p.JM - 1; J >= 2; --J) b.push_back(at(c_of(1, J) - 1, J));
  return b;
}

// The solid angle of a spherical polygon with great-circle sides: the signed triangles from
// the grid's centre (rotated (0, 0), inside the domain) to each side, tan(E / 2) = a . (b x c) /
// (1 + a . b + b . c + c . a), in long double. A turn of the sphere keeps areas, so rotated
// coordinates serve.
long double polygon_solid_angle(const std::vector<Rotated>& ring) {
  const long double d = 3.14159265358979323846264338327950288L / 180;
  auto unit = [d](const Rotated& r, long double v[3]) {
    v[0] = std::cos(r.tph * d) * std::cos(r.tlm * d);
    v[1] = std::cos(r.tph * d) * std::sin(r.tlm * d);
    v[2] = std::sin(r.tph * d);
  };
  const long double o[3] = {1, 0, 0};
  long double sum = 0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    long double b[3], c[3];
    unit(ring[k], b);
    unit(ring[(k + 1) % ring.size()], c);
    const long double triple = o[0] * (b[1] * c[2] - b[2] * c[1]) +
                               o[1] * (b[2] * c[0] - b[0] * c[2]) +
                               o[2] * (b[0] * c[1] - b[1] * c[0]);
    const long double dots = 1 + (o[0] * b[0] + o[1] * b[1] + o[2] * b[2]) +
                             (b[0] * c[0] + b[1] * c[1] + b[2] * c[2]) +
                             (c[0] * o[0] + c[1] * o[1] + c[2] * o[2]);
    sum += 2 * std::atan2(triple, dots);
  }
  return sum;
}

class AreasOf : public ::testing::TestWithParam<tavik_test::GridCase> {};

TEST_P(AreasOf, AddUpToTheAreaOfTheDomain) {
  const GridParameters& p = GetParam().p;
  for (const Points& kind : kBothKinds) {
    Made m(p, std::string("--netcdf=g.nc --area") + kind.option);
    ASSERT_EQ(m.run.status, 0) << m.run.out;
    const std::vector<double> area = tavik_test::read_doubles(m.path("g.nc"), "cell_area");
    ASSERT_EQ(area.size(), std::size_t(p.IM) * std::size_t(p.JM));
    long double sum = 0;
    for (double a : area) sum += a;
    const long double domain = polygon_solid_angle(boundary(p, kind.velocity)) * kRadius * kRadius;
    EXPECT_NEAR(static_cast<double>(sum / domain), 1.0, 1e-9)
        << kind.name() << ": " << static_cast<double>(sum) << " m2, " << static_cast<double>(domain)
        << " m2";
  }
}

// cdo gridarea works out each cell's area from its corners in the file (a file without
// cell_area, which cdo would take as it stands) on the sphere PLANET_RADIUS names.
TEST_P(AreasOf, EachIsTheAreaCdoFindsForItsCell) {
  TAVIK_NEED_TOOL("cdo");
  const GridParameters& p = GetParam().p;
  for (const Points& kind : kBothKinds) {
    Made m(p, std::string("--netcdf=g.nc --area") + kind.option);
    ASSERT_EQ(m.run.status, 0) << m.run.out;
    Made plain(p, std::string("--netcdf=cells.nc") + kind.option);
    ASSERT_EQ(plain.run.status, 0) << plain.run.out;
    const tavik_test::Shell cdo =
        tavik_test::shell(plain.dir.path(), "PLANET_RADIUS=6371229 cdo -s gridarea cells.nc a.nc");
    ASSERT_EQ(cdo.status, 0) << cdo.out;
    const std::vector<double> ours = tavik_test::read_doubles(m.path("g.nc"), "cell_area");
    const std::vector<double> cdos = tavik_test::read_doubles(plain.path("a.nc"), "cell_area");
    ASSERT_EQ(ours.size(), cdos.size());
    int failures = 0;
    for (std::size_t k = 0; k < ours.size() && failures < 5; ++k) {
      if (std::fabs(cdos[k] / ours[k] - 1.0) > 1e-9) {
        ADD_FAILURE() << kind.name() << " cell " << k % p.IM + 1 << "," << k / p.IM + 1 << ": "
                      << ours[k] << " m2, cdo " << cdos[k];
        ++failures;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Domains, AreasOf, ::testing::ValuesIn(tavik_test::geometry_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
