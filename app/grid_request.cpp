// The command line of tavik-grid read into a GridRequest: each setting's value checked, each
// product's target, and the usage errors of a request that names no product or cannot be met.
#include "app/grid_request.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/grid_locate.h"
#include "app/options.h"
#include "products/plot.h"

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

// A setting's option into the request.
void take_setting(const Given& g, GridRequest& request) {
  products::Settings& settings = request.settings;
  switch (g.id) {
    case namelist_id:
      request.namelist = g.value;
      break;
    case values_id:
      if (g.value == "double") {
        settings.values = products::Values::exact_double;
      } else if (g.value == "legacy") {
        settings.values = products::Values::legacy;
      } else {
        invalid("values", g.value);
      }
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
    case locate_output_id:
    case point_id:
      take_locate_setting(g, request);
      break;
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
  if (std::none_of(std::begin(request.wanted), std::end(request.wanted),
                   [](bool w) { return w; })) {
    std::string names;
    for (std::size_t k = 0; k < product_count; ++k) {
      names += k == 0 ? "" : k + 1 == product_count ? " or " : ", ";
      names += std::string("--") + grid_product(k).option;
    }
    usage_error(grid_program(), "no product named: give " + names);
  }
  return request;
}

}  // namespace tavik::app
