// What the command line of tavik-grid asks for: the configuration file to read, the products
// with their targets, and the settings every product reads.
#pragma once

#include <string>

#include "app/grid_program.h"
#include "products/product.h"

namespace tavik::app {

struct GridRequest {
  std::string namelist = "NAMELIST_CONF";
  products::Settings settings;
  bool wanted[product_count] = {};
  std::string targets[product_count];  // "-": standard output
  int progress = -1;                   // 1 shown, 0 not; -1: on a terminal for a large grid
  std::string locate_output;           // --locate-output; "": not given
};

// Parses argv; a usage error ends the process with status 2 before anything is read or written
// (also a product none of whose options is given, and a --plot name that is no picture's).
GridRequest parse_grid_request(int argc, char** argv);

}  // namespace tavik::app
