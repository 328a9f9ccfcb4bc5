#include "products/crs.h"

#include "products/output.h"
#include "products/text_file.h"

namespace products {

RotatedPole rotated_pole(const Grid& grid) {
  const double TLM0D = grid.rotated.TLM0D();
  const double TPH0D = grid.rotated.TPH0D();
  if (TPH0D >= 0.0) return {90.0 - TPH0D, grid::normalise_degrees(TLM0D + 180.0), 0.0};
  return {90.0 + TPH0D, grid::normalise_degrees(TLM0D), 180.0};
}

std::string proj_string(const Grid& grid) {
  const RotatedPole pole = rotated_pole(grid);
  std::string s = "+proj=ob_tran +o_proj=longlat +o_lat_p=";
  append_number(s, pole.grid_north_pole_latitude);
  s += " +o_lon_p=";
  append_number(s, pole.north_pole_grid_longitude);
  s += " +lon_0=";
  append_number(s, grid::normalise_degrees(pole.grid_north_pole_longitude + 180.0));
  s += " +R=";
  append_number(s, earth_radius);
  s += " +no_defs";
  return s;
}

std::string cartopy_call(const Grid& grid) {
  const RotatedPole pole = rotated_pole(grid);
  std::string s = "cartopy.crs.RotatedPole(pole_longitude=";
  append_number(s, pole.grid_north_pole_longitude);
  s += ", pole_latitude=";
  append_number(s, pole.grid_north_pole_latitude);
  s += ", central_rotated_longitude=";
  append_number(s, pole.north_pole_grid_longitude);
  s += ", globe=cartopy.crs.Globe(ellipse=None, semimajor_axis=";
  append_number(s, earth_radius);
  s += ", semiminor_axis=";
  append_number(s, earth_radius);
  s += "))";
  return s;
}

bool write_crs(const Grid& grid, const Settings&, const std::string& target) {
  const RotatedPole pole = rotated_pole(grid);
  std::string text = "CF grid mapping (variable rotated_pole):\n";
  text += "  grid_mapping_name = \"rotated_latitude_longitude\"\n";
  text += "  grid_north_pole_latitude = " + number_text(pole.grid_north_pole_latitude) + "\n";
  text += "  grid_north_pole_longitude = " + number_text(pole.grid_north_pole_longitude) + "\n";
  text += "  north_pole_grid_longitude = " + number_text(pole.north_pole_grid_longitude) + "\n";
  text += "  earth_radius = " + number_text(earth_radius) + "\n";
  text += "PROJ:\n  " + proj_string(grid) + "\n";
  text += "cartopy:\n  " + cartopy_call(grid) + "\n";

  TextFile file(target);
  file.write(text, true);
  return file.close();
}

}  // namespace products
