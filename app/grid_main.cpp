// The entry of tavik-grid: the command line, the one parameter read of parmconf, then each
// product the request names, through the switch that maps a product to its writer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/grid_program.h"
#include "app/grid_request.h"
#include "app/progress.h"
#include "products/crs.h"
#include "products/csv.h"
#include "products/geojson.h"
#include "products/griddes.h"
#include "products/locate.h"
#include "products/netcdf.h"
#include "products/output.h"
#include "products/plot.h"
#include "products/product.h"
#include "run/read_parameters.h"
#include "textio/report.h"

namespace tavik::app {

namespace {

// The writer of each product of the command line's table; a product without one is a
// compile-time warning here.
products::Writer writer_of(GridProduct product) {
  switch (product) {
    case netcdf_product:
      return products::write_netcdf;
    case csv_product:
      return products::write_csv;
    case griddes_product:
      return products::write_griddes;
    case crs_product:
      return products::write_crs;
    case geojson_product:
      return products::write_geojson;
    case plot_product:
      return products::write_plot;
    case locate_product:
      return products::write_locate;
    case product_count:
      break;
  }
  std::abort();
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
    ok = writer_of(static_cast<GridProduct>(k))(grid, each, target) && ok;
    line.erase();
    shown = nullptr;
  }
  return ok;
}

int grid_main(int argc, char** argv) {
  const GridRequest request = parse_grid_request(argc, argv);
  const char* const name = grid_program().name;
  products::set_program_name(name);
  if (request.wanted[plot_product] && !products::plot_available()) {
    std::fprintf(stderr, "%s: --plot is not available: %s was built without GMT\n", name, name);
    return 2;
  }

  geometry::GridParameters p;
  run::read_parameters(p, request.namelist.c_str());
  if (p.IM < 1 || p.JM < 1) {
    std::fprintf(stderr,
                 "%s: IM = %d and JM = %d: the grid has no points; IM and JM must be at least 1\n",
                 name, p.IM, p.JM);
    return 1;
  }
  const products::Grid grid(p);
  const int64_t points = int64_t{p.IM} * p.JM;
  const bool show_progress = request.progress >= 0 ? request.progress == 1
                                                   : (points > 10000000 && ::isatty(STDERR_FILENO));
  if (write_products(request, grid, show_progress)) return 0;
  // After a failed write the HDF5 library under netCDF keeps the file it could not close, and
  // its exit handler then faults on it; the process ends without running the exit handlers,
  // once its own streams are flushed.
  std::fflush(nullptr);
  ::_exit(1);
}

}  // namespace

}  // namespace tavik::app

int main(int argc, char** argv) {
  return tavik::app::grid_main(argc, argv);
}
