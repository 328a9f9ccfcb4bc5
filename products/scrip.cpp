// The SCRIP product: the dimensions and variables of a SCRIP grid file, then the cells band by
// band, in the order of the grid's points (I fastest).
#include "products/scrip.h"

#include <netcdf.h>

#include <vector>

#include "products/coordinates.h"
#include "products/netcdf_file.h"
#include "products/output.h"

namespace tavik::products {

namespace netcdf {

namespace {

// Writes the grid as one flat list of IM x JM cells in a NetCDF file. write_scrip hands write_file
// a callback that defines every dimension and variable, ends define mode and then writes the cells
// in bands of rows, so the whole grid's coordinates need not be held at once. The ids kept here
// are set by define and carry each variable from its definition to the writes.
struct Variables {
  int dims, center_lat, center_lon, imask, corner_lat, corner_lon, area;
};

// SCRIP's names: grid_dims holds the extents fastest first (IM, JM), as SCRIP's Fortran reads
// them; every other variable runs over grid_size = IM x JM cells.
Variables define(int ncid, const Grid& grid, const Settings& settings) {
  const geometry::GridParameters& p = grid.parameters;
  int size, corners, rank;
  // Both factors are widened before the product, so a large grid does not overflow int.
  check(nc_def_dim(ncid, "grid_size",
                   static_cast<std::size_t>(p.IM) * static_cast<std::size_t>(p.JM), &size),
        "dimension grid_size");
  check(nc_def_dim(ncid, "grid_corners", 4, &corners), "dimension grid_corners");
  check(nc_def_dim(ncid, "grid_rank", 2, &rank), "dimension grid_rank");
  // The corner dimension comes last and so varies fastest: a cell's four corners lie side by side,
  // and the band's corner arrays must have that order.
  const int cells_corners[2] = {size, corners};
  auto variable = [&](const char* name, nc_type type, const int* dims, int ndims,
                      const char* units) {
    int id;
    check(nc_def_var(ncid, name, type, ndims, dims, &id), name);
    // At level 0 no filter is set; above it the shuffle filter goes with deflate.
    if (settings.deflate_level > 0) {
      check(nc_def_var_deflate(ncid, id, 1, 1, settings.deflate_level), name);
    }
    if (units != nullptr) text_attribute(ncid, id, "units", units);
    return id;
  };
  Variables v;
  v.dims = variable("grid_dims", NC_INT, &rank, 1, nullptr);
  v.center_lat = variable("grid_center_lat", NC_DOUBLE, &size, 1, "degrees");
  v.center_lon = variable("grid_center_lon", NC_DOUBLE, &size, 1, "degrees");
  v.imask = variable("grid_imask", NC_INT, &size, 1, "unitless");
  v.corner_lat = variable("grid_corner_lat", NC_DOUBLE, cells_corners, 2, "degrees");
  v.corner_lon = variable("grid_corner_lon", NC_DOUBLE, cells_corners, 2, "degrees");
  v.area = variable("grid_area", NC_DOUBLE, &size, 1, "steradian");
  text_attribute(ncid, v.area, "long_name", "area of the cell on the unit sphere");
  text_attribute(ncid, NC_GLOBAL, "title",
                 std::string("cells of the ") + point_name(settings.points) +
                     "s of a rotated latitude-longitude E grid, corners anticlockwise");
  text_attribute(ncid, NC_GLOBAL, "source", settings.source);
  return v;
}

// Writes the cells of one band.
void write_band(int ncid, const Variables& v, const Band& band, int64_t IM,
                std::vector<int>& mask) {
  // J_first counts from 1, file indices from 0: with IM = 10, a band of 3 rows from J_first = 4
  // starts at cell 30 and holds 30 cells. The one-dimensional variables use only the first element
  // of start and count.
  const std::size_t start[2] = {static_cast<std::size_t>((band.J_first - 1) * IM), 0};
  const std::size_t count[2] = {static_cast<std::size_t>(band.rows * IM), 4};
  check(nc_put_vara_double(ncid, v.center_lat, start, count, band.lat.data()), "grid_center_lat");
  check(nc_put_vara_double(ncid, v.center_lon, start, count, band.lon.data()), "grid_center_lon");
  check(nc_put_vara_double(ncid, v.corner_lat, start, count, band.lat_bnds.data()),
        "grid_corner_lat");
  check(nc_put_vara_double(ncid, v.corner_lon, start, count, band.lon_bnds.data()),
        "grid_corner_lon");
  check(nc_put_vara_double(ncid, v.area, start, count, band.area.data()), "grid_area");
  mask.assign(band.lat.size(), 1);  // every cell takes part
  check(nc_put_vara_int(ncid, v.imask, start, count, mask.data()), "grid_imask");
}

void write_cells(int ncid, const Variables& v, const Grid& grid, const Settings& settings) {
  const geometry::GridParameters& p = grid.parameters;
  const int dims[2] = {p.IM, p.JM};
  check(nc_put_var_int(ncid, v.dims, dims), "grid_dims");
  // The flags are fixed, not taken from settings.bounds or settings.area, as write_band needs
  // corners and areas in every file.
  const Coordinates coordinates(grid, settings.values, settings.points, {true, false, true});
  const int64_t band_rows = coordinates.rows_for(1 << 18);
  PointCount count(settings.progress, int64_t{p.IM} * p.JM);
  // Band and mask live outside the loop so that their storage can serve again.
  Band band;
  std::vector<int> mask;
  for (int64_t J0 = 1; J0 <= p.JM; J0 += band_rows) {
    coordinates.fill(J0, band_rows, band);
    write_band(ncid, v, band, p.IM, mask);
    // The running total, not the band's share: with IM = 10, J0 = 4 and 3 rows it is 60. band.rows
    // counts the rows really filled, which may be fewer than band_rows at the end.
    count.written((J0 - 1 + band.rows) * p.IM);
  }
}

// The whole file: its definitions, then its cells.
void write_whole_file(int ncid, const Grid& grid, const Settings& settings) {
  const Variables v = define(ncid, grid, settings);
  // Definitions must be complete here, before the first data are written.
  check(nc_enddef(ncid), "define");
  write_cells(ncid, v, grid, settings);
}

}  // namespace

}  // namespace netcdf

bool write_scrip(const Grid& grid, const Settings& settings, const std::string& target) {
  return netcdf::write_file(target,
                            [&](int ncid) { netcdf::write_whole_file(ncid, grid, settings); });
}

}  // namespace tavik::products
