// The NetCDF product in the filled layout: the lattice's coordinate variables, its 2-D lat and
// lon, the rotated pole and the kind of each point, then the points band by band. The mass
// points are those of the staggered layout and the velocity points its cell corners, from the
// same coordinates (products/coordinates.h).
#include "products/netcdf_filled.h"

#include <netcdf.h>

#include <algorithm>
#include <vector>

#include "geometry/rotated_grid.h"
#include "products/coordinates.h"
#include "products/netcdf_file.h"
#include "products/output.h"

namespace tavik::products {

namespace netcdf {

namespace {

// The flag values of point_kind.
constexpr signed char kMassPoint = 1, kVelocityPoint = 2;

struct Variables {
  int rlon, rlat, lat, lon, kind;
};

// A 1-D coordinate variable of the rotated frame, in degrees.
int define_axis(int ncid, const char* name, int dim, const char* standard_name,
                const char* long_name, const char* axis) {
  int id;
  check(nc_def_var(ncid, name, NC_DOUBLE, 1, &dim, &id), name);
  text_attribute(ncid, id, "standard_name", standard_name);
  text_attribute(ncid, id, "long_name", long_name);
  text_attribute(ncid, id, "units", "degrees");
  text_attribute(ncid, id, "axis", axis);
  return id;
}

void define_kind(int ncid, int var) {
  text_attribute(ncid, var, "long_name", "kind of the lattice point: mass or velocity point");
  const signed char flags[2] = {kMassPoint, kVelocityPoint};
  check(nc_put_att_schar(ncid, var, "flag_values", NC_BYTE, 2, flags), "flag_values");
  text_attribute(ncid, var, "flag_meanings", "mass_point velocity_point");
  text_attribute(ncid, var, "grid_mapping", "rotated_pole");
}

// CF-1.9's domain variable names lat and lon as the lattice's auxiliary coordinates. The data
// variable does not: CDO 2.1 takes a variable's coordinates attribute for a curvilinear grid,
// and without one sees the rotated lattice of rlon, rlat and the grid mapping.
void define_domain(int ncid) {
  int var;
  check(nc_def_var(ncid, "domain", NC_INT, 0, nullptr, &var), "domain");
  text_attribute(ncid, var, "long_name", "the lattice of mass and velocity points");
  text_attribute(ncid, var, "dimensions", "rlat rlon");
  text_attribute(ncid, var, "coordinates", "lat lon");
  text_attribute(ncid, var, "grid_mapping", "rotated_pole");
}

Variables define(int ncid, const Grid& grid, const Settings& settings) {
  const auto JM = static_cast<std::size_t>(grid.parameters.JM);
  const std::size_t columns = 2 * static_cast<std::size_t>(grid.parameters.IM);
  int dims[2];
  check(nc_def_dim(ncid, "rlat", JM, &dims[0]), "dimension rlat");
  check(nc_def_dim(ncid, "rlon", columns, &dims[1]), "dimension rlon");
  std::size_t chunks[2];
  chunk_shape(JM, columns, settings, chunks[0], chunks[1]);
  Variables v;
  v.rlon = define_axis(ncid, "rlon", dims[1], "grid_longitude", "rotated longitude", "X");
  v.rlat = define_axis(ncid, "rlat", dims[0], "grid_latitude", "rotated latitude", "Y");
  v.lat = define_chunked(ncid, "lat", NC_DOUBLE, 2, dims, chunks, settings);
  position_attributes(ncid, v.lat, true, "lattice point");
  v.lon = define_chunked(ncid, "lon", NC_DOUBLE, 2, dims, chunks, settings);
  position_attributes(ncid, v.lon, false, "lattice point");
  declare_legacy_nan(ncid, v.lat, v.lon, settings);
  define_rotated_pole(ncid, grid);
  v.kind = define_chunked(ncid, "point_kind", NC_BYTE, 2, dims, chunks, settings);
  define_kind(ncid, v.kind);
  define_domain(ncid);
  define_globals(ncid, grid, settings, "CF-1.9",
                 "mass and velocity points of a rotated latitude-longitude E grid as one regular "
                 "lattice");
  return v;
}

// The rotated coordinates of the lattice's columns and rows.
void write_axes(int ncid, const Variables& v, const geometry::RotatedGrid& g) {
  const double WBD = g.mass_point(1, 1).tlm;
  std::vector<double> rlon(2 * static_cast<std::size_t>(g.IM()));
  for (std::size_t c = 0; c < rlon.size(); ++c) rlon[c] = WBD + static_cast<double>(c) * g.DLMD();
  check(nc_put_var_double(ncid, v.rlon, rlon.data()), "rlon");
  std::vector<double> rlat(static_cast<std::size_t>(g.JM()));
  for (std::size_t j = 0; j < rlat.size(); ++j) rlat[j] = g.mass_point(1, int64_t(j) + 1).tph;
  check(nc_put_var_double(ncid, v.rlat, rlat.data()), "rlat");
}

// A band's rows of the lattice: row J's mass points in the columns of its parity, its velocity
// points between them, each the east corner of the mass point west of it (or, in even rows,
// the west corner of the first).
struct LatticeRows {
  std::vector<double> lat, lon;
  std::vector<signed char> kind;
  void fill(const Band& band, int64_t IM) {
    const auto columns = static_cast<std::size_t>(2 * IM);
    const auto n = static_cast<std::size_t>(band.rows) * columns;
    lat.resize(n), lon.resize(n), kind.resize(n);
    for (int64_t r = 0; r < band.rows; ++r) {
      const auto parity = static_cast<std::size_t>((band.J_first + r + 1) % 2);
      const std::size_t row = static_cast<std::size_t>(r) * columns;
      auto put = [&](std::size_t c, double la, double lo, signed char k) {
        lat[row + c] = la, lon[row + c] = geometry::normalise_degrees(lo), kind[row + c] = k;
      };
      for (std::size_t i = 0; i < static_cast<std::size_t>(IM); ++i) {
        const std::size_t m = static_cast<std::size_t>(r * IM) + i;
        put(2 * i + parity, band.lat[m], band.lon[m], kMassPoint);
        if (2 * i + 1 + parity < columns)
          put(2 * i + 1 + parity, band.lat_bnds[4 * m + 1], band.lon_bnds[4 * m + 1],
              kVelocityPoint);
      }
      if (parity == 1) {
        const std::size_t m = static_cast<std::size_t>(r * IM);
        put(0, band.lat_bnds[4 * m + 3], band.lon_bnds[4 * m + 3], kVelocityPoint);
      }
    }
  }
};

// A band of the lattice: the coordinates of its rows, and its rows made of them.
struct LatticeBand {
  Band band;
  LatticeRows rows;
  void fill(const Coordinates& coordinates, int64_t J_first, int64_t count, int64_t IM) {
    coordinates.fill(J_first, count, band);
    rows.fill(band, IM);
  }
};

void write_band(int ncid, const Variables& v, const LatticeBand& b, int64_t IM) {
  const std::size_t start[2] = {static_cast<std::size_t>(b.band.J_first - 1), 0};
  const std::size_t count[2] = {static_cast<std::size_t>(b.band.rows),
                                static_cast<std::size_t>(2 * IM)};
  check(nc_put_vara_double(ncid, v.lat, start, count, b.rows.lat.data()), "lat");
  check(nc_put_vara_double(ncid, v.lon, start, count, b.rows.lon.data()), "lon");
  check(nc_put_vara_schar(ncid, v.kind, start, count, b.rows.kind.data()), "point_kind");
}

// The whole file: its definitions, then its values, by bands of whole chunk rows (every chunk
// written whole, once), the next band made while the library writes the one before.
void write_whole_file(int ncid, const Grid& grid, const Settings& settings) {
  const Variables v = define(ncid, grid, settings);
  check(nc_enddef(ncid), "define");
  const int64_t IM = grid.parameters.IM, JM = grid.parameters.JM;
  write_axes(ncid, v, grid.rotated);
  const Coordinates coordinates(grid, settings.values, geometry::PointKind::mass,
                                Contents{.bounds = true});
  const int64_t band_rows =
      band_rows_in_chunks(static_cast<std::size_t>(JM), static_cast<std::size_t>(2 * IM), settings,
                          coordinates.rows_for(1 << 17));
  PointCount count(settings.progress, 2 * IM * JM);
  write_bands_ahead<LatticeBand>(
      JM, band_rows,
      [&](int64_t J_first, LatticeBand& b) { b.fill(coordinates, J_first, band_rows, IM); },
      [&](const LatticeBand& b) {
        write_band(ncid, v, b, IM);
        count.written((b.band.J_first - 1 + b.band.rows) * 2 * IM);
      });
}

}  // namespace

}  // namespace netcdf

bool write_filled_netcdf(const Grid& grid, const Settings& settings, const std::string& target) {
  return netcdf::write_file(target,
                            [&](int ncid) { netcdf::write_whole_file(ncid, grid, settings); });
}

}  // namespace tavik::products
