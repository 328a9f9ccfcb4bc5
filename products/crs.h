// The grid's coordinate reference system, spelled the way CF, PROJ and cartopy spell a
// rotated pole, and the --crs product that prints all three.
#pragma once

#include <string>

#include "products/product.h"

namespace tavik::products {

// The radius of the sphere the products name (metres): the coordinates are angles and do not
// depend on it, but CF readers such as GDAL before 3.11 need one to form the CRS.
inline constexpr double earth_radius = 6371229.0;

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

// Prints the CF attributes, the PROJ string and the cartopy call to target ("-": standard
// output).
bool write_crs(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
