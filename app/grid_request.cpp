// The command line of tavik-grid read into a GridRequest: each setting's value checked, each
// product's target, and the usage errors of a request that names no product or cannot be met.
#include "app/grid_request.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/grid_locate.h"
#include "app/options.h"
#include "products/plot_module.h"

namespace tavik::app {

namespace {

[[noreturn]] void invalid(const std::string& option, const std::string& value) {
  invalid_argument(grid_program(), option, value);
}

// A chunk extent: a count (count_of).
long parse_extent(const std::string& text, const std::string& value) {
  const int n = count_of(text);
  if (n == 0) invalid("chunk", value);
  return n;
}

// The value of the one of the names the option's value is; any other is invalid.
template <typename T>
T one_of(const Given& g, const char* option,
         std::initializer_list<std::pair<const char*, T>> names) {
  for (const auto& [name, value] : names)
    if (g.value == name) return value;
  invalid(option, g.value);
}

// A setting's option into the request.
void take_setting(const Given& g, GridRequest& request) {
  products::Settings& settings = request.settings;
  switch (g.id) {
    case namelist_id:
      request.namelists.push_back(g.value);
      break;
    case values_id:
      settings.values = one_of<products::Values>(
          g, "values",
          {{"double", products::Values::exact_double}, {"legacy", products::Values::legacy}});
      break;
    case no_bounds_id:
      settings.bounds = false;
      break;
    case deflate_id:
      if (g.value.size() != 1 || g.value[0] < '0' || g.value[0] > '9') invalid("deflate", g.value);
      settings.deflate_level = g.value[0] - '0';
      break;
    case chunk_id: {
      const std::size_t x = g.value.find('x');
      if (x == std::string::npos) invalid("chunk", g.value);
      settings.chunk_rows = parse_extent(g.value.substr(0, x), g.value);
      settings.chunk_columns = parse_extent(g.value.substr(x + 1), g.value);
      break;
    }
    case grid_progress_id:
      request.progress = 1;
      break;
    case no_progress_id:
      request.progress = 0;
      break;
    case plot_width_id:
      settings.plot_width = parse_count(grid_program(), "plot-width", g.value);
      if (settings.plot_width < 100 || settings.plot_width > 10000) invalid("plot-width", g.value);
      break;
    case points_id:
      settings.points = one_of<geometry::PointKind>(
          g, "points",
          {{"mass", geometry::PointKind::mass}, {"velocity", geometry::PointKind::velocity}});
      break;
    case angles_id:
      settings.angles = true;
      break;
    case area_id:
      settings.area = true;
      break;
    case outline_id:
      settings.outline = one_of<products::Outline>(
          g, "outline",
          {{"cells", products::Outline::cells}, {"points", products::Outline::points}});
      break;
    case layout_id:
      settings.layout = one_of<products::Layout>(
          g, "layout", {{"mass", products::Layout::mass}, {"filled", products::Layout::filled}});
      break;
    case locate_output_id:
    case point_id:
      take_locate_setting(g, request);
      break;
    default:
      if (!take_design_option(g, request.design)) std::abort();
      break;
  }
}

// The form --crs=FORM names; --crs alone: the standard three.
products::CrsForm crs_form(const Given& g) {
  using products::CrsForm;
  if (!g.has_value) return CrsForm::standard;
  return one_of<CrsForm>(g, "crs",
                         {{"cf", CrsForm::cf},
                          {"proj", CrsForm::proj},
                          {"cartopy", CrsForm::cartopy},
                          {"wkt", CrsForm::wkt},
                          {"grib2", CrsForm::grib2},
                          {"all", CrsForm::all}});
}

// Several -n files make several domains: only the products that show every domain take them.
void check_domains(const GridRequest& request) {
  if (request.namelists.size() < 2) return;
  for (std::size_t k = 0; k < product_count; ++k) {
    if (request.wanted[k] && k != geojson_product && k != plot_product) {
      usage_error(grid_program(), std::string("several -n files: --") + grid_product(k).option +
                                      " writes one grid; only --plot and --geojson show several "
                                      "domains");
    }
  }
}

// Settings that exclude each other: the legacy values hold only the mass points; the filled
// layout holds both kinds of point and neither their angles nor their cells' areas.
void check_settings(const GridRequest& request) {
  const products::Settings& s = request.settings;
  if (s.points == geometry::PointKind::velocity && s.values == products::Values::legacy) {
    usage_error(grid_program(),
                "--values=legacy holds only the mass points of fort.100; the velocity points "
                "have no legacy values");
  }
  if (s.layout == products::Layout::filled && request.wanted[netcdf_product] &&
      (s.points == geometry::PointKind::velocity || s.angles || s.area)) {
    usage_error(grid_program(),
                "--layout=filled holds the mass and the velocity points on one lattice, without "
                "angles or areas: --points, --angles and --area are for --layout=mass");
  }
}

// A product's option into the request: the last of its options counts.
void take_product(const Given& g, GridRequest& request) {
  const auto k = static_cast<std::size_t>(g.id - first_product_id);
  const GridProductOption& product = grid_product(k);
  if (product.argument == Argument::required) {
    if (g.value.empty()) invalid(product.option, g.value);
    if (g.value == "-" && !product.to_stdout) {
      usage_error(grid_program(), std::string("--") + product.option +
                                      " needs a file name; it cannot go to standard output");
    }
  }
  if (k == plot_product && !products::plot_name_ok(g.value)) {
    usage_error(grid_program(),
                "--plot needs a name ending in .png or .pdf, not '" + g.value + "'");
  }
  if (k == crs_product) request.settings.crs_form = crs_form(g);
  request.wanted[k] = true;
  request.targets[k] = product.argument == Argument::required ? g.value : "-";
}

}  // namespace

GridRequest parse_grid_request(int argc, char** argv) {
  const std::vector<Given> given = parse_command_line(grid_program(), argc, argv);
  GridRequest request;
  request.settings.source = std::string(grid_program().name) + " " + version();
  for (const Given& g : given) {
    if (g.id >= first_product_id) {
      take_product(g, request);
    } else {
      take_setting(g, request);
    }
  }
  settle_locate(request);
  const bool named =
      std::any_of(std::begin(request.wanted), std::end(request.wanted), [](bool w) { return w; });
  check_design(request.design, named, !request.namelists.empty());
  check_domains(request);
  if (request.namelists.empty()) request.namelists.push_back("NAMELIST_CONF");
  if (!named && !request.design.wanted) {
    std::string names;
    for (std::size_t k = 0; k < product_count; ++k) {
      names += k == 0 ? "" : k + 1 == product_count ? " or " : ", ";
      names += std::string("--") + grid_product(k).option;
    }
    usage_error(grid_program(), "no product named: give " + names);
  }
  check_settings(request);
  return request;
}

}  // namespace tavik::app
