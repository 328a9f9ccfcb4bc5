// The interface every output form of tavik-grid has: one writer per form, each in a file of
// its own, all taking the grid and the settings the command line gave. The entry maps each
// product to its writer.
#pragma once

#include <string>
#include <vector>

#include "geometry/parameters.h"
#include "geometry/rotated_grid.h"
#include "run/progress.h"

namespace tavik::products {

// Which coordinates a product carries: the double-precision transform's, or the
// single-precision values of the legacy records (fort.100), bit for bit.
enum class Values { exact_double, legacy };

// What the command line settles for every product; each form reads what concerns it.
struct Settings {
  Values values = Values::exact_double;
  bool bounds = true;     // cell corners (NetCDF, CDO grid description)
  int deflate_level = 0;  // NetCDF-4 deflate level, 0 to 9
  long chunk_rows = 0;    // NetCDF-4 chunk shape; 0: chosen by the writer
  long chunk_columns = 0;
  run::ProgressObserver progress;  // told the points written; none: no progress shown
  int plot_width = 0;              // picture width in pixels; 0: the writer's default
  std::string source;              // the writing program and its version, "tavik-grid X.Y.Z"
  // The stations to locate: a file of them ("-": standard input), or else the points given
  // one by one as "LAT,LON" texts.
  std::string stations;
  std::vector<std::string> points;
};

struct Grid {
  geometry::GridParameters parameters;  // as read from the configuration file
  geometry::RotatedGrid rotated;        // the same grid in double precision
  explicit Grid(const geometry::GridParameters& p) : parameters(p), rotated(p) {}
};

// Writes one product of the grid to target ("-": standard output, for the forms that allow
// it). On failure it says why on standard error, names or removes what it left behind, and
// returns false.
using Writer = bool (*)(const Grid& grid, const Settings& settings, const std::string& target);

}  // namespace tavik::products
