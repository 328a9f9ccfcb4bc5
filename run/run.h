// The run sequence: read the grid parameters, echo them, compute the grid, write the records.
#pragma once

#include "run/progress.h"

namespace tavik::run {

// Runs every statement of the program once; returns when the last record is written. The
// observer, when it has a function, hears how far the all-points records have come. With
// threads >= 2 the all-points records are computed by that many threads in all, with the same
// observable run (files, write calls, failure reports) as with one.
void run_sequence(const ProgressObserver& progress = {}, int threads = 1);

}  // namespace tavik::run
