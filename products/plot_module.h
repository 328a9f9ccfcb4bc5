// How tavik-grid reaches its map picture. The picture writer (products/plot.cpp, write_plot)
// is drawn with GMT, which brings a BLAS that starts a thread per processor as it loads; so the
// writer is a module of its own, loaded only when a picture is asked for, and run in a child
// process, so that GMT neither loads nor starts anything in a run of the other products and
// a failure of GMT (a fault short of memory, a thread it cannot start) is a report, not the
// end of tavik-grid. The module lies at a fixed place relative to the program (lib/tavik/
// beside bin/ once installed), never at a path taken from the environment.
#pragma once

#include <string>
#include <vector>

#include "products/product.h"

namespace tavik::products {

// Whether target names a picture: "-" (a PNG on standard output) or a name ending in ".png"
// or ".pdf", in either case.
bool plot_name_ok(const std::string& target);

// Whether target names a PDF (".pdf", in either case).
bool plot_is_pdf(const std::string& target);

// Whether this build can draw pictures (its picture writer was built with GMT).
bool plot_available();

// The --plot product: write_plot of the picture writer, loaded in a child process (or here,
// when no process can be started). A child that ends by a signal is reported as the failure
// of the picture.
bool write_plot_in_child(const Grid& grid, const Settings& settings, const std::string& target);

// The same for several domains on one map. GMT's working directory is made here, before the
// child starts, and removed here once it has ended, however it ended (a fault of GMT too), or
// by the signal that ends tavik-grid.
bool write_plot_domains_in_child(const std::vector<Domain>& domains, const Settings& settings,
                                 const std::string& target);

// The picture writer of the module: write_plot_domains (products/plot.h), which draws in the
// working directory it is given.
using PlotWriter = bool (*)(const std::vector<Domain>& domains, const Settings& settings,
                            const std::string& target, const std::string& work_directory);

// The name of the picture writer's entry in the module: a function that returns its
// PlotWriter.
inline constexpr const char* kPlotEntry = "tavik_plot_writer";

}  // namespace tavik::products
