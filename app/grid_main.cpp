// The entry of tavik-grid: the command line, the one parameter read of parmconf, then each
// product the options name, from one table that maps an option to its writer.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "grid/parameters.h"
#include "products/crs.h"
#include "products/csv.h"
#include "products/geojson.h"
#include "products/griddes.h"
#include "products/netcdf.h"
#include "products/plot_gmt.h"
#include "products/product.h"

namespace {

// The products, in the order they are written: each is one row, which gives its option and
// its writer. An option with a FILE value writes there ("-": standard output, where the form
// allows it); one without a value writes to standard output.
struct Product {
  const char* option;  // long name, without "--"
  app::Argument argument;
  const char* help;
  bool to_stdout;  // whether FILE may be "-"
  products::Writer write;
};
const Product kProducts[] = {
    {"netcdf", app::Argument::required, "write the grid as CF NetCDF-4 to FILE", false,
     products::write_netcdf},
    {"csv", app::Argument::required, "write i,j,lat,lon lines to FILE ('-': stdout)", true,
     products::write_csv},
    {"griddes", app::Argument::required, "write a CDO grid description to FILE ('-': stdout)", true,
     products::write_griddes},
    {"crs", app::Argument::none, "print the CF, PROJ and cartopy forms of the grid's CRS", true,
     products::write_crs},
    {"geojson", app::Argument::required,
     "write the domain's outline as GeoJSON to FILE ('-': stdout)", true, products::write_geojson},
    {"plot", app::Argument::required, "draw a map of the domain to FILE.png or FILE.pdf", true,
     products::write_plot},
};
constexpr std::size_t kProductCount = sizeof kProducts / sizeof kProducts[0];

// The settings' options; the products' options take the ids kFirstProduct + their row.
enum Id {
  kNamelist,
  kValues,
  kNoBounds,
  kDeflate,
  kChunk,
  kProgress,
  kNoProgress,
  kPlotWidth,
  kFirstProduct,
};

std::vector<app::Option> options() {
  std::vector<app::Option> all = {
      {"namelist", 'n', app::Argument::required, "FILE",
       "read parmconf from FILE instead of NAMELIST_CONF", kNamelist},
  };
  for (std::size_t k = 0; k < kProductCount; ++k) {
    const Product& p = kProducts[k];
    all.push_back({p.option, 0, p.argument,
                   p.argument == app::Argument::required ? "FILE" : nullptr, p.help,
                   static_cast<int>(kFirstProduct + k)});
  }
  const std::vector<app::Option> settings = {
      {"values", 0, app::Argument::required, "WHICH",
       "double (default) or legacy: the fort.100 single-precision values", kValues},
      {"no-bounds", 0, app::Argument::none, nullptr, "leave out the cell corners", kNoBounds},
      {"deflate", 0, app::Argument::required, "N", "NetCDF deflate level 0 to 9 (default 0)",
       kDeflate},
      {"chunk", 0, app::Argument::required, "ROWSxCOLS", "NetCDF chunk shape (rows x columns)",
       kChunk},
      {"progress", 0, app::Argument::none, nullptr,
       "show progress on standard error, even when it is not a terminal", kProgress},
      {"no-progress", 0, app::Argument::none, nullptr, "show no progress", kNoProgress},
      {"plot-width", 0, app::Argument::required, "N",
       "width of the --plot picture in pixels, 100 to 10000 (default 900)", kPlotWidth},
  };
  all.insert(all.end(), settings.begin(), settings.end());
  return all;
}

const app::Program kTavikGrid = {
    "tavik-grid",
    "[OPTION]... PRODUCT...",
    "Write the mass points of a rotated latitude-longitude grid of the staggered E kind in\n"
    "forms other tools read: a CF NetCDF-4 file with cell corners, comma-separated text, a\n"
    "CDO grid description, and the grid's coordinate reference system; and show the domain:\n"
    "its outline as GeoJSON and a map picture of it.\n"
    "\n"
    "Reads the namelist group parmconf (im, jm, dlmd, dphd, tlm0d, tph0d) from NAMELIST_CONF\n"
    "in the working directory, or from the file -n names, exactly as tavik does, and computes\n"
    "the coordinates with a double-precision rotated-pole transform (or, with\n"
    "--values=legacy, takes the single-precision values of tavik's fort.100 records).\n"
    "Writes only what the product options name; at least one is needed.\n",
    options(),
    "Progress is shown by default for grids of more than 10^7 points when standard error is a\n"
    "terminal.\n"
    "\n"
    "The picture is drawn with GMT; a tavik-grid built without it refuses --plot.\n"
    "\n"
    "Exit status:\n"
    "  0    every product written\n"
    "  1    a product could not be written; its partial file is removed\n"
    "  2    command-line usage error, or --plot in a build without GMT; nothing read or\n"
    "       written\n"
    "  127  the configuration file could not be read; the report names the statement\n"
    "\n"
    "Manual page: man tavik-grid (share/man/man1/tavik-grid.1 under the installation prefix).\n",
};

[[noreturn]] void invalid(const std::string& option, const std::string& value) {
  app::usage_error(kTavikGrid, "invalid argument '" + value + "' for '--" + option + "'");
}

// A decimal count 1 .. 2^31 - 1 for a chunk extent.
long parse_extent(const std::string& text, const std::string& value) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    invalid("chunk", value);
  const long n = std::strtol(text.c_str(), nullptr, 10);
  if (n < 1 || n > 2147483647L) invalid("chunk", value);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<app::Given> given = app::parse_command_line(kTavikGrid, argc, argv);

  products::Settings settings;
  std::string namelist = "NAMELIST_CONF";
  std::string targets[kProductCount];
  bool wanted[kProductCount] = {};
  int progress = -1;  // -1: when standard error is a terminal and the grid is large
  for (const app::Given& g : given) {
    switch (g.id) {
      case kNamelist:
        namelist = g.value;
        break;
      case kValues:
        if (g.value == "double") {
          settings.values = products::Values::exact_double;
        } else if (g.value == "legacy") {
          settings.values = products::Values::legacy;
        } else {
          invalid("values", g.value);
        }
        break;
      case kNoBounds:
        settings.bounds = false;
        break;
      case kDeflate:
        if (g.value.size() != 1 || g.value[0] < '0' || g.value[0] > '9') {
          invalid("deflate", g.value);
        }
        settings.deflate_level = g.value[0] - '0';
        break;
      case kChunk: {
        const std::size_t x = g.value.find('x');
        if (x == std::string::npos) invalid("chunk", g.value);
        settings.chunk_rows = parse_extent(g.value.substr(0, x), g.value);
        settings.chunk_columns = parse_extent(g.value.substr(x + 1), g.value);
        break;
      }
      case kProgress:
        progress = 1;
        break;
      case kNoProgress:
        progress = 0;
        break;
      case kPlotWidth:
        settings.plot_width = app::parse_count(kTavikGrid, "plot-width", g.value);
        if (settings.plot_width < 100 || settings.plot_width > 10000)
          invalid("plot-width", g.value);
        break;
      default: {
        // A product: the last of its options counts.
        const auto k = static_cast<std::size_t>(g.id - kFirstProduct);
        const Product& product = kProducts[k];
        if (product.argument == app::Argument::required) {
          if (g.value.empty()) invalid(product.option, g.value);
          if (g.value == "-" && !product.to_stdout) {
            app::usage_error(kTavikGrid, std::string("--") + product.option +
                                             " needs a file name; it cannot go to standard output");
          }
        }
        wanted[k] = true;
        targets[k] = product.argument == app::Argument::required ? g.value : "-";
        break;
      }
    }
  }
  if (std::find(std::begin(wanted), std::end(wanted), true) == std::end(wanted)) {
    std::string names;
    for (std::size_t k = 0; k < kProductCount; ++k) {
      names += k == 0 ? "" : k + 1 == kProductCount ? " or " : ", ";
      names += std::string("--") + kProducts[k].option;
    }
    app::usage_error(kTavikGrid, "no product named: give " + names);
  }

  for (std::size_t k = 0; k < kProductCount; ++k) {
    if (wanted[k] && kProducts[k].write == products::write_plot && !products::plot_available()) {
      std::fprintf(stderr,
                   "tavik-grid: --plot is not available: tavik-grid was built without GMT\n");
      return 2;
    }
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
  settings.progress = progress >= 0 ? progress == 1 : (points > 10000000 && ::isatty(2));

  bool ok = true;
  for (std::size_t k = 0; k < kProductCount; ++k) {
    if (wanted[k]) ok = kProducts[k].write(grid, settings, targets[k]) && ok;
  }
  if (ok) return 0;
  // After a failed write the HDF5 library under netCDF keeps the file it could not close, and
  // its exit handler then faults on it; the process ends without running the exit handlers,
  // once its own streams are flushed.
  std::fflush(nullptr);
  ::_exit(1);
}
