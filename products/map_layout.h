// Where the map picture puts everything: the azimuthal projection about the grid's centre, the
// region, the picture's size, the map frame and the graticule. Pure geometry, no drawing
// library: the picture writer hands the result to GMT.
#pragma once

#include <string>
#include <vector>

#include "geometry/rotated_grid.h"
#include "products/product.h"

namespace tavik::products {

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
  // Of several domains, where each one's name goes: its north-west corner, the mass point
  // (1, JM), the name below and right of it.
  std::vector<geometry::GeoPoint> labels;
};

// The default width of the picture, pixels.
inline constexpr int kDefaultPlotWidth = 900;

// The layout for the grid at settings.plot_width (0: the default). Needs
// outline_problem(grid.rotated, settings.outline, settings.points) == "".
MapLayout map_layout(const Grid& grid, const Settings& settings);

// The layout of several domains on one map: the projection about the middle of them all (as
// geometry::centre_of finds it), the box covering every outline. One domain's is the one
// grid's.
MapLayout map_layout(const std::vector<Domain>& domains, const Settings& settings);

// A number as GMT's arguments and data take it: ten decimals at most, without trailing zeros
// ("5.1", "-97", "0").
std::string map_number(double v);

}  // namespace tavik::products
