// What --design writes about the grid it designed: the complete NAMELIST_CONF, whose comment
// lines state the spacing, the point count, the size of fort.100 and the memory of a tavik run,
// and the warnings about a grid that may not be what was meant.
#pragma once

#include <string>
#include <vector>

#include "geometry/parameters.h"

namespace tavik::products {

// The namelist file of the grid; `how` (the options that designed it) goes into its first
// comment line, with any control character shown as '?'.
std::string design_namelist(const geometry::GridParameters& p, const std::string& how);

// Each warning's text: fewer than 100 points on a side, a pole within the domain, spacings
// that differ by more than 10% between the centre and the first and last rows.
std::vector<std::string> design_warnings(const geometry::GridParameters& p);

// The text of a real as the namelist reader takes it back to the same single-precision value,
// in the fewest digits, with a decimal point ("40.0", "0.0763072", "1e-05").
std::string namelist_real(float value);

}  // namespace tavik::products
