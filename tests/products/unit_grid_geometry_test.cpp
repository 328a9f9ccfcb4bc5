// The double-precision coordinates of the products against PROJ's rotated pole (ob_tran), point
// by point and corner by corner, of the mass points and of the velocity points, on grids that
// cover the poles, the antimeridian and the south. The PROJ string is the one the products publish,
// so the test also shows that the CRS they name is the CRS of their coordinates.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <string>

#include "geometry/rotated_grid.h"
#include "grid_cases.h"
#include "products/coordinates.h"
#include "products/crs.h"

namespace {

using tavik::geometry::PointKind;
using tavik_test::GridCase;
using tavik_test::rotated_lat;
using tavik_test::rotated_lon;

constexpr double kTolerance = 1e-9;  // degrees

class Oracle {
 public:
  explicit Oracle(const std::string& definition) {
    ctx_ = proj_context_create();
    pj_ = proj_create(ctx_, definition.c_str());
  }
  ~Oracle() {
    if (pj_ != nullptr) proj_destroy(pj_);
    proj_context_destroy(ctx_);
  }
  bool ok() const { return pj_ != nullptr; }

  // Rotated longitude and latitude (degrees) to geographic (degrees). The inverse of ob_tran
  // over longlat takes and gives radians on both sides.
  void geographic(double tlm, double tph, double& lat, double& lon) const {
    const double to_rad = M_PI / 180.0;
    const PJ_COORD g = proj_trans(pj_, PJ_INV, proj_coord(tlm * to_rad, tph * to_rad, 0, 0));
    lon = g.lp.lam / to_rad;
    lat = g.lp.phi / to_rad;
  }

 private:
  PJ_CONTEXT* ctx_;
  PJ* pj_ = nullptr;
};

double lon_difference(double a, double b) {
  return std::fabs(std::remainder(a - b, 360.0));
}

// A point agrees when its latitude does and its longitude does wherever a longitude is defined
// (closer than 1e-6 degrees to a pole every longitude names nearly the same place).
::testing::AssertionResult same_point(double lat, double lon, double ref_lat, double ref_lon) {
  if (!std::isfinite(lat) || !std::isfinite(lon)) return ::testing::AssertionFailure() << "NaN";
  if (std::fabs(lat - ref_lat) > kTolerance) {
    return ::testing::AssertionFailure() << "lat " << lat << " PROJ " << ref_lat;
  }
  if (90.0 - std::fabs(ref_lat) > 1e-6 && lon_difference(lon, ref_lon) > kTolerance) {
    return ::testing::AssertionFailure() << "lon " << lon << " PROJ " << ref_lon;
  }
  return ::testing::AssertionSuccess();
}

class GeometryAgainstProj : public ::testing::TestWithParam<GridCase> {};

// Mass points at column c = 2 (I - 1) + (J + 1) mod 2, velocity points at 2 (I - 1) + J mod 2
// (the other set of columns); the cell of either around it.
TEST_P(GeometryAgainstProj, EveryPointAndCornerAgreesWithObTran) {
  const tavik::geometry::GridParameters& p = GetParam().p;
  const tavik::products::Grid grid(p);
  const Oracle oracle(tavik::products::proj_string(grid));
  ASSERT_TRUE(oracle.ok()) << tavik::products::proj_string(grid);
  for (const PointKind kind : {PointKind::mass, PointKind::velocity}) {
    const tavik::products::Coordinates coordinates(grid, tavik::products::Values::exact_double,
                                                   kind, {true});
    tavik::products::Band band;
    coordinates.fill(1, p.JM, band);
    ASSERT_EQ(band.rows, p.JM);
    const char* const name = kind == PointKind::mass ? "mass point " : "velocity point ";
    int failures = 0;
    for (int64_t J = 1; J <= p.JM && failures < 5; ++J) {
      for (int64_t I = 1; I <= p.IM && failures < 5; ++I) {
        const auto k = static_cast<std::size_t>((J - 1) * p.IM + I - 1);
        const int64_t c = tavik_test::column_of(kind == PointKind::velocity, I, J);
        double lat, lon;
        oracle.geographic(rotated_lon(p, c), rotated_lat(p, J), lat, lon);
        if (auto r = same_point(band.lat[k], band.lon[k], lat, lon); !r) {
          ADD_FAILURE() << name << I << "," << J << ": " << r.message();
          ++failures;
        }
        EXPECT_GT(band.lon[k], -180.0);
        EXPECT_LE(band.lon[k], 180.0);
        // South, east, north, west: the points of the other kind around the point.
        const int64_t corner_c[4] = {c, c + 1, c, c - 1};
        const int64_t corner_j[4] = {J - 1, J, J + 1, J};
        for (int n = 0; n < 4; ++n) {
          oracle.geographic(rotated_lon(p, corner_c[n]), rotated_lat(p, corner_j[n]), lat, lon);
          if (auto r = same_point(band.lat_bnds[4 * k + n], band.lon_bnds[4 * k + n], lat, lon);
              !r) {
            ADD_FAILURE() << "corner " << n << " of " << name << I << "," << J << ": "
                          << r.message();
            ++failures;
          }
          // Corners stay on their point's side of the antimeridian.
          EXPECT_LE(std::fabs(band.lon_bnds[4 * k + n] - band.lon[k]), 180.0);
        }
      }
    }
  }
}

// Bands of any size, computed on any number of threads, hold the same values, angles and
// areas included.
TEST_P(GeometryAgainstProj, BandsOfAnySizeGiveTheSameValues) {
  const tavik::geometry::GridParameters& p = GetParam().p;
  const tavik::products::Grid grid(p);
  for (const PointKind kind : {PointKind::mass, PointKind::velocity}) {
    const tavik::products::Coordinates coordinates(grid, tavik::products::Values::exact_double,
                                                   kind, {true, true, true});
    tavik::products::Band whole, part;
    coordinates.fill(1, p.JM, whole);
    for (int64_t rows : {int64_t{1}, int64_t{7}}) {
      for (int64_t J0 = 1; J0 <= p.JM; J0 += rows) {
        coordinates.fill(J0, rows, part);
        const auto offset = static_cast<std::size_t>((J0 - 1) * p.IM);
        for (std::size_t k = 0; k < part.lat.size(); ++k) {
          ASSERT_EQ(part.lat[k], whole.lat[offset + k]);
          ASSERT_EQ(part.lon[k], whole.lon[offset + k]);
          ASSERT_EQ(part.alpha[k], whole.alpha[offset + k]);
          ASSERT_EQ(part.area[k], whole.area[offset + k]);
        }
        for (std::size_t k = 0; k < part.lat_bnds.size(); ++k) {
          ASSERT_EQ(part.lat_bnds[k], whole.lat_bnds[4 * offset + k]);
          ASSERT_EQ(part.lon_bnds[k], whole.lon_bnds[4 * offset + k]);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, GeometryAgainstProj, ::testing::ValuesIn(tavik_test::grid_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The shipped example's worst legacy point lies on the rotated centre meridian: there the
// double transform must give the centre's longitude itself.
TEST(Geometry, CentreMeridianKeepsItsLongitude) {
  const tavik::geometry::GridParameters& p = tavik_test::kExample;
  const tavik::products::Grid grid(p);
  const tavik::geometry::GeoPoint q = grid.rotated.mass_point_geographic(46, 113);
  EXPECT_NEAR(q.lon, -97.0, 1e-12);
}

// The pole parameters under both rules, as CF, PROJ and cartopy spell them.
TEST(Crs, NorthernAndSouthernCentres) {
  struct Case {
    float TLM0D, TPH0D;
    const char* proj;
    const char* cartopy;
  } cases[] = {
      {-97.0f, 40.0f,
       "+proj=ob_tran +o_proj=longlat +o_lat_p=50 +o_lon_p=0 +lon_0=-97 +R=6371229 +no_defs",
       "cartopy.crs.RotatedPole(pole_longitude=83, pole_latitude=50, central_rotated_longitude=0, "
       "globe=cartopy.crs.Globe(ellipse=None, semimajor_axis=6371229, semiminor_axis=6371229))"},
      {180.0f, 0.0f,
       "+proj=ob_tran +o_proj=longlat +o_lat_p=90 +o_lon_p=0 +lon_0=180 +R=6371229 +no_defs",
       "cartopy.crs.RotatedPole(pole_longitude=0, pole_latitude=90, central_rotated_longitude=0, "
       "globe=cartopy.crs.Globe(ellipse=None, semimajor_axis=6371229, semiminor_axis=6371229))"},
      {-60.0f, -45.0f,
       "+proj=ob_tran +o_proj=longlat +o_lat_p=45 +o_lon_p=180 +lon_0=120 +R=6371229 +no_defs",
       "cartopy.crs.RotatedPole(pole_longitude=-60, pole_latitude=45, "
       "central_rotated_longitude=180, "
       "globe=cartopy.crs.Globe(ellipse=None, semimajor_axis=6371229, semiminor_axis=6371229))"},
  };
  for (const Case& c : cases) {
    const tavik::products::Grid grid(
        tavik::geometry::GridParameters{10, 10, 0.1f, 0.1f, c.TLM0D, c.TPH0D});
    EXPECT_EQ(tavik::products::proj_string(grid), c.proj);
    EXPECT_EQ(tavik::products::cartopy_call(grid), c.cartopy);
  }
}

}  // namespace
