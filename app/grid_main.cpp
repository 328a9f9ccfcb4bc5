// The entry of tavik-grid: the command line, the one parameter read of parmconf, then each
// product the options name, from one table that maps an option to its writer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/options.h"
#include "grid/parameters.h"
#include "products/crs.h"
#include "products/csv.h"
#include "products/griddes.h"
#include "products/netcdf.h"
#include "products/product.h"

namespace {

enum Id {
  kNamelist,
  kValues,
  kNoBounds,
  kDeflate,
  kChunk,
  kProgress,
  kNoProgress,
  kNetcdf,
  kCsv,
  kGriddes,
  kCrs,
};

// The products, in the order they are written. A product whose option takes no value writes
// to standard output.
struct Product {
  Id id;
  products::Writer write;
};
const Product kProducts[] = {
    {kNetcdf, products::write_netcdf},
    {kCsv, products::write_csv},
    {kGriddes, products::write_griddes},
    {kCrs, products::write_crs},
};

const app::Program kTavikGrid = {
    "tavik-grid",
    "[OPTION]... PRODUCT...",
    "Write the mass points of a rotated latitude-longitude grid of the staggered E kind in\n"
    "forms other tools read: a CF NetCDF-4 file with cell corners, comma-separated text, a\n"
    "CDO grid description, and the grid's coordinate reference system.\n"
    "\n"
    "Reads the namelist group parmconf (im, jm, dlmd, dphd, tlm0d, tph0d) from NAMELIST_CONF\n"
    "in the working directory, or from the file -n names, exactly as tavik does, and computes\n"
    "the coordinates with a double-precision rotated-pole transform (or, with\n"
    "--values=legacy, takes the single-precision values of tavik's fort.100 records).\n"
    "Writes only what the product options name; at least one is needed.\n",
    {
        {"namelist", 'n', app::Argument::required, "FILE",
         "read parmconf from FILE instead of NAMELIST_CONF", kNamelist},
        {"netcdf", 0, app::Argument::required, "FILE", "write the grid as CF NetCDF-4 to FILE",
         kNetcdf},
        {"csv", 0, app::Argument::required, "FILE", "write i,j,lat,lon lines to FILE ('-': stdout)",
         kCsv},
        {"griddes", 0, app::Argument::required, "FILE",
         "write a CDO grid description to FILE ('-': stdout)", kGriddes},
        {"crs", 0, app::Argument::none, nullptr,
         "print the CF, PROJ and cartopy forms of the grid's CRS", kCrs},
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
    },
    "Progress is shown by default for grids of more than 10^7 points when standard error is a\n"
    "terminal.\n"
    "\n"
    "Exit status:\n"
    "  0    every product written\n"
    "  1    a product could not be written; its partial file is removed\n"
    "  2    command-line usage error; nothing read or written\n"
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
  std::string targets[kCrs + 1];
  bool wanted[kCrs + 1] = {};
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
        if (g.value.size() != 1 || g.value[0] < '0' || g.value[0] > '9')
          invalid("deflate", g.value);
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
      default:
        wanted[g.id] = true;
        targets[g.id] = g.id == kCrs ? "-" : g.value;
        if (targets[g.id].empty())
          invalid(g.id == kNetcdf ? "netcdf" : g.id == kCsv ? "csv" : "griddes", g.value);
        break;
    }
  }
  if (!wanted[kNetcdf] && !wanted[kCsv] && !wanted[kGriddes] && !wanted[kCrs]) {
    app::usage_error(kTavikGrid, "no product named: give --netcdf, --csv, --griddes or --crs");
  }
  if (wanted[kNetcdf] && targets[kNetcdf] == "-") {
    app::usage_error(kTavikGrid,
                     "--netcdf needs a file name; a NetCDF file cannot go to standard output");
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
  for (const Product& product : kProducts) {
    if (wanted[product.id]) ok = product.write(grid, settings, targets[product.id]) && ok;
  }
  if (ok) return 0;
  // After a failed write the HDF5 library under netCDF keeps the file it could not close, and
  // its exit handler then faults on it; the process ends without running the exit handlers,
  // once its own streams are flushed.
  std::fflush(nullptr);
  ::_exit(1);
}
