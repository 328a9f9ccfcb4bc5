// The grid's coordinate reference system, spelled the way CF, PROJ, cartopy, OGC WKT2 and GRIB2
// spell a rotated pole, and the --crs product that prints them.
#pragma once

#include <string>

#include "geometry/design.h"
#include "products/product.h"

namespace tavik::products {

// The radius of the sphere the products name (metres): the coordinates are angles and do not
// depend on it, but CF readers such as GDAL before 3.11 need one to form the CRS. GRIB2 knows it
// as its shape of the earth 6.
inline constexpr double earth_radius = geometry::kSphereRadius;

// A solid angle (steradians) as an area on that sphere, square metres.
inline double area_on_earth(double steradians) {
  return steradians * (earth_radius * earth_radius);
}

// The CF grid mapping "rotated_latitude_longitude". A centre north of the equator (or on it)
// puts the rotated north pole 90 - TPH0D north, on the meridian opposite the centre, and the
// true north pole on rotated longitude 0; a southern centre puts the rotated north pole at
// latitude 90 + TPH0D on the centre's own meridian, and the true north pole on rotated
// longitude 180. Both keep the rotated origin on the grid centre.
struct RotatedPole {
  double grid_north_pole_latitude;
  double grid_north_pole_longitude;  // in (-180, 180]
  double north_pole_grid_longitude;  // 0 or 180
};
RotatedPole rotated_pole(const Grid& grid);

// PROJ's form: +proj=ob_tran +o_proj=longlat +o_lat_p=.. +o_lon_p=.. +lon_0=.. +R=..
// (o_lon_p is the rotated longitude of the true pole, lon_0 the pole longitude + 180).
std::string proj_string(const Grid& grid);

// cartopy's form: cartopy.crs.RotatedPole(pole_longitude=.., pole_latitude=..,
// central_rotated_longitude=.., globe=...).
std::string cartopy_call(const Grid& grid);

// OGC WKT2 (2019) of the rotated CRS: a derived geographic CRS on the sphere, by the pole
// rotation of the netCDF CF convention with the CF parameters, its axes the rotated longitude
// and latitude (in that order), several lines ending without a newline.
std::string wkt_text(const Grid& grid);

// The GRIB2 grid definition (template 3.1, rotated latitude/longitude) of the filled lattice,
// 2 IM x JM points from the rotated (WBD, SBD) eastward and northward: "key = value" lines in
// ecCodes' key names and GRIB's units (micro-degrees; the angle of rotation in degrees), the
// increments marked as not given so that readers step from the first point to the last. The
// angle of rotation is 0: a southern centre's rotated longitudes are given in the frame of its
// pole that has it, 180 degrees from the grid's own.
std::string grib2_keys(const Grid& grid);

// Prints the forms settings.crs_form names to target ("-": standard output): CF attributes,
// PROJ string and cartopy call under their headings (standard), or one form alone, or every form
// under its heading (all).
bool write_crs(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
