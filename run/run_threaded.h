// The all-points records of unit 100 computed by several threads: workers compute bands of
// points (transform, degrees, longitude convention, record text) while the main thread hands
// the text to unit 100 in file order, so that the run is the single-threaded one in every
// observable: the files, the write calls, the failure reports.
#pragma once

#include <cstdint>

#include "geometry/parameters.h"
#include "run/progress.h"

namespace tavik::run {

// Computes both fields (converted to degrees in place) and writes the all-points records with
// `threads` threads in all, the main thread writing. Returns false, having done nothing that
// can be seen, when this grid cannot be run so (no points, too many columns for the column
// tables, memory or threads not obtainable); the caller then runs the single-threaded way. The
// observer hears the count of records written at the end of each band that reaches the count
// it asked for.
bool write_all_points_threaded(const geometry::GridParameters& p, float* GLAT, float* GLON,
                               int threads, const ProgressObserver& progress);

}  // namespace tavik::run
