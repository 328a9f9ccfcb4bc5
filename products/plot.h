// A map picture of the domain, drawn by GMT through its C API: coastlines, country borders,
// a graticule, the outline, every n-th row and column of mass points, the centre, and a title
// with the grid's size, spacing and centre, in an azimuthal projection about the centre
// (products/map_layout.h places them). The writer is the picture module's, with GMT linked;
// tavik-grid reaches it through products/plot_module.h.
#pragma once

#include <string>
#include <vector>

#include "products/product.h"

namespace tavik::products {

// Draws the picture of the domains to target, a name that plot_name_ok takes (the command line
// refuses any other): a PDF for ".pdf", else a PNG ("-": on standard output). GMT works in
// work_directory, a private directory that the caller made and removes, under names of its
// own; the picture is copied to target afterwards, so the name given never reaches GMT or a
// shell. Several domains go on one map, the box covering them all: each outline in a colour of
// its own, its lines of mass points in a lighter shade, its centre a star of its colour, its
// name (the configuration file's) in its colour below and right of its north-west corner; the
// title counts the domains.
bool write_plot_domains(const std::vector<Domain>& domains, const Settings& settings,
                        const std::string& target, const std::string& work_directory);

}  // namespace tavik::products
