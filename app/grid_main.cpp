// The entry of tavik-grid: the command line, the one parameter read of parmconf, then each
// product the request names, through the switch that maps a product to its writer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/grid_design.h"
#include "app/grid_program.h"
#include "app/grid_request.h"
#include "app/progress.h"
#include "products/crs.h"
#include "products/csv.h"
#include "products/geojson.h"
#include "products/griddes.h"
#include "products/netcdf.h"
#include "products/netcdf_filled.h"
#include "products/output.h"
#include "products/plot.h"
#include "products/product.h"
#include "run/read_parameters.h"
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
      return products::write_plot;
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
    ok = writer_of(static_cast<GridProduct>(k), each)(grid, each, target) && ok;
    line.erase();
    shown = nullptr;
  }
  return ok;
}

// The parameters of one configuration file (a file that cannot be read ends the process with
// tavik's own report); false, said on standard error after `shown`, for a grid without points.
bool read_grid(const std::string& namelist, const std::string& shown, geometry::GridParameters& p) {
  run::read_parameters(p, namelist.c_str());
  if (p.IM >= 1 && p.JM >= 1) return true;
  std::fprintf(stderr,
               "%s: %sIM = %d and JM = %d: the grid has no points; IM and JM must be at least 1\n",
               grid_program().name, shown.c_str(), p.IM, p.JM);
  return false;
}

// Several -n files: every domain, named by its file, on each product that shows them all.
int write_domains(const GridRequest& request) {
  std::vector<products::Domain> domains;
  for (const std::string& namelist : request.namelists) {
    geometry::GridParameters p;
    if (!read_grid(namelist, namelist + ": ", p)) return 1;
    domains.push_back({products::Grid(p), namelist});
  }
  bool ok = true;
  if (request.wanted[geojson_product]) {
    ok = products::write_geojson_domains(domains, request.settings,
                                         request.targets[geojson_product]) &&
         ok;
  }
  if (request.wanted[plot_product]) {
    ok = products::write_plot_domains(domains, request.settings, request.targets[plot_product]) &&
         ok;
  }
  return ok ? 0 : 1;
}

int grid_main(int argc, char** argv) {
  const GridRequest request = parse_grid_request(argc, argv);
  const char* const name = grid_program().name;
  products::set_program_name(name);
  if (request.design.wanted) return design_main(request.design);
  if (request.wanted[plot_product] && !products::plot_available()) {
    std::fprintf(stderr, "%s: --plot is not available: %s was built without GMT\n", name, name);
    return 2;
  }
  if (request.namelists.size() > 1) return write_domains(request);

  geometry::GridParameters p;
  if (!read_grid(request.namelists.front(), "", p)) return 1;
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
