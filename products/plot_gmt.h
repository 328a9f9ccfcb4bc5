// A map picture of the domain, drawn by GMT through its C API: coastlines, country borders,
// a graticule, the outline, every n-th row and column of mass points, the centre, and a title
// with the grid's size, spacing and centre, in an azimuthal projection about the centre.
#pragma once

#include <string>

#include "products/product.h"

namespace products {

// Where everything lies on the picture, in inches from its lower-left corner, and the GMT
// projection and region that draw the map. The picture is rasterised at dpi; a PDF has the
// same page.
struct MapLayout {
  std::string projection;  // GMT -J argument, e.g. "S-97/40/5.1i"
  std::string region;      // GMT -R argument, e.g. "-110/30/-84/49+r" or "g"
  int dpi = 150;
  int width_px = 0, height_px = 0;   // the PNG's size
  double width = 0.0, height = 0.0;  // the picture, inches (width_px / dpi, ...)
  double map_x = 0.0, map_y = 0.0;   // the map frame's lower-left corner
  double map_width = 0.0, map_height = 0.0;
  double lon_step = 0.0, lat_step = 0.0;  // graticule, degrees
  double scale = 1.0;                     // fonts and pens relative to a picture 6 inches wide
  bool coarse_coast = false;  // the crude coastline, for domains too large for the low one
};

// The default width of the picture, pixels.
inline constexpr int kDefaultPlotWidth = 900;

// The layout for the grid at settings.plot_width (0: the default). Needs
// outline_problem(grid.rotated) == "".
MapLayout map_layout(const Grid& grid, const Settings& settings);

// Whether target names a picture: "-" (a PNG on standard output) or a name ending in ".png"
// or ".pdf", in either case.
bool plot_name_ok(const std::string& target);

// Whether this build can draw pictures (it was built with GMT).
bool plot_available();

// Draws the picture to target, a name that plot_name_ok takes (the command line refuses any
// other): a PDF for ".pdf", else a PNG ("-": on standard output). GMT works in a private
// temporary directory under names of its own; the picture is copied to target afterwards, so
// the name given never reaches GMT or a shell.
bool write_plot(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace products
