// The CSV product: a header line, then one line per point (mass or velocity points), band by
// band, with the angle and the cell's area when asked for.
#include "products/csv.h"

#include "products/coordinates.h"
#include "products/crs.h"
#include "products/output.h"
#include "products/text_file.h"

namespace tavik::products {

// Writes the points as text, holding the coordinates of only one band of rows at a time.
// Coordinates fills the Band, and each row's lines go through the shared text buffer to the
// TextFile. The optional columns follow the same order in the header and in the lines.
bool write_csv(const Grid& grid, const Settings& settings, const std::string& target) {
  TextFile file(target);
  if (!file.ok()) return file.close();
  const Coordinates coordinates(grid, settings.values, settings.points,
                                {false, settings.angles, settings.area});
  const int64_t IM = grid.parameters.IM, JM = grid.parameters.JM;
  const int64_t band_rows = coordinates.rows_for(1 << 18);
  PointCount count(settings.progress, IM * JM);
  std::string text = "i,j,lat,lon";
  if (settings.angles) text += ",alpha";
  if (settings.area) text += ",cell_area";
  text += '\n';
  Band band;
  // A failed write stops the work before the next band is computed.
  for (int64_t J0 = 1; J0 <= JM && file.ok(); J0 += band_rows) {
    coordinates.fill(J0, band_rows, band);
    // The last band can be shorter than band_rows, so band.rows sets the limit.
    for (int64_t r = 0; r < band.rows; ++r) {
      for (int64_t I = 1; I <= IM; ++I) {
        const auto k = static_cast<std::size_t>(r * IM + I - 1);
        append_index(text, I);
        text += ',';
        append_index(text, J0 + r);
        text += ',';
        append_number(text, band.lat[k]);
        text += ',';
        append_number(text, band.lon[k]);
        if (settings.angles) {
          text += ',';
          append_number(text, band.alpha[k]);
        }
        if (settings.area) {
          text += ',';
          append_number(text, area_on_earth(band.area[k]));
        }
        text += '\n';
      }
      file.write(text);
      count.written((J0 + r) * IM);
    }
  }
  file.write(text, true);
  return file.close();
}

}  // namespace tavik::products
