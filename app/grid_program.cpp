// tavik-grid's command line: its description, its table of products and its table of
// settings, as --help prints them.
#include "app/grid_program.h"

#include <vector>

namespace tavik::app {

namespace {

const GridProductOption kProducts[product_count] = {
    {"netcdf", Argument::required, "write the grid as CF NetCDF-4 to FILE", false},
    {"csv", Argument::required, "write i,j,lat,lon lines to FILE ('-': stdout)", true},
    {"griddes", Argument::required, "write a CDO grid description to FILE ('-': stdout)", true},
    {"crs", Argument::none, "print the CF, PROJ and cartopy forms of the grid's CRS", true},
    {"geojson", Argument::required, "write the domain's outline as GeoJSON to FILE ('-': stdout)",
     true},
    {"plot", Argument::required, "draw a map of the domain to FILE.png or FILE.pdf", true},
    {"locate", Argument::required, "locate the stations of the CSV FILE ('-': stdin)", true},
};

std::vector<Option> options() {
  std::vector<Option> all = {
      {"namelist", 'n', Argument::required, "FILE",
       "read parmconf from FILE instead of NAMELIST_CONF", namelist_id},
  };
  for (std::size_t k = 0; k < product_count; ++k) {
    const GridProductOption& p = kProducts[k];
    all.push_back({p.option, 0, p.argument, p.argument == Argument::required ? "FILE" : nullptr,
                   p.help, static_cast<int>(first_product_id + k)});
  }
  const std::vector<Option> settings = {
      {"values", 0, Argument::required, "WHICH",
       "double (default) or legacy: the fort.100 single-precision values", values_id},
      {"no-bounds", 0, Argument::none, nullptr, "leave out the cell corners", no_bounds_id},
      {"deflate", 0, Argument::required, "N", "NetCDF deflate level 0 to 9 (default 0)",
       deflate_id},
      {"chunk", 0, Argument::required, "ROWSxCOLS", "NetCDF chunk shape (rows x columns)",
       chunk_id},
      {"progress", 0, Argument::none, nullptr,
       "show progress on standard error, even when it is not a terminal", grid_progress_id},
      {"no-progress", 0, Argument::none, nullptr, "show no progress", no_progress_id},
      {"plot-width", 0, Argument::required, "N",
       "width of the --plot picture in pixels, 100 to 10000 (default 900)", plot_width_id},
      {"locate-output", 0, Argument::required, "FILE",
       "write the located stations to FILE (default stdout)", locate_output_id},
      {"point", 0, Argument::required, "LAT,LON", "locate LAT,LON instead of a FILE (repeatable)",
       point_id},
  };
  all.insert(all.end(), settings.begin(), settings.end());
  return all;
}

}  // namespace

const GridProductOption& grid_product(std::size_t product) {
  return kProducts[product];
}

const Program& grid_program() {
  static const Program program = {
      "tavik-grid",
      "[OPTION]... PRODUCT...",
      "Write the mass points of a rotated latitude-longitude grid of the staggered E\n"
      "kind in forms other tools read: a CF NetCDF-4 file with cell corners,\n"
      "comma-separated text, a CDO grid description, and the grid's coordinate\n"
      "reference system; show the domain: its outline as GeoJSON and a map picture of\n"
      "it; and locate stations on the grid: their nearest mass point, whether they lie\n"
      "inside the domain, and the cell and weights that interpolate to them.\n"
      "\n"
      "Reads the namelist group parmconf (im, jm, dlmd, dphd, tlm0d, tph0d) from\n"
      "NAMELIST_CONF in the working directory, or from the file -n names, exactly as\n"
      "tavik does, and computes the coordinates with a double-precision rotated-pole\n"
      "transform (or, with --values=legacy, takes the single-precision values of\n"
      "tavik's fort.100 records). Writes only what the product options name; at least\n"
      "one is needed.\n",
      options(),
      "Progress is shown by default for grids of more than 10^7 points when standard\n"
      "error is a terminal.\n"
      "\n"
      "The picture is drawn with GMT; a tavik-grid built without it refuses --plot.\n"
      "\n"
      "Exit status:\n"
      "  0    every product written\n"
      "  1    a product could not be written (its partial file is removed), or the\n"
      "       stations of --locate are in error\n"
      "  2    command-line usage error, or --plot in a build without GMT; nothing read\n"
      "       or written\n"
      "  127  the configuration file could not be read; the report names the statement\n"
      "\n"
      "Manual page: man tavik-grid (share/man/man1/tavik-grid.1 under the installation\n"
      "prefix).\n",
  };
  return program;
}

}  // namespace tavik::app
