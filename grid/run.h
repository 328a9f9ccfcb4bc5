// The run sequence: read the grid parameters, echo them, compute the grid, write the records.
#pragma once

namespace grid {

// Runs every statement of the program once; returns when the last record is written.
void run_sequence();

}  // namespace grid
