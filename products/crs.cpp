// The rotated pole in CF's, PROJ's and cartopy's spelling, and the --crs product.
#include "products/crs.h"

#include <initializer_list>
#include <utility>

#include "products/output.h"
#include "products/text_file.h"

namespace tavik::products {

RotatedPole rotated_pole(const Grid& grid) {
  const double TLM0D = grid.rotated.TLM0D();
  const double TPH0D = grid.rotated.TPH0D();
  if (TPH0D >= 0.0) return {90.0 - TPH0D, geometry::normalise_degrees(TLM0D + 180.0), 0.0};
  return {90.0 + TPH0D, geometry::normalise_degrees(TLM0D), 180.0};
}

namespace {

// Each text followed by the shortest text of its number, then the tail:
// {{"+o_lat_p=", 37.5}, {" +o_lon_p=", 0}} gives "+o_lat_p=37.5 +o_lon_p=0".
std::string with_numbers(std::initializer_list<std::pair<const char*, double>> parts,
                         const char* tail) {
  std::string s;
  for (const auto& [text, value] : parts) {
    s += text;
    append_number(s, value);
  }
  return s + tail;
}

}  // namespace

std::string proj_string(const Grid& grid) {
  const RotatedPole pole = rotated_pole(grid);
  return with_numbers(
      {{"+proj=ob_tran +o_proj=longlat +o_lat_p=", pole.grid_north_pole_latitude},
       {" +o_lon_p=", pole.north_pole_grid_longitude},
       {" +lon_0=", geometry::normalise_degrees(pole.grid_north_pole_longitude + 180.0)},
       {" +R=", earth_radius}},
      " +no_defs");
}

std::string cartopy_call(const Grid& grid) {
  const RotatedPole pole = rotated_pole(grid);
  return with_numbers({{"cartopy.crs.RotatedPole(pole_longitude=", pole.grid_north_pole_longitude},
                       {", pole_latitude=", pole.grid_north_pole_latitude},
                       {", central_rotated_longitude=", pole.north_pole_grid_longitude},
                       {", globe=cartopy.crs.Globe(ellipse=None, semimajor_axis=", earth_radius},
                       {", semiminor_axis=", earth_radius}},
                      "))");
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

}  // namespace tavik::products
