// The settings of tavik-grid's command line, by what they concern: the coordinates, the NetCDF
// file, the outline and the picture, the CRS; each value checked, and the settings that
// exclude each other.
#include "app/grid_settings.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/design_request.h"
#include "app/locate_request.h"

namespace tavik::app {

namespace {

// Turns parsed command-line options into fields of the request, one option per call. take_setting
// handles a few ids itself and offers the others to the group readers in turn, each answering true
// once it has taken the option. The CRS form has its own entry point, take_crs_form. A bad value
// ends the process with status 2 through invalid, so no caller has to handle an error.
// check_settings compares fields that separate options fill, so it must run after the last option
// has been taken.
[[noreturn]] void invalid(const std::string& option, const std::string& value) {
  invalid_argument(grid_program(), option, value);
}

// The value of the one of the names the option's value is; any other is invalid.
template <typename T>
T one_of(const Given& g, const char* option,
         std::initializer_list<std::pair<const char*, T>> names) {
  // The match is exact and case-sensitive, so an empty value or an abbreviation matches no name.
  for (const auto& [name, value] : names)
    if (g.value == name) return value;
  // Needs no return after it, since invalid never comes back.
  invalid(option, g.value);
}

// A chunk extent: a count (count_of).
long parse_extent(const std::string& text, const std::string& value) {
  const int n = count_of(text);
  // The report quotes the whole value, not the half that failed: "200x" is named in full, though
  // the text that failed is empty.
  if (n == 0) invalid("chunk", value);
  return n;
}

// Which values the coordinates take, of which points, and what each point carries.
bool take_coordinates_setting(const Given& g, products::Settings& settings) {
  switch (g.id) {
    case values_id:
      settings.values = one_of<products::Values>(
          g, "values",
          {{"double", products::Values::exact_double}, {"legacy", products::Values::legacy}});
      return true;
    case points_id:
      settings.points = one_of<geometry::PointKind>(
          g, "points",
          {{"mass", geometry::PointKind::mass}, {"velocity", geometry::PointKind::velocity}});
      return true;
    case no_bounds_id:
      settings.bounds = false;
      return true;
    case angles_id:
      settings.angles = true;
      return true;
    case area_id:
      settings.area = true;
      return true;
    default:
      return false;
  }
}

// The NetCDF file's deflate level, chunk shape and layout.
bool take_netcdf_setting(const Given& g, products::Settings& settings) {
  switch (g.id) {
    case deflate_id:
      // The length is tested first, so an empty value is refused before its first character is
      // read, and "10" is refused rather than cut to 1.
      if (g.value.size() != 1 || g.value[0] < '0' || g.value[0] > '9') invalid("deflate", g.value);
      settings.deflate_level = g.value[0] - '0';
      return true;
    case chunk_id: {
      // The first x splits the value: "200x300" gives 200 rows and 300 columns. In "2x3x4" the
      // second half is "3x4", which count_of refuses because it is not all digits.
      const std::size_t x = g.value.find('x');
      if (x == std::string::npos) invalid("chunk", g.value);
      settings.chunk_rows = parse_extent(g.value.substr(0, x), g.value);
      settings.chunk_columns = parse_extent(g.value.substr(x + 1), g.value);
      return true;
    }
    case layout_id:
      settings.layout = one_of<products::Layout>(
          g, "layout", {{"mass", products::Layout::mass}, {"filled", products::Layout::filled}});
      return true;
    default:
      return false;
  }
}

// The ring the outline follows and the picture's width.
bool take_map_setting(const Given& g, products::Settings& settings) {
  switch (g.id) {
    case outline_id:
      settings.outline = one_of<products::Outline>(
          g, "outline",
          {{"cells", products::Outline::cells}, {"points", products::Outline::points}});
      return true;
    case plot_width_id:
      settings.plot_width = parse_count(grid_program(), "plot-width", g.value);
      // parse_count has already refused zero, signs and overflow; this narrows the range to 100
      // through 10000, both ends included.
      if (settings.plot_width < 100 || settings.plot_width > 10000) invalid("plot-width", g.value);
      return true;
    default:
      return false;
  }
}

}  // namespace

void take_setting(const Given& g, GridRequest& request) {
  products::Settings& settings = request.settings;
  switch (g.id) {
    case namelist_id:
      // Repeats add up in the order given, whereas a repeated progress option overwrites the
      // earlier one.
      request.namelists.push_back(g.value);
      return;
    case grid_progress_id:
      request.progress = 1;
      return;
    case no_progress_id:
      request.progress = 0;
      return;
    case locate_output_id:
    case point_id:
      // take_locate_setting returns nothing and ignores ids it does not know, so its two ids are
      // named here instead of joining the chain below.
      take_locate_setting(g, request);
      return;
    default:
      // The chain stops at the first reader that claims the id; the readers in this file leave the
      // settings untouched when they answer false.
      if (take_coordinates_setting(g, settings) || take_netcdf_setting(g, settings) ||
          take_map_setting(g, settings) || take_design_option(g, request.design))
        return;
      // Reached only by an id that no reader claims, which is a mistake in the program and not in
      // the user's input. An option added to the table needs a case in one of the readers.
      std::abort();
  }
}

void take_crs_form(const Given& g, products::Settings& settings) {
  using products::CrsForm;
  // has_value separates a bare --crs from "--crs=", whose empty value matches no form and is
  // refused.
  settings.crs_form = !g.has_value ? CrsForm::standard
                                   : one_of<CrsForm>(g, "crs",
                                                     {{"cf", CrsForm::cf},
                                                      {"proj", CrsForm::proj},
                                                      {"cartopy", CrsForm::cartopy},
                                                      {"wkt", CrsForm::wkt},
                                                      {"grib2", CrsForm::grib2},
                                                      {"all", CrsForm::all}});
}

void check_settings(const GridRequest& request) {
  const products::Settings& s = request.settings;
  if (s.points == geometry::PointKind::velocity && s.values == products::Values::legacy) {
    usage_error(grid_program(),
                "--values=legacy holds only the mass points of fort.100; the velocity points "
                "have no legacy values");
  }
  // The layout matters only to the NetCDF product, so the filled layout passes with velocity
  // points, angles or areas when that product is not wanted.
  if (s.layout == products::Layout::filled && request.wanted[netcdf_product] &&
      (s.points == geometry::PointKind::velocity || s.angles || s.area)) {
    usage_error(grid_program(),
                "--layout=filled holds the mass and the velocity points on one lattice, without "
                "angles or areas: --points, --angles and --area are for --layout=mass");
  }
}

}  // namespace tavik::app
