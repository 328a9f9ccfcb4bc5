// The entry of tavik-grid: the command line read into a request and its files checked, then
// the request's mode: --design (app/grid_design.cpp), several domains (app/grid_domains.cpp)
// or the products of one grid (app/grid_products.cpp).
#include <csignal>
#include <cstdio>

#include "app/grid_design.h"
#include "app/grid_domains.h"
#include "app/grid_products.h"
#include "app/grid_program.h"
#include "app/grid_request.h"
#include "app/grid_storage.h"
#include "app/grid_targets.h"
#include "products/output.h"
#include "products/plot_module.h"

namespace tavik::app {

namespace {

// Whether the request can be drawn: a --plot in a build without GMT is refused (status 2,
// nothing read or written).
bool plot_possible(const GridRequest& request) {
  if (!request.wanted[plot_product] || products::plot_available()) return true;
  const char* const name = grid_program().name;
  std::fprintf(stderr, "%s: --plot is not available: %s was built without GMT\n", name, name);
  return false;
}

int grid_main(int argc, char** argv) {
  set_up_storage();
  // A write past the file-size limit fails (EFBIG) and is reported, instead of ending the run.
  std::signal(SIGXFSZ, SIG_IGN);
  const GridRequest request = parse_grid_request(argc, argv);
  refuse_shared_files(request);
  products::set_program_name(grid_program().name);
  if (request.design.wanted) return design_main(request.design);
  if (!plot_possible(request)) return 2;
  if (request.namelists.size() > 1) return domains_main(request);
  return products_main(request);
}

}  // namespace

}  // namespace tavik::app

int main(int argc, char** argv) {
  return tavik::app::grid_main(argc, argv);
}
