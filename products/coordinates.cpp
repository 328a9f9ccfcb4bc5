// The coordinates of a band of rows: the double-precision transform from the shared sines and
// cosines of every column, or the legacy single-precision values, with the cells' corners.
#include "products/coordinates.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "geometry/longitude.h"
#include "geometry/transform.h"

namespace tavik::products {

namespace {

// Which column set row j's mass points take: 0 for odd rows, 1 for even rows.
int64_t mass_parity(int64_t j) {
  return (j + 1) % 2;  // j >= 0
}

// The rotated latitude of row j (0 and JM + 1 are the velocity rows outside the grid).
double row_tph(const geometry::RotatedGrid& g, int64_t j) {
  return g.mass_point(1, j).tph;
}

// The rotated longitude of column c, WBD + c DLMD (c = -1 and 2 IM are the velocity columns
// outside the grid): column c holds the mass points of the rows of parity c mod 2, the
// (c - parity) / 2 + 1-th of each.
double column_tlm(const geometry::RotatedGrid& g, int64_t c) {
  const int64_t parity = c & 1;  // c mod 2, also for c = -1
  return g.mass_point((c - parity) / 2 + 1, parity + 1).tlm;
}

}  // namespace

Coordinates::Coordinates(const Grid& grid, Values values, bool bounds)
    : grid_(grid),
      values_(values),
      bounds_(bounds),
      IM_(grid.parameters.IM),
      JM_(grid.parameters.JM) {
  const geometry::RotatedGrid& g = grid.rotated;
  const int64_t columns = 2 * IM_ + 2;
  sin_tlm_.resize(static_cast<std::size_t>(columns));
  cos_tlm_.resize(static_cast<std::size_t>(columns));
  for (int64_t c = -1; c <= 2 * IM_; ++c) {
    geometry::sincos_degrees(column_tlm(g, c), sin_tlm_[static_cast<std::size_t>(c + 1)],
                             cos_tlm_[static_cast<std::size_t>(c + 1)]);
  }
}

int64_t Coordinates::rows_for(int64_t points) const {
  return std::max<int64_t>(1, points / std::max<int64_t>(1, IM_));
}

void Coordinates::fill(int64_t J_first, int64_t rows, Band& band) const {
  rows = std::min(rows, JM_ - J_first + 1);
  band.J_first = J_first;
  band.rows = rows;
  const auto n = static_cast<std::size_t>(rows * IM_);
  band.lat.resize(n);
  band.lon.resize(n);
  band.lat_bnds.resize(bounds_ ? 4 * n : 0);
  band.lon_bnds.resize(bounds_ ? 4 * n : 0);
  if (values_ == Values::legacy) {
    // The records' single-precision values: the same transform and the same conversion to
    // degrees as the legacy run, for exactly these rows.
    std::vector<float> GLAT(n), GLON(n);
    const geometry::GridParameters& p = grid_.parameters;
    geometry::geographic_rows(GLAT.data(), GLON.data(), p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D,
                              p.TPH0D, static_cast<int32_t>(J_first), static_cast<int32_t>(rows));
    for (std::size_t k = 0; k < n; ++k) {
      geometry::record_degrees(GLAT[k], GLON[k]);
      band.lat[k] = GLAT[k];
      band.lon[k] = GLON[k];
    }
  }
  // The points are independent: large bands are shared between threads by rows.
  const int64_t work = rows * IM_ * (bounds_ ? 3 : 1);
  const int64_t hardware = std::max(1u, std::thread::hardware_concurrency());
  const int64_t threads =
      std::min<int64_t>({hardware, 8, rows, std::max<int64_t>(1, work / 65536)});
  if (threads <= 1) {
    fill_rows(J_first, band, 0, rows);
    return;
  }
  // The shares of threads that cannot be started are done on this thread.
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int64_t t = 0; t < threads; ++t) {
    const int64_t r0 = rows * t / threads, r1 = rows * (t + 1) / threads;
    try {
      pool.emplace_back([this, J_first, &band, r0, r1] { fill_rows(J_first, band, r0, r1); });
    } catch (const std::system_error&) {
      fill_rows(J_first, band, r0, r1);
    }
  }
  for (std::thread& t : pool) t.join();
}

// Rows r0 .. r1 - 1 of the band. The corners of the cell of mass point (I, J) at column c are
// the velocity points (c, J - 1), (c + 1, J), (c, J + 1), (c - 1, J): south, east, north, west,
// anticlockwise. The velocity points of a row take the other column set than its mass points,
// so row r's are k = 0 .. IM at column 2 k - 1 + mass_parity(r); a cell's east and west
// corners are k = I and I - 1 of its own row, its south and north corners
// k = I - 1 + mass_parity(J) of the rows beside it.
void Coordinates::fill_rows(int64_t J_first, Band& band, int64_t r0, int64_t r1) const {
  const geometry::RotatedGrid& g = grid_.rotated;
  const auto IM = static_cast<std::size_t>(IM_);
  const bool legacy = values_ == Values::legacy;
  std::vector<geometry::GeoPoint> velocity;
  if (bounds_) velocity.resize(3 * (IM + 1));
  auto velocity_row = [&](int64_t j, geometry::GeoPoint* out) {
    double s_ph, c_ph;
    geometry::sincos_degrees(row_tph(g, j), s_ph, c_ph);
    const int64_t p = mass_parity(j);
    for (std::size_t k = 0; k <= IM; ++k) {
      const std::size_t column = 2 * k + static_cast<std::size_t>(p);  // c + 1
      out[k] = g.geographic(sin_tlm_[column], cos_tlm_[column], s_ph, c_ph);
    }
  };
  // The three velocity rows around the current row, kept as a ring.
  geometry::GeoPoint* ring[3] = {velocity.data(), velocity.data() + (IM + 1),
                                 velocity.data() + 2 * (IM + 1)};
  if (bounds_) {
    velocity_row(J_first + r0 - 1, ring[0]);
    velocity_row(J_first + r0, ring[1]);
  }
  for (int64_t r = r0; r < r1; ++r) {
    const int64_t J = J_first + r;
    const int64_t p = mass_parity(J);
    const std::size_t base = static_cast<std::size_t>(r) * IM;
    if (!legacy) {
      double s_ph, c_ph;
      geometry::sincos_degrees(row_tph(g, J), s_ph, c_ph);
      for (std::size_t i = 0; i < IM; ++i) {
        const std::size_t column = 2 * i + static_cast<std::size_t>(p) + 1;
        const geometry::GeoPoint q = g.geographic(sin_tlm_[column], cos_tlm_[column], s_ph, c_ph);
        band.lat[base + i] = q.lat;
        band.lon[base + i] = q.lon;
      }
    }
    if (!bounds_) continue;
    velocity_row(J + 1, ring[2]);
    const geometry::GeoPoint* south = ring[0];
    const geometry::GeoPoint* own = ring[1];
    const geometry::GeoPoint* north = ring[2];
    const auto sn = static_cast<std::size_t>(p);  // k of the south and north corners is I - 1 + p
    for (std::size_t i = 0; i < IM; ++i) {
      // A legacy centre may be NaN (near the poles); its corners then keep their own range.
      const double lon = std::isfinite(band.lon[base + i]) ? band.lon[base + i] : 0.0;
      const geometry::GeoPoint corners[4] = {south[i + sn], own[i + 1], north[i + sn], own[i]};
      double* lat_b = &band.lat_bnds[4 * (base + i)];
      double* lon_b = &band.lon_bnds[4 * (base + i)];
      for (int k = 0; k < 4; ++k) {
        lat_b[k] = corners[k].lat;
        // A corner's longitude on the same side of the antimeridian as its point's.
        lon_b[k] = lon + geometry::normalise_degrees(corners[k].lon - lon);
      }
    }
    geometry::GeoPoint* oldest = ring[0];
    ring[0] = ring[1];
    ring[1] = ring[2];
    ring[2] = oldest;
  }
}

}  // namespace tavik::products
