// The mode of one grid's products: the switch that maps a product to its writer, the warning
// of the legacy values' NaN, whether the progress line is shown, and each product written with
// its own line and its name in the storage handler's report.
#include "app/grid_products.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/grid_read.h"
#include "app/grid_storage.h"
#include "app/progress.h"
#include "products/crs.h"
#include "products/csv.h"
#include "products/geojson.h"
#include "products/griddes.h"
#include "products/legacy_values.h"
#include "products/locate.h"
#include "products/netcdf.h"
#include "products/netcdf_filled.h"
#include "products/plot_module.h"
#include "products/scrip.h"
#include "textio/report.h"

namespace tavik::app {

namespace {

// The writer of each product of the command line's table; a product without one is a
// compile-time warning here.
products::Writer writer_of(GridProduct product, const products::Settings& settings) {
  switch (product) {
    case netcdf_product:
      return settings.layout == products::Layout::filled ? products::write_filled_netcdf
                                                         : products::write_netcdf;
    case csv_product:
      return products::write_csv;
    case griddes_product:
      return products::write_griddes;
    case crs_product:
      return products::write_crs;
    case geojson_product:
      return products::write_geojson;
    case plot_product:
      return products::write_plot_in_child;
    case scrip_product:
      return products::write_scrip;
    case locate_product:
      return products::write_locate;
    case product_count:
      break;
  }
  std::abort();
}

// Whether a product carries the centres' values (those --values chooses); the others draw on
// the double-precision geometry alone.
bool carries_values(GridProduct product) {
  switch (product) {
    case netcdf_product:
    case csv_product:
    case griddes_product:
    case scrip_product:
      return true;
    case crs_product:
    case geojson_product:
    case plot_product:
    case locate_product:
    case product_count:
      break;
  }
  return false;
}

// Whether the request writes the legacy values in some product.
bool writes_legacy_values(const GridRequest& request) {
  if (request.settings.values != products::Values::legacy) return false;
  for (std::size_t k = 0; k < product_count; ++k) {
    if (request.wanted[k] && carries_values(static_cast<GridProduct>(k))) return true;
  }
  return false;
}

// Progress on --progress, or by default for a large grid on a terminal; never when standard
// error is a product's file.
bool progress_shown(const GridRequest& request, const geometry::GridParameters& p) {
  const int64_t points = int64_t{p.IM} * p.JM;
  const bool wanted = request.progress >= 0 ? request.progress == 1
                                            : (points > 10000000 && ::isatty(STDERR_FILENO));
  std::vector<std::string> files;
  bool to_stdout = false;
  for (std::size_t k = 0; k < product_count; ++k) {
    if (!request.wanted[k]) continue;
    if (request.targets[k] == "-") {
      to_stdout = true;
    } else {
      files.push_back(request.targets[k]);
    }
  }
  return wanted && !same_file_as_any(STDERR_FILENO, files, to_stdout);
}

// The progress line of the product being written, if one is shown; a failure report clears it
// first.
ProgressLine* shown = nullptr;

// Writes every product the request names, in the table's order, each with its own progress
// line when one is shown; whether all were written.
bool write_products(const GridRequest& request, const products::Grid& grid, bool show_progress) {
  textio::set_before_report([] {
    if (shown != nullptr) shown->erase();
  });
  bool ok = true;
  for (std::size_t k = 0; k < product_count; ++k) {
    if (!request.wanted[k]) continue;
    const std::string& target = request.targets[k];
    const std::string to = target == "-" ? "standard output" : target;
    ProgressLine line(STDERR_FILENO, grid_program().name, "points written to " + to);
    products::Settings each = request.settings;
    if (show_progress) {
      each.progress = line.observer();
      shown = &line;
    }
    storage_for_product(to);
    ok = writer_of(static_cast<GridProduct>(k), each)(grid, each, target) && ok;
    storage_for_product("");
    line.erase();
    shown = nullptr;
  }
  return ok;
}

}  // namespace

int products_main(const GridRequest& request) {
  const geometry::GridParameters p = read_grid(request.namelists.front());
  const products::Grid grid(p);
  if (!grid_is_sound(grid)) return 1;
  if (writes_legacy_values(request)) products::warn_of_legacy_nan(grid);
  if (write_products(request, grid, progress_shown(request, p))) return 0;
  // After a failed write the HDF5 library under netCDF keeps the file it could not close, and
  // its exit handler then faults on it (when the library ran here, no child process being
  // available); the process ends without running the exit handlers, once its own streams are
  // flushed.
  std::fflush(nullptr);
  ::_exit(1);
}

}  // namespace tavik::app
