// What the product writers share: the text of numbers, failure reports and warnings, and the
// count of points written for the progress line.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

#include "geometry/lattice.h"
#include "run/progress.h"

namespace tavik::products {

// The shortest decimal text that reads back as the same double ("52.5", "-97", "1e-09").
void append_number(std::string& out, double value);
std::string number_text(double value);
// The same for a single-precision value, shortest as a float ("0.1", not "0.100000001...").
// Inline, so that the per-point append_number keeps the code the compiler gives it alone.
inline void append_float(std::string& out, float value) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

// "mass point" or "velocity point", as the products name the points they hold.
const char* point_name(geometry::PointKind points);

// An index's decimal text.
inline void append_index(std::string& out, int64_t value) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

// The program's name in the products' messages (and GMT's session), set once by the entry.
void set_program_name(const char* name);
const char* program_name();

// "PROGRAM: TARGET: WHY" on standard error, after the text layer's hook before a report
// (textio::set_before_report) has cleared what the program shows on standard error; returns,
// so that the writer can clean up and the entry go on with the next product.
void print_failure(const std::string& target, const std::string& why);

// "PROGRAM: warning: WHAT" on standard error, cleared for as a failure report is: something
// the user should know of a product that is written all the same.
void print_warning(const std::string& what);

// Hands the points written so far to the observer of the settings' progress (none: nothing),
// first 0, then each count that reaches the one the observer asked for, up to but not
// including the total: the line is of work still going on.
class PointCount {
 public:
  PointCount(const run::ProgressObserver& observer, int64_t total);
  void written(int64_t points);

 private:
  run::ProgressObserver observer_;
  int64_t total_;
  int64_t next_;
};

}  // namespace tavik::products
