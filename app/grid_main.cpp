// The entry of tavik-grid: the command line, the one parameter read of parmconf, then each
// product the options name, from one table that maps an option to its writer.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/grid_program.h"
#include "app/options.h"
#include "app/progress.h"
#include "grid/parameters.h"
#include "products/crs.h"
#include "products/csv.h"
#include "products/geojson.h"
#include "products/griddes.h"
#include "products/netcdf.h"
#include "products/output.h"
#include "products/plot_gmt.h"
#include "products/product.h"
#include "textio/report.h"

namespace {

// The writer of each product of the command line's table; a product without one is a
// compile-time warning here.
products::Writer writer_of(app::GridProduct product) {
  switch (product) {
    case app::netcdf_product:
      return products::write_netcdf;
    case app::csv_product:
      return products::write_csv;
    case app::griddes_product:
      return products::write_griddes;
    case app::crs_product:
      return products::write_crs;
    case app::geojson_product:
      return products::write_geojson;
    case app::plot_product:
      return products::write_plot;
    case app::product_count:
      break;
  }
  std::abort();
}

// The progress line of the product being written, if one is shown; a failure report clears it
// first.
app::ProgressLine* shown = nullptr;

[[noreturn]] void invalid(const std::string& option, const std::string& value) {
  app::invalid_argument(app::grid_program(), option, value);
}

// A chunk extent: a count (app::count_of).
long parse_extent(const std::string& text, const std::string& value) {
  const int n = app::count_of(text);
  if (n == 0) invalid("chunk", value);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<app::Given> given = app::parse_command_line(app::grid_program(), argc, argv);

  products::Settings settings;
  settings.source = std::string(app::grid_program().name) + " " + app::version();
  std::string namelist = "NAMELIST_CONF";
  std::string targets[app::product_count];
  bool wanted[app::product_count] = {};
  int progress = -1;  // -1: when standard error is a terminal and the grid is large
  for (const app::Given& g : given) {
    switch (g.id) {
      case app::namelist_id:
        namelist = g.value;
        break;
      case app::values_id:
        if (g.value == "double") {
          settings.values = products::Values::exact_double;
        } else if (g.value == "legacy") {
          settings.values = products::Values::legacy;
        } else {
          invalid("values", g.value);
        }
        break;
      case app::no_bounds_id:
        settings.bounds = false;
        break;
      case app::deflate_id:
        if (g.value.size() != 1 || g.value[0] < '0' || g.value[0] > '9') {
          invalid("deflate", g.value);
        }
        settings.deflate_level = g.value[0] - '0';
        break;
      case app::chunk_id: {
        const std::size_t x = g.value.find('x');
        if (x == std::string::npos) invalid("chunk", g.value);
        settings.chunk_rows = parse_extent(g.value.substr(0, x), g.value);
        settings.chunk_columns = parse_extent(g.value.substr(x + 1), g.value);
        break;
      }
      case app::grid_progress_id:
        progress = 1;
        break;
      case app::no_progress_id:
        progress = 0;
        break;
      case app::plot_width_id:
        settings.plot_width = app::parse_count(app::grid_program(), "plot-width", g.value);
        if (settings.plot_width < 100 || settings.plot_width > 10000)
          invalid("plot-width", g.value);
        break;
      default: {
        // A product: the last of its options counts.
        const auto k = static_cast<std::size_t>(g.id - app::first_product_id);
        const app::GridProductOption& product = app::grid_product(k);
        if (product.argument == app::Argument::required) {
          if (g.value.empty()) invalid(product.option, g.value);
          if (g.value == "-" && !product.to_stdout) {
            app::usage_error(app::grid_program(),
                             std::string("--") + product.option +
                                 " needs a file name; it cannot go to standard output");
          }
        }
        if (k == app::plot_product && !products::plot_name_ok(g.value)) {
          app::usage_error(app::grid_program(),
                           "--plot needs a name ending in .png or .pdf, not '" + g.value + "'");
        }
        wanted[k] = true;
        targets[k] = product.argument == app::Argument::required ? g.value : "-";
        break;
      }
    }
  }
  if (std::find(std::begin(wanted), std::end(wanted), true) == std::end(wanted)) {
    std::string names;
    for (std::size_t k = 0; k < app::product_count; ++k) {
      names += k == 0 ? "" : k + 1 == app::product_count ? " or " : ", ";
      names += std::string("--") + app::grid_product(k).option;
    }
    app::usage_error(app::grid_program(), "no product named: give " + names);
  }

  if (wanted[app::plot_product] && !products::plot_available()) {
    std::fprintf(stderr, "tavik-grid: --plot is not available: tavik-grid was built without GMT\n");
    return 2;
  }

  grid::GridParameters p;
  grid::read_parameters(p, namelist.c_str());
  if (p.IM < 1 || p.JM < 1) {
    std::fprintf(stderr,
                 "tavik-grid: IM = %d and JM = %d: the grid has no points; IM and JM must be at "
                 "least 1\n",
                 p.IM, p.JM);
    return 1;
  }
  const products::Grid grid(p);
  const int64_t points = int64_t{p.IM} * p.JM;
  const bool show_progress =
      progress >= 0 ? progress == 1 : (points > 10000000 && ::isatty(STDERR_FILENO));

  textio::set_before_report([] {
    if (shown != nullptr) shown->erase();
  });
  bool ok = true;
  for (std::size_t k = 0; k < app::product_count; ++k) {
    if (!wanted[k]) continue;
    const std::string to = targets[k] == "-" ? "standard output" : targets[k];
    app::ProgressLine line(STDERR_FILENO, app::grid_program().name, "points written to " + to);
    products::Settings each = settings;
    if (show_progress) {
      each.progress = line.observer();
      shown = &line;
    }
    ok = writer_of(static_cast<app::GridProduct>(k))(grid, each, targets[k]) && ok;
    line.erase();
    shown = nullptr;
  }
  if (ok) return 0;
  // After a failed write the HDF5 library under netCDF keeps the file it could not close, and
  // its exit handler then faults on it; the process ends without running the exit handlers,
  // once its own streams are flushed.
  std::fflush(nullptr);
  ::_exit(1);
}
