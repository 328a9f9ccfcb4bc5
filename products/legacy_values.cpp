// The count of the legacy centres that are not numbers, and the warning of a request for them.
#include "products/legacy_values.h"

#include <cmath>
#include <vector>

#include "products/coordinates.h"
#include "products/output.h"

namespace tavik::products {

namespace {

int64_t count_nan(const std::vector<double>& values) {
  int64_t n = 0;
  for (double v : values) n += std::isnan(v) ? 1 : 0;
  return n;
}

}  // namespace

NotANumber legacy_not_a_number(const Grid& grid) {
  const Coordinates centres(grid, Values::legacy, false);
  const int64_t band_rows = centres.rows_for(1 << 18);
  NotANumber count;
  Band band;
  for (int64_t J0 = 1; J0 <= grid.parameters.JM; J0 += band_rows) {
    centres.fill(J0, band_rows, band);
    count.latitudes += count_nan(band.lat);
    count.longitudes += count_nan(band.lon);
  }
  return count;
}

void warn_of_legacy_nan(const Grid& grid) {
  const NotANumber count = legacy_not_a_number(grid);
  const int64_t all = count.latitudes + count.longitudes;
  if (all == 0) return;
  const int64_t values = 2 * int64_t{grid.parameters.IM} * grid.parameters.JM;
  print_warning(std::to_string(all) + " of the " + std::to_string(values) +
                " legacy values are not numbers (NaN: " + std::to_string(count.longitudes) +
                " longitudes, " + std::to_string(count.latitudes) +
                " latitudes), as in fort.100; --values=double has none");
}

}  // namespace tavik::products
