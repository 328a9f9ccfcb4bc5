// The --design mode of tavik-grid: the area's points, the grid that covers them (one the
// products describe), its warnings on standard error and its namelist to standard output or
// the file --design-output names.
#include "app/grid_design.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/grid_program.h"
#include "app/grid_storage.h"
#include "geometry/design.h"
#include "products/cover.h"
#include "products/design_report.h"
#include "products/output.h"
#include "products/parameter_check.h"
#include "products/text_file.h"

namespace tavik::app {

int design_main(const DesignRequest& d) {
  const char* const name = grid_program().name;
  // Storage that cannot be had is reported as the namelist's failure.
  storage_for_product(d.output == "-" ? "standard output" : d.output);
  // The edges are walked in half steps: between two points an edge bends away from its chord
  // by a small part of a step.
  const double piece = std::min(d.DLMD, d.DPHD) / 2.0;
  std::vector<geometry::GeoPoint> points;
  if (d.box) {
    points = products::box_points(*d.box, piece);
  } else if (std::string why; !products::read_cover(d.cover, piece, points, why)) {
    products::print_failure(d.cover, why);
    return 1;
  }
  const geometry::Design design = geometry::design_grid(points, d.DLMD, d.DPHD, d.margin);
  // The designed grid passes the one check of the products' grids too: a grid whose rows fit
  // but whose cells reach past a rotated pole or overlap around the sphere is none of theirs.
  const std::string problem = design.error.empty()
                                  ? products::parameter_problem(geometry::RotatedGrid(design.p))
                                  : design.error;
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: no grid for --cover=%s: %s\n", name, d.cover.c_str(),
                 problem.c_str());
    return 1;
  }
  for (const std::string& w : products::design_warnings(design.p)) products::print_warning(w);
  std::string text = products::design_namelist(design.p, d.how);
  products::TextFile file(d.output,
                          d.force ? products::Existing::replace : products::Existing::keep);
  file.write(text, true);
  return file.close() ? 0 : 1;
}

}  // namespace tavik::app
