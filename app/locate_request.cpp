// The command line of --locate: its settings checked, and the product's input and target
// settled once every option is read.
#include "app/locate_request.h"

#include <string>

#include "products/stations.h"

namespace tavik::app {

namespace {

// "LAT,LON": two coordinates as a stations file has them.
bool point_ok(const std::string& value) {
  const std::size_t comma = value.find(',');
  if (comma == std::string::npos) return false;
  double lat, lon;
  return products::coordinate_value(value.substr(0, comma), true, lat).empty() &&
         products::coordinate_value(value.substr(comma + 1), false, lon).empty();
}

}  // namespace

void take_locate_setting(const Given& g, GridRequest& request) {
  if (g.id == locate_output_id) {
    if (g.value.empty()) invalid_argument(grid_program(), "locate-output", g.value);
    request.locate_output = g.value;
  } else if (g.id == point_id) {
    if (!point_ok(g.value)) invalid_argument(grid_program(), "point", g.value);
    request.settings.station_points.push_back(g.value);
  }
}

void settle_locate(GridRequest& request) {
  products::Settings& settings = request.settings;
  bool& wanted = request.wanted[locate_product];
  if (!settings.station_points.empty()) {
    if (wanted) usage_error(grid_program(), "--point and --locate cannot be given together");
    wanted = true;
  }
  if (!wanted) {
    if (!request.locate_output.empty())
      usage_error(grid_program(), "--locate-output needs --locate or --point");
    return;
  }
  if (settings.values == products::Values::legacy) {
    usage_error(grid_program(),
                "--values=legacy cannot be used with --locate or --point: the cells and weights "
                "are the grid's geometry, not its records");
  }
  if (settings.points == geometry::PointKind::velocity) {
    usage_error(grid_program(),
                "--points=velocity cannot be used with --locate or --point: the stations are "
                "located on the mass points, their i, j and cells");
  }
  // --locate's value is the stations' file; the product's target is where they go.
  settings.stations = settings.station_points.empty() ? request.targets[locate_product] : "";
  request.targets[locate_product] = request.locate_output.empty() ? "-" : request.locate_output;
}

}  // namespace tavik::app
