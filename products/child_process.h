// A part of a product that runs a library known to fault when storage runs short (HDF5 under
// netCDF, GMT): run in a child process, so that such a fault ends the child and is reported as
// the product's failure, and tavik-grid goes on (never ended by the library's signal).
#pragma once

#include <functional>
#include <string>

namespace tavik::products {

// Runs work in a child process and returns what it returned: a child that fails reports why
// itself. A child ended by a signal is reported as "PROGRAM: LABEL: WHAT ended by signal N
// (NAME)", false. The child ends when tavik-grid ends, and clears what the program shows on
// standard error (the progress line) before it ends. When no process can be started, work runs
// here.
bool in_child_process(const std::function<bool()>& work, const std::string& label,
                      const char* what);

}  // namespace tavik::products
