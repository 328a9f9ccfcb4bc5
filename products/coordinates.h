// The coordinates every product writes, computed a band of whole rows at a time so that the
// memory a product needs grows with the row length, not with the grid.
#pragma once

#include <cstdint>
#include <vector>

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
};

class Coordinates {
 public:
  Coordinates(const Grid& grid, Values values, bool bounds);

  // Fills band with the given rows (cut at JM).
  void fill(int64_t J_first, int64_t rows, Band& band) const;

  // Rows per band for about `points` points per band; at least one row.
  int64_t rows_for(int64_t points) const;

 private:
  void fill_rows(int64_t J_first, Band& band, int64_t r0, int64_t r1) const;

  const Grid& grid_;
  Values values_;
  bool bounds_;
  int64_t IM_, JM_;
  // Sine and cosine of the rotated longitude of every column c = -1 .. 2 IM, at
  // WBD + c DLMD: the mass points and the velocity points between them.
  std::vector<double> sin_tlm_, cos_tlm_;
};

}  // namespace tavik::products
