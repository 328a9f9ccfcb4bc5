// The rotated CRS in CF's, PROJ's, cartopy's, OGC WKT2's and GRIB2's spelling, and the --crs
// product that prints them.
#include "products/crs.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "products/output.h"
#include "products/text_file.h"

namespace tavik::products {

RotatedPole rotated_pole(const Grid& grid) {
  const double TLM0D = grid.rotated.TLM0D();
  const double TPH0D = grid.rotated.TPH0D();
  if (TPH0D >= 0.0) return {90.0 - TPH0D, geometry::normalise_degrees(TLM0D + 180.0), 0.0};
  return {90.0 + TPH0D, geometry::normalise_degrees(TLM0D), 180.0};
}

namespace {

// Each text followed by the shortest text of its number, then the tail:
// {{"+o_lat_p=", 37.5}, {" +o_lon_p=", 0}} gives "+o_lat_p=37.5 +o_lon_p=0".
std::string with_numbers(std::initializer_list<std::pair<const char*, double>> parts,
                         const char* tail) {
  std::string s;
  for (const auto& [text, value] : parts) {
    s += text;
    append_number(s, value);
  }
  return s + tail;
}

}  // namespace

std::string proj_string(const Grid& grid) {
  const RotatedPole pole = rotated_pole(grid);
  return with_numbers(
      {{"+proj=ob_tran +o_proj=longlat +o_lat_p=", pole.grid_north_pole_latitude},
       {" +o_lon_p=", pole.north_pole_grid_longitude},
       {" +lon_0=", geometry::normalise_degrees(pole.grid_north_pole_longitude + 180.0)},
       {" +R=", earth_radius}},
      " +no_defs");
}

std::string cartopy_call(const Grid& grid) {
  const RotatedPole pole = rotated_pole(grid);
  return with_numbers({{"cartopy.crs.RotatedPole(pole_longitude=", pole.grid_north_pole_longitude},
                       {", pole_latitude=", pole.grid_north_pole_latitude},
                       {", central_rotated_longitude=", pole.north_pole_grid_longitude},
                       {", globe=cartopy.crs.Globe(ellipse=None, semimajor_axis=", earth_radius},
                       {", semiminor_axis=", earth_radius}},
                      "))");
}

namespace {

// The CF grid mapping's attributes, one "name = value" line each.
std::string cf_lines(const Grid& grid) {
  const RotatedPole pole = rotated_pole(grid);
  std::string text = "grid_mapping_name = \"rotated_latitude_longitude\"\n";
  text += "grid_north_pole_latitude = " + number_text(pole.grid_north_pole_latitude) + "\n";
  text += "grid_north_pole_longitude = " + number_text(pole.grid_north_pole_longitude) + "\n";
  text += "north_pole_grid_longitude = " + number_text(pole.north_pole_grid_longitude) + "\n";
  text += "earth_radius = " + number_text(earth_radius) + "\n";
  return text;
}

// Lines, each ending in a newline, indented by two blanks.
std::string indented(const std::string& lines) {
  std::string out;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    out += "  " + lines.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out;
}

// The angle unit WKT names for every angle: the degree, in radians.
constexpr const char* kDegreeUnit = "ANGLEUNIT[\"degree\",0.0174532925199433]";

// A GRIB2 angle: micro-degrees, rounded to the nearest; a longitude in [0, 360) degrees, as
// GRIB2 stores it without a sign.
long long micro_degrees(double degrees, bool longitude) {
  long long v = std::llround(degrees * 1e6);
  if (longitude) v = ((v % 360000000LL) + 360000000LL) % 360000000LL;
  return v;
}

}  // namespace

std::string wkt_text(const Grid& grid) {
  const RotatedPole pole = rotated_pole(grid);
  const std::string sphere = "sphere of radius " + number_text(earth_radius) + " m";
  const std::string unit = kDegreeUnit;
  auto parameter = [&](const char* name, double value) {
    return std::string("        PARAMETER[\"") + name + " (netCDF CF convention)\"," +
           number_text(value) + ",\n            " + unit + "]";
  };
  auto axis = [&](const char* name, const char* direction, int order) {
    return std::string("        AXIS[\"") + name + "\"," + direction + ",\n            ORDER[" +
           std::to_string(order) + "],\n            " + unit + "]";
  };
  return "GEOGCRS[\"rotated pole of the E grid centred at longitude " +
         number_text(grid.rotated.TLM0D()) + ", latitude " + number_text(grid.rotated.TPH0D()) +
         "\",\n    BASEGEOGCRS[\"" + sphere + "\",\n        DATUM[\"" + sphere +
         "\",\n            ELLIPSOID[\"sphere\"," + number_text(earth_radius) +
         ",0,\n                LENGTHUNIT[\"metre\",1]]],\n        PRIMEM[\"Greenwich\",0,\n"
         "            " +
         unit + "]],\n    DERIVINGCONVERSION[\"rotated pole\",\n" +
         "        METHOD[\"Pole rotation (netCDF CF convention)\"],\n" +
         parameter("Grid north pole latitude", pole.grid_north_pole_latitude) + ",\n" +
         parameter("Grid north pole longitude", pole.grid_north_pole_longitude) + ",\n" +
         parameter("North pole grid longitude", pole.north_pole_grid_longitude) +
         "],\n    CS[ellipsoidal,2],\n" + axis("rotated longitude (rlon)", "east", 1) + ",\n" +
         axis("rotated latitude (rlat)", "north", 2) + "]";
}

std::string grib2_keys(const Grid& grid) {
  const geometry::RotatedGrid& g = grid.rotated;
  const geometry::RotatedPoint first = g.mass_point(1, 1);
  const double last_tlm = first.tlm + (2.0 * g.IM() - 1.0) * g.DLMD();
  const double last_tph = g.mass_point(1, g.JM()).tph;
  // The southern pole is the antipode of CF's grid north pole. GRIB's frame of that pole has its
  // origin on the pole's meridian, where a southern centre's frame has rotated longitude 180
  // (CF's north_pole_grid_longitude): the lattice's rotated longitudes are given in GRIB's
  // frame, turned by that much, with an angle of rotation of 0 (ecCodes 2.28 adds an angle of
  // rotation to the geographic longitude instead of turning the rotated frame).
  const RotatedPole pole = rotated_pole(grid);
  const double turn = pole.north_pole_grid_longitude;
  const std::pair<const char*, std::string> keys[] = {
      {"gridDefinitionTemplateNumber", "1"},
      {"shapeOfTheEarth", "6"},  // spherical, radius 6371229 m
      {"Ni", std::to_string(2LL * g.IM())},
      {"Nj", std::to_string(g.JM())},
      {"numberOfDataPoints", std::to_string(2LL * g.IM() * g.JM())},
      {"latitudeOfFirstGridPoint", std::to_string(micro_degrees(first.tph, false))},
      {"longitudeOfFirstGridPoint", std::to_string(micro_degrees(first.tlm + turn, true))},
      {"resolutionAndComponentFlags", "0"},  // increments not given
      {"latitudeOfLastGridPoint", std::to_string(micro_degrees(last_tph, false))},
      {"longitudeOfLastGridPoint", std::to_string(micro_degrees(last_tlm + turn, true))},
      {"iDirectionIncrement", "MISSING"},
      {"jDirectionIncrement", "MISSING"},
      {"scanningMode", "64"},  // eastward along rows, rows northward
      {"latitudeOfSouthernPole",
       std::to_string(micro_degrees(-pole.grid_north_pole_latitude, false))},
      {"longitudeOfSouthernPole",
       std::to_string(micro_degrees(pole.grid_north_pole_longitude + 180.0, true))},
      {"angleOfRotation", "0"},
  };
  std::string text;
  for (const auto& [key, value] : keys) text += std::string(key) + " = " + value + "\n";
  return text;
}

bool write_crs(const Grid& grid, const Settings& settings, const std::string& target) {
  std::string text;
  switch (settings.crs_form) {
    case CrsForm::cf:
      text = cf_lines(grid);
      break;
    case CrsForm::proj:
      text = proj_string(grid) + "\n";
      break;
    case CrsForm::cartopy:
      text = cartopy_call(grid) + "\n";
      break;
    case CrsForm::wkt:
      text = wkt_text(grid) + "\n";
      break;
    case CrsForm::grib2:
      text = grib2_keys(grid);
      break;
    case CrsForm::standard:
    case CrsForm::all:
      text = "CF grid mapping (variable rotated_pole):\n" + indented(cf_lines(grid));
      text += "PROJ:\n  " + proj_string(grid) + "\n";
      text += "cartopy:\n  " + cartopy_call(grid) + "\n";
      if (settings.crs_form == CrsForm::all) {
        text += "WKT2:\n" + indented(wkt_text(grid) + "\n");
        text += "GRIB2, template 3.1 of the filled lattice (ecCodes keys):\n" +
                indented(grib2_keys(grid));
      }
      break;
  }
  TextFile file(target);
  file.write(text, true);
  return file.close();
}

}  // namespace tavik::products
