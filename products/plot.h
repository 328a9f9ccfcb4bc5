// A map picture of the domain, drawn by GMT through its C API: coastlines, country borders,
// a graticule, the outline, every n-th row and column of mass points, the centre, and a title
// with the grid's size, spacing and centre, in an azimuthal projection about the centre
// (products/map_layout.h places them). The writer is the picture module's, with GMT linked;
// tavik-grid reaches it through products/plot_module.h.
#pragma once

#include <string>

#include "products/product.h"

namespace tavik::products {

// Draws the picture to target, a name that plot_name_ok takes (the command line refuses any
// other): a PDF for ".pdf", else a PNG ("-": on standard output). GMT works in a private
// temporary directory under names of its own; the picture is copied to target afterwards, so
// the name given never reaches GMT or a shell.
bool write_plot(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
