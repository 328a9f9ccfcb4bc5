// The count of the legacy centres that are not numbers, and the warning of a request for them.
#include "products/legacy_values.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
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
  const Coordinates centres(grid, Values::legacy, geometry::PointKind::mass, Contents{});
  const int64_t JM = grid.parameters.JM;
  const int64_t band_rows = centres.rows_for(1 << 18);
  const int64_t bands = (JM + band_rows - 1) / band_rows;
  // The bands are independent: up to 8 threads take every t-th one.
  const int64_t threads =
      std::min<int64_t>({std::max(1u, std::thread::hardware_concurrency()), 8, bands});
  std::vector<NotANumber> counts(static_cast<std::size_t>(threads));
  auto count_bands = [&](int64_t t) {
    Band band;
    NotANumber& count = counts[static_cast<std::size_t>(t)];
    for (int64_t b = t; b < bands; b += threads) {
      centres.fill(1 + b * band_rows, band_rows, band);
      count.latitudes += count_nan(band.lat);
      count.longitudes += count_nan(band.lon);
    }
  };
  std::vector<std::thread> pool;
  for (int64_t t = 1; t < threads; ++t) {
    // A thread that cannot be started leaves its bands to the calling thread.
    try {
      pool.emplace_back(count_bands, t);
    } catch (const std::system_error&) {
      count_bands(t);
    }
  }
  count_bands(0);
  for (std::thread& t : pool) t.join();
  NotANumber all;
  for (const NotANumber& c : counts) {
    all.latitudes += c.latitudes;
    all.longitudes += c.longitudes;
  }
  return all;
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
