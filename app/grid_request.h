// What the command line of tavik-grid asks for: the configuration file to read, the products
// with their targets, and the settings every product reads.
#pragma once

#include <string>
#include <vector>

#include "app/design_request.h"
#include "app/grid_program.h"
#include "products/product.h"

namespace tavik::app {

struct GridRequest {
  std::vector<std::string> namelists;  // the -n files in order; NAMELIST_CONF when none
  products::Settings settings;
  DesignRequest design;
  bool wanted[product_count] = {};
  std::string targets[product_count];  // "-": standard output
  int progress = -1;                   // 1 shown, 0 not; -1: on a terminal for a large grid
  std::string locate_output;           // --locate-output; "": not given
};

// Parses argv; a usage error ends the process with status 2 before anything is read or written
// (also a product none of whose options is given, a --plot name that is no picture's, several
// -n files for a product of one grid, and --design with a product or without its area and
// steps).
GridRequest parse_grid_request(int argc, char** argv);

}  // namespace tavik::app
