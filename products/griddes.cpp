// The CDO grid description product: the curvilinear grid's lists of centres and corners (of
// the mass or the velocity points), each list a pass over the grid, and the block of its rotated
// pole.
#include "products/griddes.h"

#include "products/coordinates.h"
#include "products/crs.h"
#include "products/output.h"
#include "products/text_file.h"

namespace tavik::products {

namespace {

// The passes over the grid, one a list, and the progress through all of them counted in
// points of the grid: each pass takes an equal share of them (in this order, no product of
// two counts can pass 64 bits).
struct Passes {
  PointCount& count;
  int64_t points;
  int64_t total;  // passes
  int64_t done = 0;

  void reached(int64_t points_of_this_pass) {
    count.written(done * (points / total) + points_of_this_pass / total);
  }
};

// One list of the description ("xvals", "ybounds", ...): every value of the grid in point
// order, six to a line. Each list is its own pass over the grid, so memory stays one band.
void write_list(TextFile& file, std::string& text, const Coordinates& coordinates, const Grid& grid,
                const char* key, bool bounds, bool latitude, Passes& passes) {
  text += key;
  text += " =";
  const int64_t IM = grid.parameters.IM, JM = grid.parameters.JM;
  const int64_t band_rows = coordinates.rows_for(1 << 18);
  Band band;
  int column = 0;
  for (int64_t J0 = 1; J0 <= JM && file.ok(); J0 += band_rows) {
    coordinates.fill(J0, band_rows, band);
    const std::vector<double>& v =
        bounds ? (latitude ? band.lat_bnds : band.lon_bnds) : (latitude ? band.lat : band.lon);
    const std::size_t per_row = v.size() / static_cast<std::size_t>(band.rows);
    for (int64_t r = 0; r < band.rows; ++r) {
      for (std::size_t k = 0; k < per_row; ++k) {
        text += column == 0 ? "\n  " : " ";
        append_number(text, v[static_cast<std::size_t>(r) * per_row + k]);
        column = (column + 1) % 6;
      }
      file.write(text);
      passes.reached((J0 + r) * IM);
    }
  }
  text += '\n';
  passes.done += 1;
}

// A real as CDO writes one in a grid description: the shortest text that reads back as the same
// double, with a point when it would otherwise read as an integer ("50.", as CDO's own
// "cdo griddes" has it), since CDO gives an attribute written without one the type int.
std::string cdo_real(double value) {
  std::string s = number_text(value);
  if (s.find_first_of(".en") == std::string::npos) s += '.';
  return s;
}

// The grid's coordinate reference system as the block that follows a curvilinear grid in
// CDO's own description of a CF file ("cdo griddes grid.nc"): a projection of the same size
// named by its CF grid mapping, in CF's attribute names. CDO hands it on to what it writes on
// the grid, so that a field remapped onto the description carries rotated_pole as one
// remapped onto the NetCDF file does.
std::string crs_block(const Grid& grid) {
  const int64_t IM = grid.parameters.IM, JM = grid.parameters.JM;
  const RotatedPole pole = rotated_pole(grid);
  std::string text = "gridtype  = projection\n";
  text += "gridsize  = " + std::to_string(IM * JM) + "\n";
  text += "xsize     = " + std::to_string(IM) + "\n";
  text += "ysize     = " + std::to_string(JM) + "\n";
  text += "grid_mapping = rotated_pole\n";
  text += "grid_mapping_name = rotated_latitude_longitude\n";
  text += "grid_north_pole_latitude = " + cdo_real(pole.grid_north_pole_latitude) + "\n";
  text += "grid_north_pole_longitude = " + cdo_real(pole.grid_north_pole_longitude) + "\n";
  text += "north_pole_grid_longitude = " + cdo_real(pole.north_pole_grid_longitude) + "\n";
  text += "earth_radius = " + cdo_real(earth_radius) + "\n";
  return text;
}

}  // namespace

bool write_griddes(const Grid& grid, const Settings& settings, const std::string& target) {
  TextFile file(target);
  if (!file.ok()) return file.close();
  const int64_t IM = grid.parameters.IM, JM = grid.parameters.JM;
  std::string text =
      std::string("# tavik-grid: the ") + point_name(settings.points) + "s of the rotated E grid";
  text += settings.values == Values::legacy ? " (legacy single-precision values)\n" : "\n";
  text += "gridtype  = curvilinear\n";
  text += "gridsize  = " + std::to_string(IM * JM) + "\n";
  text += "xsize     = " + std::to_string(IM) + "\n";
  text += "ysize     = " + std::to_string(JM) + "\n";
  text += "xname     = lon\nxlongname = \"longitude\"\nxunits    = \"degrees_east\"\n";
  text += "yname     = lat\nylongname = \"latitude\"\nyunits    = \"degrees_north\"\n";
  if (settings.bounds) text += "nvertex   = 4\n";
  const Coordinates centres(grid, settings.values, settings.points, {});
  const Coordinates cells(grid, settings.values, settings.points, {settings.bounds});
  PointCount count(settings.progress, IM * JM);
  Passes passes{count, IM * JM, settings.bounds ? 4 : 2};
  write_list(file, text, centres, grid, "xvals", false, false, passes);
  if (settings.bounds) write_list(file, text, cells, grid, "xbounds", true, false, passes);
  write_list(file, text, centres, grid, "yvals", false, true, passes);
  if (settings.bounds) write_list(file, text, cells, grid, "ybounds", true, true, passes);
  text += crs_block(grid);
  file.write(text, true);
  return file.close();
}

}  // namespace tavik::products
