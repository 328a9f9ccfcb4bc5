// tavik-grid's command line: its description, its table of products and its table of
// settings, as --help prints them.
#include "app/grid_program.h"

#include <vector>

namespace tavik::app {

namespace {

// Rows are matched to products by position alone, so they must stand in the order of GridProduct;
// that order is also the one write_products writes in. A row too many does not compile, but a row
// too few leaves a zeroed last entry with a null option name. The fourth field is consulted by
// take_product only when the argument is required: the crs row's target is "-" whatever it says,
// and a "-" for plot passes that test and is left to plot_name_ok. Only crs overrides the default
// value name FILE.
const GridProductOption kProducts[product_count] = {
    {"netcdf", Argument::required, "write the grid as CF NetCDF-4 to FILE", false},
    {"csv", Argument::required, "write i,j,lat,lon lines to FILE ('-': stdout)", true},
    {"griddes", Argument::required, "write a CDO grid description to FILE ('-': stdout)", true},
    {"crs", Argument::optional,
     "print the grid's CRS: FORM cf, proj, cartopy, wkt (OGC WKT2), grib2 (GRIB2 template 3.1) "
     "or all (default: cf, proj and cartopy)",
     true, "FORM"},
    {"geojson", Argument::required, "write the domain's outline as GeoJSON to FILE ('-': stdout)",
     true},
    {"plot", Argument::required, "draw a map of the domain to FILE.png or FILE.pdf", true},
    {"scrip", Argument::required, "write the cells as a SCRIP grid file to FILE", false},
    {"locate", Argument::required, "locate the stations of the CSV FILE ('-': stdin)", true},
};

// Builds the option table in three runs: the namelist option, one row per product, then the
// settings. The products' rows are derived from kProducts, so an option's spelling and help are
// kept in one place. What ties a row to the code that handles it is its id, not its place in the
// vector. The names and help texts are string literals, which outlive the local vectors.
std::vector<Option> options() {
  // The one row with a short letter; the others pass 0. Giving it twice or more sends the run to
  // domains_main, and leaving it out makes parse_grid_request fill in NAMELIST_CONF.
  std::vector<Option> all = {
      {"namelist", 'n', Argument::required, "FILE",
       "read parmconf from FILE instead of NAMELIST_CONF; repeated, every domain on one "
       "--plot or --geojson",
       namelist_id},
  };
  for (std::size_t k = 0; k < product_count; ++k) {
    const GridProductOption& p = kProducts[k];
    // The id carries the product's index: with first_product_id at 22, csv (index 1) gets 23, and
    // take_product subtracts 22 to reach row 1 again. read_options treats every id from
    // first_product_id up as a product, so a new setting's id must be declared before it in
    // GridOption.
    all.push_back({p.option, 0, p.argument, p.argument != Argument::none ? p.value_name : nullptr,
                   p.help, static_cast<int>(first_product_id + k)});
  }
  // Each row names its id outright, so rows here may be reordered without changing what an option
  // does. Defaults and ranges in the help are text only: the margin's default 0 comes from
  // DesignRequest and its upper limit from take_margin, so a change there has to be repeated here
  // by hand.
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
      {"points", 0, Argument::required, "KIND",
       "mass (default) or velocity: the points every product describes", points_id},
      {"angles", 0, Argument::none, nullptr,
       "add alpha, the angle from east to the grid's x axis (NetCDF, CSV)", angles_id},
      {"area", 0, Argument::none, nullptr, "add cell_area, each cell's area in m2 (NetCDF, CSV)",
       area_id},
      {"outline", 0, Argument::required, "WHICH",
       "cells (default) or points: the ring the --geojson and --plot outline follows", outline_id},
      {"layout", 0, Argument::required, "WHICH",
       "the NetCDF file's points: mass (default: IM x JM mass points) or filled (the 2 IM x JM "
       "lattice of mass and velocity points)",
       layout_id},
      {"design", 0, Argument::none, nullptr,
       "print a NAMELIST_CONF whose grid covers --cover, instead of reading one", design_id},
      {"cover", 0, Argument::required, "AREA",
       "the area --design covers: W,S,E,N in degrees, or a GeoJSON or CSV file", cover_id},
      {"spacing-km", 0, Argument::required, "D",
       "the --design spacing: nearest mass points D km apart at the centre", spacing_km_id},
      {"steps", 0, Argument::required, "DLMD,DPHD",
       "the --design steps in degrees, instead of --spacing-km", steps_id},
      {"margin", 0, Argument::required, "N",
       "N more mass points on every side of the --design area (default 0)", margin_id},
      {"design-output", 0, Argument::required, "FILE",
       "write the --design namelist to FILE, which must not exist, instead of stdout",
       design_output_id},
      {"force", 0, Argument::none, nullptr, "let --design-output replace an existing FILE",
       force_id},
      {"locate-output", 0, Argument::required, "FILE",
       "write the located stations to FILE (default stdout)", locate_output_id},
      {"point", 0, Argument::required, "LAT,LON", "locate LAT,LON instead of a FILE (repeatable)",
       point_id},
  };
  all.insert(all.end(), settings.begin(), settings.end());
  return all;
}

}  // namespace

// The index is not checked: it must be below product_count, which is itself one past the last row.
// Callers loop up to that bound or subtract first_product_id from a product's id. The reference
// stays valid for the whole run.
const GridProductOption& grid_product(std::size_t product) {
  return kProducts[product];
}

const Program& grid_program() {
  // Built on the first call and shared by every later one, so options() runs once and references
  // to the program stay good. The closing text repeats facts decided elsewhere and must follow
  // them: the exit statuses returned by the modes, and the progress threshold in progress_shown,
  // which is strict, so a 4000 x 2500 grid, exactly 10^7 points, shows no progress by default.
  static const Program program = {
      "tavik-grid",
      "[OPTION]... PRODUCT...",
      "Write the mass points (or the velocity points) of a rotated latitude-longitude\n"
      "grid of the staggered E kind in forms other tools read: a CF NetCDF-4 file with\n"
      "cell corners, wind angles and cell areas (or the regular lattice of mass and\n"
      "velocity points), comma-separated text, a CDO grid description, a SCRIP grid\n"
      "file for conservative remapping, and the grid's coordinate reference system;\n"
      "show the domain: its outline as GeoJSON and a map picture of it (of several\n"
      "domains, with -n repeated); and locate stations on the grid: their nearest mass\n"
      "point, whether they lie inside the domain, and the cell and weights that\n"
      "interpolate to them.\n"
      "\n"
      "Reads the namelist group parmconf (im, jm, dlmd, dphd, tlm0d, tph0d) from\n"
      "NAMELIST_CONF in the working directory, or from the file -n names, exactly as\n"
      "tavik does, and computes the coordinates with a double-precision rotated-pole\n"
      "transform (or, with --values=legacy, takes the single-precision values of\n"
      "tavik's fort.100 records). Writes only what the product options name; at least\n"
      "one is needed.\n"
      "\n"
      "With --design it reads no configuration file: from an area and a spacing it\n"
      "prints the NAMELIST_CONF of the grid that covers the area with the fewest\n"
      "points.\n",
      options(),
      "Progress is shown by default for grids of more than 10^7 points when standard\n"
      "error is a terminal.\n"
      "\n"
      "Each product goes to a temporary file beside its FILE, renamed over it once\n"
      "complete: a failure or a signal leaves FILE as it was.\n"
      "\n"
      "The picture is drawn with GMT; a tavik-grid built without it refuses --plot.\n"
      "\n"
      "Exit status:\n"
      "  0    every product written\n"
      "  1    a product could not be written (its file is left as it was), no\n"
      "       product describes the grid, no grid was designed, or the stations of\n"
      "       --locate are in error\n"
      "  2    command-line usage error, two files of the request that are one, or\n"
      "       --plot in a build without GMT; nothing read or written\n"
      "  127  the configuration file could not be read; the report names the statement\n"
      "\n"
      "Manual page: man tavik-grid (share/man/man1/tavik-grid.1 under the installation\n"
      "prefix).\n",
  };
  return program;
}

}  // namespace tavik::app
