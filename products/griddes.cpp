#include "products/griddes.h"

#include "products/coordinates.h"
#include "products/output.h"
#include "products/text_file.h"

namespace products {

namespace {

// One list of the description ("xvals", "ybounds", ...): every value of the grid in point
// order, six to a line. Each list is its own pass over the grid, so memory stays one band.
void write_list(TextFile& file, std::string& text, const Coordinates& coordinates, const Grid& grid,
                const char* key, bool bounds, bool latitude) {
  text += key;
  text += " =";
  const int64_t JM = grid.parameters.JM;
  const int64_t band_rows = coordinates.rows_for(1 << 18);
  Band band;
  int column = 0;
  for (int64_t J0 = 1; J0 <= JM && file.ok(); J0 += band_rows) {
    coordinates.fill(J0, band_rows, band);
    const std::vector<double>& v =
        bounds ? (latitude ? band.lat_bnds : band.lon_bnds) : (latitude ? band.lat : band.lon);
    for (double x : v) {
      text += column == 0 ? "\n  " : " ";
      append_number(text, x);
      column = (column + 1) % 6;
    }
    file.write(text);
  }
  text += '\n';
}

}  // namespace

bool write_griddes(const Grid& grid, const Settings& settings, const std::string& target) {
  TextFile file(target);
  if (!file.ok()) return file.close();
  const int64_t IM = grid.parameters.IM, JM = grid.parameters.JM;
  std::string text = "# tavik-grid: the mass points of the rotated E grid";
  text += settings.values == Values::legacy ? " (legacy single-precision values)\n" : "\n";
  text += "gridtype  = curvilinear\n";
  text += "gridsize  = " + std::to_string(IM * JM) + "\n";
  text += "xsize     = " + std::to_string(IM) + "\n";
  text += "ysize     = " + std::to_string(JM) + "\n";
  text += "xname     = lon\nxlongname = \"longitude\"\nxunits    = \"degrees_east\"\n";
  text += "yname     = lat\nylongname = \"latitude\"\nyunits    = \"degrees_north\"\n";
  if (settings.bounds) text += "nvertex   = 4\n";
  const Coordinates centres(grid, settings.values, false);
  const Coordinates cells(grid, settings.values, settings.bounds);
  write_list(file, text, centres, grid, "xvals", false, false);
  if (settings.bounds) write_list(file, text, cells, grid, "xbounds", true, false);
  write_list(file, text, centres, grid, "yvals", false, true);
  if (settings.bounds) write_list(file, text, cells, grid, "ybounds", true, true);
  file.write(text, true);
  return file.close();
}

}  // namespace products
