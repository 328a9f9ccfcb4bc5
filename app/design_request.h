// What --design is asked, read from the command line: the area, the steps (from --spacing-km or
// --steps), the margin and where the namelist goes; and the usage errors of a design request.
#pragma once

#include <optional>
#include <string>

#include "app/options.h"
#include "products/cover.h"

namespace tavik::app {

struct DesignRequest {
  bool wanted = false;
  std::string cover;                    // "W,S,E,N" or a file name, as given
  std::optional<products::GeoBox> box;  // the box, when cover is four numbers; else a file
  float DLMD = 0.0f, DPHD = 0.0f;       // the steps, once --spacing-km or --steps is given
  bool spacing_given = false, steps_given = false;
  int margin = 0;
  std::string output = "-";  // "-": standard output
  bool force = false;        // replace an existing output file
  std::string how;           // the area's, the steps' and the margin's options as given
  bool any_option = false;   // whether any option of the design was given
};

// Takes an option of the design into the request: false when g is none of them. A value that
// is no area, spacing, pair of steps or margin is a usage error.
bool take_design_option(const Given& g, DesignRequest& design);

// The usage errors of the request as a whole: --design with a product or a -n file, or without
// its area or its steps; options of the design without --design.
void check_design(const DesignRequest& design, bool products_named, bool namelist_named);

}  // namespace tavik::app
