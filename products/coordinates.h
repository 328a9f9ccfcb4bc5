// The coordinates every product writes, of the mass points or of the velocity points, computed
// a band of whole rows at a time so that the memory a product needs grows with the row length,
// not with the grid.
#pragma once

#include <cstdint>
#include <future>
#include <system_error>
#include <vector>

#include "geometry/lattice.h"
#include "geometry/wind_angle.h"
#include "products/product.h"

namespace tavik::products {

// Rows J_first .. J_first + rows - 1 of the grid, point (I, J) at (J - J_first) x IM + I - 1.
struct Band {
  int64_t J_first = 1;
  int64_t rows = 0;
  std::vector<double> lat, lon;  // degrees; longitude in (-180, 180]
  // The cell of each point, when asked for: 4 corners per point, anticlockwise from the
  // southern one, each corner's longitude within 180 degrees of its point's.
  std::vector<double> lat_bnds, lon_bnds;
  std::vector<double> alpha;  // when asked for: degrees from east to the x axis (wind_angle.h)
  std::vector<double> area;   // when asked for: each cell's solid angle, steradians
};

// What a band holds beside its points' latitudes and longitudes.
struct Contents {
  bool bounds = false;
  bool angles = false;
  bool areas = false;
};

class Coordinates {
 public:
  // The points of the given kind; the legacy values exist for the mass points only. Corners,
  // angles and areas always come from the double-precision geometry.
  Coordinates(const Grid& grid, Values values, geometry::PointKind points, Contents contents);

  // Fills band with the given rows (cut at JM).
  void fill(int64_t J_first, int64_t rows, Band& band) const;

  // Rows per band for about `points` points per band; at least one row.
  int64_t rows_for(int64_t points) const;

 private:
  void fill_rows(int64_t J_first, Band& band, int64_t r0, int64_t r1) const;
  void fill_areas(Band& band) const;
  void point_row(int64_t J, Band& band, std::size_t base) const;
  void corner_row(int64_t j, geometry::GeoPoint* out) const;
  void cell_row(int64_t J, Band& band, std::size_t base, geometry::GeoPoint* const ring[3]) const;
  // The column parity of row j's points (geometry/lattice.h); their corners take the other one.
  int64_t parity(int64_t j) const { return geometry::column_parity(points_, j); }

  const Grid& grid_;
  Values values_;
  geometry::PointKind points_;
  bool bounds_, angles_, areas_;
  geometry::WindAngles angles_of_;
  int64_t IM_, JM_;
  // Sine and cosine of the rotated longitude of every column c = -1 .. 2 IM, at
  // WBD + c DLMD: the mass points, the velocity points between them, and the corners of both.
  std::vector<double> sin_tlm_, cos_tlm_;
};

// The band of rows from J0 computed on a thread of its own while the caller writes the one
// before; when no thread can be started, computed on the caller's thread when it is needed.
template <typename Compute, typename BandType>
std::future<void> compute_ahead(const Compute& compute, int64_t J0, BandType* band) {
  try {
    return std::async(std::launch::async, compute, J0, band);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, compute, J0, band);
  }
}

// Rows 1 to JM in bands of band_rows, each band made by make(J_first, band) ahead on a thread
// of its own (compute_ahead) while write(band) takes the one before: making and writing
// overlap, and each band is written once made, in order.
template <typename BandType, typename Make, typename Write>
void write_bands_ahead(int64_t JM, int64_t band_rows, const Make& make, const Write& write) {
  BandType bands[2];
  const auto compute = [&make](int64_t J_first, BandType* band) { make(J_first, *band); };
  std::future<void> next = compute_ahead(compute, int64_t{1}, &bands[0]);
  for (int64_t J0 = 1, k = 0; J0 <= JM; J0 += band_rows, k ^= 1) {
    next.get();
    if (J0 + band_rows <= JM) next = compute_ahead(compute, J0 + band_rows, &bands[k ^ 1]);
    write(bands[k]);
  }
}

}  // namespace tavik::products
