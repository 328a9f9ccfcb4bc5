// The NetCDF product: the dimensions, variables and attributes of the CF file, then the
// coordinates band by band while the next band is computed.
#include "products/netcdf.h"

#include <netcdf.h>

#include <algorithm>
#include <future>
#include <vector>

#include "products/coordinates.h"
#include "products/netcdf_file.h"
#include "products/output.h"

namespace tavik::products {

namespace {

struct Variables {
  int lat, lon, lat_bnds = -1, lon_bnds = -1, I, J;
};

Variables define(int ncid, const Grid& grid, const Settings& settings) {
  const geometry::GridParameters& p = grid.parameters;
  int y, x, nv = -1;
  check(nc_def_dim(ncid, "y", static_cast<std::size_t>(p.JM), &y), "dimension y");
  check(nc_def_dim(ncid, "x", static_cast<std::size_t>(p.IM), &x), "dimension x");
  if (settings.bounds) check(nc_def_dim(ncid, "nv", 4, &nv), "dimension nv");
  const int yx[2] = {y, x};
  const int yxv[3] = {y, x, nv};
  std::size_t chunk_rows, chunk_columns;
  chunk_shape(static_cast<std::size_t>(p.JM), static_cast<std::size_t>(p.IM), settings, chunk_rows,
              chunk_columns);
  const std::size_t chunk2[2] = {chunk_rows, chunk_columns};
  const std::size_t chunk3[3] = {chunk_rows, chunk_columns, 4};

  auto variable = [&](const char* name, nc_type type, int rank) {
    return define_chunked(ncid, name, type, rank, rank == 3 ? yxv : yx, rank == 3 ? chunk3 : chunk2,
                          settings);
  };

  Variables v;
  v.lat = variable("lat", NC_DOUBLE, 2);
  text_attribute(ncid, v.lat, "standard_name", "latitude");
  text_attribute(ncid, v.lat, "long_name", "latitude of the mass point");
  text_attribute(ncid, v.lat, "units", "degrees_north");
  if (settings.bounds) text_attribute(ncid, v.lat, "bounds", "lat_bnds");
  v.lon = variable("lon", NC_DOUBLE, 2);
  text_attribute(ncid, v.lon, "standard_name", "longitude");
  text_attribute(ncid, v.lon, "long_name", "longitude of the mass point");
  text_attribute(ncid, v.lon, "units", "degrees_east");
  if (settings.bounds) text_attribute(ncid, v.lon, "bounds", "lon_bnds");
  if (settings.bounds) {
    v.lat_bnds = variable("lat_bnds", NC_DOUBLE, 3);
    v.lon_bnds = variable("lon_bnds", NC_DOUBLE, 3);
  }

  define_rotated_pole(ncid, grid);

  v.I = variable("I", NC_INT, 2);
  text_attribute(ncid, v.I, "long_name", "index I of the mass point within its row");
  text_attribute(ncid, v.I, "coordinates", "lon lat");
  text_attribute(ncid, v.I, "grid_mapping", "rotated_pole");
  v.J = variable("J", NC_INT, 2);
  text_attribute(ncid, v.J, "long_name", "row J of the mass point");
  text_attribute(ncid, v.J, "coordinates", "lon lat");
  text_attribute(ncid, v.J, "grid_mapping", "rotated_pole");

  define_globals(ncid, grid, settings, "CF-1.8",
                 "mass points of a rotated latitude-longitude E grid");
  return v;
}

// Writes one band of rows of every variable.
void write_band(int ncid, const Variables& v, const Band& band, int64_t IM, bool bounds,
                std::vector<int>& index) {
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
    std::fill_n(index.begin() + r * IM, IM, static_cast<int>(band.J_first + r));
  }
  check(nc_put_vara_int(ncid, v.J, start, count, index.data()), "J");
}

void write_data(int ncid, const Variables& v, const Grid& grid, const Settings& settings) {
  const int64_t IM = grid.parameters.IM, JM = grid.parameters.JM;
  std::size_t chunk_rows, chunk_columns;
  chunk_shape(static_cast<std::size_t>(JM), static_cast<std::size_t>(IM), settings, chunk_rows,
              chunk_columns);
  // Bands of whole chunk rows, so that every chunk is written whole, once; the next band is
  // computed while the library writes the current one.
  const Coordinates coordinates(grid, settings.values, settings.bounds);
  const int64_t per_band = coordinates.rows_for(1 << 18);
  const int64_t band_rows = std::max<int64_t>(1, per_band / static_cast<int64_t>(chunk_rows)) *
                            static_cast<int64_t>(chunk_rows);
  PointCount count(settings.progress, IM * JM);
  Band bands[2];
  std::vector<int> index;
  auto compute = [&coordinates, band_rows](int64_t J0, Band* band) {
    coordinates.fill(J0, band_rows, *band);
  };
  std::future<void> next = std::async(std::launch::async, compute, int64_t{1}, &bands[0]);
  int current = 0;
  for (int64_t J0 = 1; J0 <= JM; J0 += band_rows, current ^= 1) {
    next.get();
    if (J0 + band_rows <= JM) {
      next = std::async(std::launch::async, compute, J0 + band_rows, &bands[current ^ 1]);
    }
    write_band(ncid, v, bands[current], IM, settings.bounds, index);
    count.written((J0 - 1 + bands[current].rows) * IM);
  }
}

}  // namespace

bool write_netcdf(const Grid& grid, const Settings& settings, const std::string& target) {
  return write_netcdf_file(target, [&](int ncid) {
    const Variables v = define(ncid, grid, settings);
    check(nc_enddef(ncid), "define");
    write_data(ncid, v, grid, settings);
  });
}

}  // namespace tavik::products
