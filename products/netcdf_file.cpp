// A NetCDF product's file through the products' file helper, the netCDF library's failures with
// their messages, and what the NetCDF products define alike.
#include "products/netcdf_file.h"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "products/child_process.h"
#include "products/crs.h"
#include "products/output.h"
#include "products/product_file.h"

namespace tavik::products::netcdf {

// Turns netCDF status codes into Failure exceptions and holds the definitions that NetCDF products
// share. write_file is the way in: it opens a ProductFile, has create_and_write run the caller's
// body on a new file in a child process, and commits only when that succeeded. The helpers called
// from body throw through check, and create_and_write catches the Failure, closes the file and
// reports it. Chunk and band sizes both come from chunk_shape, so they agree as long as they are
// given the same rows, columns and settings.
void check(int status, const char* what) {
  if (status == NC_NOERR) return;
  std::string why = std::string(what) + ": " + nc_strerror(status);
  // HDF5 reports a failed write of the file as a generic error; the system's reason is in errno.
  if (status == NC_EHDFERR && errno != 0) why += " (" + std::string(std::strerror(errno)) + ")";
  throw Failure(why);
}

// The length is passed explicitly, so no terminating null is stored. The attribute's name doubles
// as the label in a failure's message.
void text_attribute(int ncid, int var, const char* name, const std::string& value) {
  check(nc_put_att_text(ncid, var, name, value.size(), value.c_str()), name);
}

void double_attribute(int ncid, int var, const char* name, double value) {
  check(nc_put_att_double(ncid, var, name, NC_DOUBLE, 1, &value), name);
}

void position_attributes(int ncid, int var, bool latitude, const std::string& point) {
  const char* const name = latitude ? "latitude" : "longitude";
  text_attribute(ncid, var, "standard_name", name);
  text_attribute(ncid, var, "long_name", std::string(name) + " of the " + point);
  text_attribute(ncid, var, "units", latitude ? "degrees_north" : "degrees_east");
}

// With NaN as _FillValue, readers take the NaN among the legacy centres as missing data while the
// values themselves stay untouched. The 0 keeps filling switched on. Both variables must be of
// type double, since the fill value is passed as one.
void declare_legacy_nan(int ncid, int lat, int lon, const Settings& settings) {
  if (settings.values != Values::legacy) return;
  const double nan = std::nan("");
  check(nc_def_var_fill(ncid, lat, 0, &nan), "lat _FillValue");
  check(nc_def_var_fill(ncid, lon, 0, &nan), "lon _FillValue");
}

// Unset sizes aim at 262144 points a chunk: a 1000 by 1000 grid gets 262 rows of 1000, and rows of
// 400000 points are cut at 262144 columns, one row a chunk. Rows and columns must be at least 1,
// as the sizes are divided by.
void chunk_shape(std::size_t rows, std::size_t columns, const Settings& settings,
                 std::size_t& chunk_rows, std::size_t& chunk_columns) {
  constexpr std::size_t points = 1 << 18;
  chunk_columns = settings.chunk_columns > 0 ? static_cast<std::size_t>(settings.chunk_columns)
                                             : std::min(columns, points);
  chunk_rows = settings.chunk_rows > 0 ? static_cast<std::size_t>(settings.chunk_rows)
                                       : std::max<std::size_t>(1, points / chunk_columns);
  // Sizes from the settings may exceed the grid, and netCDF refuses a chunk longer than its fixed
  // dimension.
  chunk_columns = std::min(chunk_columns, columns);
  chunk_rows = std::min(chunk_rows, rows);
}

int64_t band_rows_in_chunks(std::size_t rows, std::size_t columns, const Settings& settings,
                            int64_t per_band) {
  std::size_t chunk_rows, chunk_columns;
  chunk_shape(rows, columns, settings, chunk_rows, chunk_columns);
  const auto chunk = static_cast<int64_t>(chunk_rows);
  // Rounds down to whole chunks, but to no less than one: with chunks of 262 rows, 600 rows become
  // 524 and 100 become 262. A band ending inside a chunk would make the library write that
  // compressed chunk in two goes.
  return std::max<int64_t>(1, per_band / chunk) * chunk;
}

int define_chunked(int ncid, const char* name, int type, int rank, const int* dims,
                   const std::size_t* chunks, const Settings& settings) {
  int id;
  check(nc_def_var(ncid, name, type, rank, dims, &id), name);
  check(nc_def_var_chunking(ncid, id, NC_CHUNKED, chunks), name);
  // Level 0 leaves the variable uncompressed. The two ones switch on the byte shuffle and the
  // compression itself.
  if (settings.deflate_level > 0)
    check(nc_def_var_deflate(ncid, id, 1, 1, settings.deflate_level), name);
  return id;
}

int define_rotated_pole(int ncid, const Grid& grid) {
  int pole_var;
  // A scalar without dimensions: it exists for its attributes, and data variables point to it by
  // name through grid_mapping.
  check(nc_def_var(ncid, "rotated_pole", NC_INT, 0, nullptr, &pole_var), "rotated_pole");
  const RotatedPole pole = rotated_pole(grid);
  text_attribute(ncid, pole_var, "grid_mapping_name", "rotated_latitude_longitude");
  double_attribute(ncid, pole_var, "grid_north_pole_latitude", pole.grid_north_pole_latitude);
  double_attribute(ncid, pole_var, "grid_north_pole_longitude", pole.grid_north_pole_longitude);
  double_attribute(ncid, pole_var, "north_pole_grid_longitude", pole.north_pole_grid_longitude);
  double_attribute(ncid, pole_var, "earth_radius", earth_radius);
  return pole_var;
}

void define_globals(int ncid, const Grid& grid, const Settings& settings, const char* conventions,
                    const char* title) {
  const geometry::GridParameters& p = grid.parameters;
  text_attribute(ncid, NC_GLOBAL, "Conventions", conventions);
  text_attribute(ncid, NC_GLOBAL, "title", title);
  text_attribute(ncid, NC_GLOBAL, "source", settings.source);
  text_attribute(ncid, NC_GLOBAL, "coordinate_values",
                 settings.values == Values::legacy
                     ? "legacy: the single-precision values of the fort.100 records"
                     : "double: double-precision rotated-pole transform");
  check(nc_put_att_int(ncid, NC_GLOBAL, "IM", NC_INT, 1, &p.IM), "IM");
  check(nc_put_att_int(ncid, NC_GLOBAL, "JM", NC_INT, 1, &p.JM), "JM");
  // Stored as float, the type the parameters have, so a reader gets exactly the grid's own numbers
  // back.
  check(nc_put_att_float(ncid, NC_GLOBAL, "DLMD", NC_FLOAT, 1, &p.DLMD), "DLMD");
  check(nc_put_att_float(ncid, NC_GLOBAL, "DPHD", NC_FLOAT, 1, &p.DPHD), "DPHD");
  check(nc_put_att_float(ncid, NC_GLOBAL, "TLM0D", NC_FLOAT, 1, &p.TLM0D), "TLM0D");
  check(nc_put_att_float(ncid, NC_GLOBAL, "TPH0D", NC_FLOAT, 1, &p.TPH0D), "TPH0D");
}

namespace {

// The file created at path, written by body and closed; a failure reported for label.
bool create_and_write(const std::string& path, const std::string& label,
                      const std::function<void(int ncid)>& body) {
  int ncid = -1;
  try {
    // check appends errno to an HDF5 error, so a value left from earlier work must not pass for
    // the reason.
    errno = 0;
    check(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid), "create");
    body(ncid);
    const int id = ncid;
    // Cleared before closing, so that when nc_close fails the handler below does not close the
    // same id again.
    ncid = -1;
    check(nc_close(id), "close");
    return true;
  } catch (const Failure& failure) {
    // The status of this close is dropped: the failure already caught is the one to report.
    if (ncid >= 0) nc_close(ncid);
    print_failure(label, failure.what());
    return false;
  }
}

}  // namespace

bool write_file(const std::string& target, const std::function<void(int ncid)>& body) {
  ProductFile file(target);
  if (!file.ok()) return file.fail();
  // HDF5 faults, rather than fails, when storage runs short: the library runs in a child.
  const bool written =
      in_child_process([&] { return create_and_write(file.path(), file.label(), body); },
                       file.label(), "the netCDF library");
  // Without a complete file there is no commit.
  return written && file.commit();
}

}  // namespace tavik::products::netcdf
