// The NetCDF product: the dimensions, variables and attributes of the CF file, then the
// coordinates band by band while the next band is computed.
#include "products/netcdf.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "products/coordinates.h"
#include "products/crs.h"
#include "products/netcdf_file.h"
#include "products/output.h"

namespace tavik::products {

namespace netcdf {

namespace {

// Declares the whole CF file first and then fills it, one band of rows after another. The ids that
// define collects in Variables travel through write_data to write_band, so the same settings must
// drive both stages: an id of -1 marks a variable left out, which is how alpha and cell_area are
// skipped, while the corners go by settings.bounds. Every netCDF call goes through check, which
// throws, so no step here returns a status. write_netcdf only wraps this sequence in a callback
// for write_file, which supplies the open ncid and turns a failure into false.
struct Variables {
  int lat, lon, lat_bnds = -1, lon_bnds = -1, I, J, alpha = -1, cell_area = -1;
};

// A data variable's coordinates, grid mapping and, with the areas, cell measure.
void data_attributes(int ncid, int var, const char* coordinates, const Settings& settings) {
  text_attribute(ncid, var, "coordinates", coordinates);
  text_attribute(ncid, var, "grid_mapping", "rotated_pole");
  if (settings.area) text_attribute(ncid, var, "cell_measures", "area: cell_area");
}

// alpha, with its formula and sense.
void angle_attributes(int ncid, int var, const Settings& settings) {
  text_attribute(ncid, var, "standard_name", "angle_of_rotation_from_east_to_x");
  text_attribute(ncid, var, "long_name",
                 std::string("angle from geographic east to the grid's x axis at the ") +
                     point_name(settings.points));
  text_attribute(ncid, var, "units", "degrees");
  data_attributes(ncid, var, "lat lon", settings);
  // A check on the formula: on the central meridian tlm = 0 the first argument vanishes and the
  // second becomes cos(TPH0D + tph), so alpha is 0 as long as TPH0D + tph stays below 90 degrees.
  text_attribute(
      ncid, var, "comment",
      "Anticlockwise from geographic east to the grid's x axis (the direction of growing I "
      "along a row, rotated east), in (-180, 180]: at rotated longitude tlm and latitude tph, "
      "alpha = atan2(-sin(TPH0D) sin(tlm), cos(TPH0D) cos(tph) - sin(TPH0D) sin(tph) cos(tlm)). "
      "A wind (u, v) along the grid's x and y axes is, toward geographic east and north, "
      "(u cos(alpha) - v sin(alpha), u sin(alpha) + v cos(alpha)).");
}

// cell_area, on the sphere the grid mapping names.
void area_attributes(int ncid, int var) {
  text_attribute(ncid, var, "standard_name", "cell_area");
  text_attribute(ncid, var, "long_name", "area of the cell");
  text_attribute(ncid, var, "units", "m2");
  text_attribute(ncid, var, "comment",
                 "The cell whose corners are lat_bnds and lon_bnds, its sides great-circle arcs, "
                 "on the sphere of radius rotated_pole:earth_radius.");
}

// The dimensions y and x (and nv, the four corners) and the variables defined on them, in
// chunks of whole rows of points (and their corners).
class Dimensions {
 public:
  Dimensions(int ncid, const Grid& grid, const Settings& settings)
      : ncid_(ncid), settings_(settings) {
    const geometry::GridParameters& p = grid.parameters;
    int y, x, nv = -1;
    check(nc_def_dim(ncid, "y", static_cast<std::size_t>(p.JM), &y), "dimension y");
    check(nc_def_dim(ncid, "x", static_cast<std::size_t>(p.IM), &x), "dimension x");
    if (settings.bounds) check(nc_def_dim(ncid, "nv", 4, &nv), "dimension nv");
    std::size_t chunk_rows, chunk_columns;
    chunk_shape(static_cast<std::size_t>(p.JM), static_cast<std::size_t>(p.IM), settings,
                chunk_rows, chunk_columns);
    yxv_[0] = y, yxv_[1] = x, yxv_[2] = nv;
    chunks_[0] = chunk_rows, chunks_[1] = chunk_columns, chunks_[2] = 4;
  }

  // A variable on (y, x), or with rank 3 on (y, x, nv).
  int variable(const char* name, nc_type type, int rank) const {
    return define_chunked(ncid_, name, type, rank, yxv_, chunks_, settings_);
  }

 private:
  int ncid_;
  const Settings& settings_;
  int yxv_[3];
  std::size_t chunks_[3];
};

// lat and lon, their corners, and for the legacy values the NaN they may hold.
void define_positions(int ncid, const Dimensions& d, const Settings& settings, Variables& v) {
  const std::string point = point_name(settings.points);
  v.lat = d.variable("lat", NC_DOUBLE, 2);
  position_attributes(ncid, v.lat, true, point);
  if (settings.bounds) text_attribute(ncid, v.lat, "bounds", "lat_bnds");
  v.lon = d.variable("lon", NC_DOUBLE, 2);
  position_attributes(ncid, v.lon, false, point);
  if (settings.bounds) text_attribute(ncid, v.lon, "bounds", "lon_bnds");
  // The fill value has to be set while the file is still being defined, after lat and lon exist
  // and before any of their values are written.
  netcdf::declare_legacy_nan(ncid, v.lat, v.lon, settings);
  if (settings.bounds) {
    // The corner variables get no units or names of their own: under CF they take them from lat
    // and lon, whose bounds attributes name them.
    v.lat_bnds = d.variable("lat_bnds", NC_DOUBLE, 3);
    v.lon_bnds = d.variable("lon_bnds", NC_DOUBLE, 3);
  }
}

// I and J, and the angles and areas when asked for.
void define_data(int ncid, const Dimensions& d, const Settings& settings, Variables& v) {
  const std::string point = point_name(settings.points);
  v.I = d.variable("I", NC_INT, 2);
  text_attribute(ncid, v.I, "long_name", "index I of the " + point + " within its row");
  // The names stand here in the other order than for alpha; CF gives the order in this list no
  // meaning.
  data_attributes(ncid, v.I, "lon lat", settings);
  v.J = d.variable("J", NC_INT, 2);
  text_attribute(ncid, v.J, "long_name", "row J of the " + point);
  data_attributes(ncid, v.J, "lon lat", settings);
  if (settings.angles) {
    v.alpha = d.variable("alpha", NC_DOUBLE, 2);
    angle_attributes(ncid, v.alpha, settings);
  }
  if (settings.area) {
    v.cell_area = d.variable("cell_area", NC_DOUBLE, 2);
    area_attributes(ncid, v.cell_area);
  }
}

Variables define(int ncid, const Grid& grid, const Settings& settings) {
  const Dimensions d(ncid, grid, settings);
  Variables v;
  define_positions(ncid, d, settings, v);
  define_rotated_pole(ncid, grid);
  define_data(ncid, d, settings, v);
  define_globals(
      ncid, grid, settings, "CF-1.8",
      (std::string(point_name(settings.points)) + "s of a rotated latitude-longitude E grid")
          .c_str());
  return v;
}

// Writes one band of rows of every variable.
void write_band(int ncid, const Variables& v, const Band& band, int64_t IM, bool bounds,
                std::vector<int>& index, std::vector<double>& scratch) {
  // J counts from 1 and netCDF from 0: a band with J_first = 11 and 10 rows covers file rows 10 to
  // 19. The third entries, all four corners, are read only for the corner variables; the others
  // have two dimensions. The count follows band.rows, the rows the band really holds.
  const std::size_t start[3] = {static_cast<std::size_t>(band.J_first - 1), 0, 0};
  const std::size_t count[3] = {static_cast<std::size_t>(band.rows), static_cast<std::size_t>(IM),
                                4};
  check(nc_put_vara_double(ncid, v.lat, start, count, band.lat.data()), "lat");
  check(nc_put_vara_double(ncid, v.lon, start, count, band.lon.data()), "lon");
  if (bounds) {
    check(nc_put_vara_double(ncid, v.lat_bnds, start, count, band.lat_bnds.data()), "lat_bnds");
    check(nc_put_vara_double(ncid, v.lon_bnds, start, count, band.lon_bnds.data()), "lon_bnds");
  }
  index.resize(band.lat.size());
  for (int64_t r = 0; r < band.rows; ++r) {
    for (int64_t i = 0; i < IM; ++i) index[static_cast<std::size_t>(r * IM + i)] = int(i + 1);
  }
  check(nc_put_vara_int(ncid, v.I, start, count, index.data()), "I");
  for (int64_t r = 0; r < band.rows; ++r) {
    // J is constant along a row: with J_first = 11 the first row is all 11, the next all 12.
    std::fill_n(index.begin() + r * IM, IM, static_cast<int>(band.J_first + r));
  }
  check(nc_put_vara_int(ncid, v.J, start, count, index.data()), "J");
  if (v.alpha >= 0)
    check(nc_put_vara_double(ncid, v.alpha, start, count, band.alpha.data()), "alpha");
  if (v.cell_area >= 0) {
    scratch.resize(band.area.size());
    // The band is const, so the areas are converted into scratch to match the m2 that
    // area_attributes declares.
    for (std::size_t k = 0; k < scratch.size(); ++k) {
      scratch[k] = area_on_earth(band.area[k]);
    }
    check(nc_put_vara_double(ncid, v.cell_area, start, count, scratch.data()), "cell_area");
  }
}

// Splits the work into two callbacks for write_bands_ahead: one computes a band, the other writes
// it. The first is given only coordinates and band_rows, so the file, index and scratch belong to
// the writing callback alone; keep it that way, as a band may be computed while another is
// written.
void write_data(int ncid, const Variables& v, const Grid& grid, const Settings& settings) {
  const int64_t IM = grid.parameters.IM, JM = grid.parameters.JM;
  const Coordinates coordinates(grid, settings.values, settings.points,
                                {settings.bounds, settings.angles, settings.area});
  // Asks for bands of about 262144 points, then fits them to the chunks' rows so that a band ends
  // where a chunk does.
  const int64_t band_rows =
      band_rows_in_chunks(static_cast<std::size_t>(JM), static_cast<std::size_t>(IM), settings,
                          coordinates.rows_for(1 << 18));
  PointCount count(settings.progress, IM * JM);
  std::vector<int> index;
  std::vector<double> scratch;
  write_bands_ahead<Band>(
      JM, band_rows,
      [&coordinates, band_rows](int64_t J_first, Band& band) {
        coordinates.fill(J_first, band_rows, band);
      },
      [&](const Band& band) {
        write_band(ncid, v, band, IM, settings.bounds, index, scratch);
        // Counts all points up to the end of this band: J_first = 11 with 10 rows of IM = 100
        // gives 2000. The last band brings it to IM * JM, the total given to count.
        count.written((band.J_first - 1 + band.rows) * IM);
      });
}

// The whole file: its definitions, then its values.
void write_whole_file(int ncid, const Grid& grid, const Settings& settings) {
  const Variables v = define(ncid, grid, settings);
  // Chunking, compression and fill values must all be settled before this call; from here on only
  // values are written.
  check(nc_enddef(ncid), "define");
  write_data(ncid, v, grid, settings);
}

}  // namespace

}  // namespace netcdf

// The callback borrows grid and settings by reference, which holds because write_file has finished
// with it when it returns.
bool write_netcdf(const Grid& grid, const Settings& settings, const std::string& target) {
  return netcdf::write_file(target,
                            [&](int ncid) { netcdf::write_whole_file(ncid, grid, settings); });
}

}  // namespace tavik::products
