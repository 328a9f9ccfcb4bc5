// The coordinates of a band of rows, of the mass or the velocity points: the double-precision
// transform from the shared sines and cosines of every column, or the legacy single-precision
// values, with the cells' corners, the angles of the x axis and the cells' areas.
#include "products/coordinates.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "geometry/cell_area.h"
#include "geometry/longitude.h"
#include "geometry/transform.h"

namespace tavik::products {

namespace {

// The rotated latitude of row j (0 and JM + 1 are the rows of corners beyond the grid).
double row_tph(const geometry::RotatedGrid& g, int64_t j) {
  return g.mass_point(1, j).tph;
}

// The rotated longitude of column c, WBD + c DLMD (c = -1 and 2 IM are the columns of corners
// beyond the grid): column c holds the mass points of the rows of parity c mod 2, the
// (c - parity) / 2 + 1-th of each.
double column_tlm(const geometry::RotatedGrid& g, int64_t c) {
  const int64_t parity = c & 1;  // c mod 2, also for c = -1
  return g.mass_point((c - parity) / 2 + 1, parity + 1).tlm;
}

}  // namespace

Coordinates::Coordinates(const Grid& grid, Values values, geometry::PointKind points,
                         Contents contents)
    : grid_(grid),
      values_(values),
      points_(points),
      bounds_(contents.bounds),
      angles_(contents.angles),
      areas_(contents.areas),
      angles_of_(grid.rotated),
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
  band.alpha.resize(angles_ ? n : 0);
  fill_areas(band);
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
  const int64_t work = rows * IM_ * ((bounds_ ? 3 : 1) + (angles_ ? 1 : 0));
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

// Every cell of a row has the same area: one solid angle per row.
void Coordinates::fill_areas(Band& band) const {
  const geometry::RotatedGrid& g = grid_.rotated;
  band.area.resize(areas_ ? band.lat.size() : 0);
  if (!areas_) return;
  for (int64_t r = 0; r < band.rows; ++r) {
    const double area =
        geometry::cell_solid_angle(row_tph(g, band.J_first + r), g.DLMD(), g.DPHD());
    std::fill_n(band.area.begin() + r * IM_, IM_, area);
  }
}

// Rows r0 .. r1 - 1 of the band. Point (I, J) lies at column c = 2 (I - 1) + parity(J); the
// corners of its cell are (c, J - 1), (c + 1, J), (c, J + 1), (c - 1, J): south, east, north,
// west, anticlockwise. The corners of a row take the other column set than its points, so row
// r's are k = 0 .. IM at column 2 k - 1 + parity(r); a cell's east and west corners are k = I
// and I - 1 of its own row, its south and north corners k = I - 1 + parity(J) of the rows beside
// it. (The mass points' corners are the velocity points, and the velocity points' corners the
// mass points, with the points beyond the grid's edge.)
void Coordinates::fill_rows(int64_t J_first, Band& band, int64_t r0, int64_t r1) const {
  const auto IM = static_cast<std::size_t>(IM_);
  std::vector<geometry::GeoPoint> corners;
  if (bounds_) corners.resize(3 * (IM + 1));
  // The three rows of corners around the current row, kept as a ring.
  geometry::GeoPoint* ring[3] = {corners.data(), corners.data() + (IM + 1),
                                 corners.data() + 2 * (IM + 1)};
  if (bounds_) {
    corner_row(J_first + r0 - 1, ring[0]);
    corner_row(J_first + r0, ring[1]);
  }
  for (int64_t r = r0; r < r1; ++r) {
    const int64_t J = J_first + r;
    point_row(J, band, static_cast<std::size_t>(r) * IM);
    if (!bounds_) continue;
    corner_row(J + 1, ring[2]);
    cell_row(J, band, static_cast<std::size_t>(r) * IM, ring);
    geometry::GeoPoint* oldest = ring[0];
    ring[0] = ring[1];
    ring[1] = ring[2];
    ring[2] = oldest;
  }
}

// The points of row J (unless the band holds the legacy values) and their angles, from base on.
void Coordinates::point_row(int64_t J, Band& band, std::size_t base) const {
  const geometry::RotatedGrid& g = grid_.rotated;
  const bool positions = values_ != Values::legacy;
  if (!positions && !angles_) return;
  const auto p = static_cast<std::size_t>(parity(J));
  double s_ph, c_ph;
  geometry::sincos_degrees(row_tph(g, J), s_ph, c_ph);
  for (std::size_t i = 0; i < static_cast<std::size_t>(IM_); ++i) {
    const std::size_t column = 2 * i + p + 1;
    const double s_lm = sin_tlm_[column], c_lm = cos_tlm_[column];
    if (positions) {
      const geometry::GeoPoint q = g.geographic(s_lm, c_lm, s_ph, c_ph);
      band.lat[base + i] = q.lat;
      band.lon[base + i] = q.lon;
    }
    if (angles_) band.alpha[base + i] = angles_of_.alpha(s_lm, c_lm, s_ph, c_ph);
  }
}

// The corners of row j (0 .. JM + 1), k = 0 .. IM at column 2 k - 1 + parity(j).
void Coordinates::corner_row(int64_t j, geometry::GeoPoint* out) const {
  const geometry::RotatedGrid& g = grid_.rotated;
  double s_ph, c_ph;
  geometry::sincos_degrees(row_tph(g, j), s_ph, c_ph);
  const auto p = static_cast<std::size_t>(parity(j));
  for (std::size_t k = 0; k <= static_cast<std::size_t>(IM_); ++k) {
    const std::size_t column = 2 * k + p;  // c + 1
    out[k] = g.geographic(sin_tlm_[column], cos_tlm_[column], s_ph, c_ph);
  }
}

// The cells of row J from the rows of corners south of it, on it and north of it.
void Coordinates::cell_row(int64_t J, Band& band, std::size_t base,
                           geometry::GeoPoint* const ring[3]) const {
  const geometry::GeoPoint* south = ring[0];
  const geometry::GeoPoint* own = ring[1];
  const geometry::GeoPoint* north = ring[2];
  const auto sn = static_cast<std::size_t>(parity(J));  // k of the south and north corners - I + 1
  for (std::size_t i = 0; i < static_cast<std::size_t>(IM_); ++i) {
    // A legacy centre may be NaN (near the poles); its corners then keep their own range.
    const double lon = std::isfinite(band.lon[base + i]) ? band.lon[base + i] : 0.0;
    const geometry::GeoPoint corners[4] = {south[i + sn], own[i + 1], north[i + sn], own[i]};
    double* lat_b = &band.lat_bnds[4 * (base + i)];
    double* lon_b = &band.lon_bnds[4 * (base + i)];
    for (int k = 0; k < 4; ++k) {
      lat_b[k] = corners[k].lat;
      // A corner's longitude on the same side of the antimeridian as its point's; a corner at a
      // pole, where every longitude names it, takes its point's, so that the cell keeps its
      // place in longitude (regridders that bound cells by longitude and latitude need it).
      lon_b[k] = std::fabs(corners[k].lat) == 90.0
                     ? lon
                     : lon + geometry::normalise_degrees(corners[k].lon - lon);
    }
  }
}

}  // namespace tavik::products
