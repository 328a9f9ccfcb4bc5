// The command line of tavik-grid read into a GridRequest: each option into the request (a
// product with its target, or a setting), then each mode's part of the request settled: the
// stations of --locate, --design, several -n files, and the products of one grid.
#include "app/grid_request.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/grid_settings.h"
#include "app/locate_request.h"
#include "app/options.h"
#include "products/plot_module.h"

namespace tavik::app {

namespace {

// A product's option into the request: the last of its options counts.
void take_product(const Given& g, GridRequest& request) {
  const auto k = static_cast<std::size_t>(g.id - first_product_id);
  const GridProductOption& product = grid_product(k);
  if (product.argument == Argument::required) {
    if (g.value.empty()) invalid_argument(grid_program(), product.option, g.value);
    if (g.value == "-" && !product.to_stdout) {
      usage_error(grid_program(), std::string("--") + product.option +
                                      " needs a file name; it cannot go to standard output");
    }
  }
  if (k == plot_product && !products::plot_name_ok(g.value)) {
    usage_error(grid_program(),
                "--plot needs a name ending in .png or .pdf, not '" + g.value + "'");
  }
  if (k == crs_product) take_crs_form(g, request.settings);
  request.wanted[k] = true;
  request.targets[k] = product.argument == Argument::required ? g.value : "-";
}

// Every option of the command line, in order, into the request.
GridRequest read_options(int argc, char** argv) {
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
  return request;
}

bool any_product(const GridRequest& request) {
  return std::any_of(std::begin(request.wanted), std::end(request.wanted),
                     [](bool w) { return w; });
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

// A request that is no --design must name a product.
void check_products_named(const GridRequest& request) {
  if (request.design.wanted || any_product(request)) return;
  std::string names;
  for (std::size_t k = 0; k < product_count; ++k) {
    names += k == 0 ? "" : k + 1 == product_count ? " or " : ", ";
    names += std::string("--") + grid_product(k).option;
  }
  usage_error(grid_program(), "no product named: give " + names);
}

}  // namespace

GridRequest parse_grid_request(int argc, char** argv) {
  GridRequest request = read_options(argc, argv);
  settle_locate(request);
  check_design(request.design, any_product(request), !request.namelists.empty());
  check_domains(request);
  if (request.namelists.empty()) request.namelists.push_back("NAMELIST_CONF");
  check_products_named(request);
  check_settings(request);
  return request;
}

}  // namespace tavik::app
