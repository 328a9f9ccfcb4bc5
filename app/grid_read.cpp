// The one read of parmconf of a tavik-grid run, through the run's own read and the text
// layer's storage handler, and the one check of the grid the products rely on.
#include "app/grid_read.h"

#include <cstdio>

#include "app/grid_program.h"
#include "app/grid_storage.h"
#include "products/parameter_check.h"
#include "run/read_parameters.h"

namespace tavik::app {

geometry::GridParameters read_grid(const std::string& namelist) {
  geometry::GridParameters p;
  storage_as_the_text_layer(true);
  run::read_parameters(p, namelist.c_str());
  storage_as_the_text_layer(false);
  return p;
}

bool grid_is_sound(const products::Grid& grid, const std::string& shown) {
  const std::string problem = products::parameter_problem(grid.rotated);
  if (problem.empty()) return true;
  std::fprintf(stderr, "%s: %s%s\n", grid_program().name, shown.c_str(), problem.c_str());
  return false;
}

}  // namespace tavik::app
