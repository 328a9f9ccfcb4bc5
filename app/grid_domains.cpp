// The mode of several domains: each -n file read and checked, then the GeoJSON outline and the
// picture of them all, each through its writer of several domains.
#include "app/grid_domains.h"

#include <string>
#include <vector>

#include "app/grid_read.h"
#include "app/grid_storage.h"
#include "products/geojson.h"
#include "products/plot_module.h"

namespace tavik::app {

int domains_main(const GridRequest& request) {
  std::vector<products::Domain> domains;
  for (const std::string& namelist : request.namelists) {
    const products::Grid grid(read_grid(namelist));
    if (!grid_is_sound(grid, namelist + ": ")) return 1;
    domains.push_back({grid, namelist});
  }
  bool ok = true;
  for (const GridProduct k : {geojson_product, plot_product}) {
    if (!request.wanted[k]) continue;
    const std::string& target = request.targets[k];
    storage_for_product(target == "-" ? "standard output" : target);
    ok = (k == geojson_product
              ? products::write_geojson_domains
              : products::write_plot_domains_in_child)(domains, request.settings, target) &&
         ok;
    storage_for_product("");
  }
  return ok ? 0 : 1;
}

}  // namespace tavik::app
