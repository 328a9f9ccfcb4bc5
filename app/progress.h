// The progress line of a run on standard error: what is counted ("points written" unless the
// caller names it), percent, rate and time left, rewritten in place a few times a second and
// erased at the end. Both programs show this one line.
//
// Bytes: each refresh writes a carriage return and the line, padded with blanks to the
// longest line written before; the erase writes a carriage return, as many blanks and a
// carriage return. No newline is ever written, and nothing at all when no refresh was due
// (a run whose records take less than the first interval). The bytes go to the descriptor
// with write(2), past the C library's stream, so that a descriptor that cannot be written
// leaves standard error's state as it was; a pipe without a reader raises no SIGPIPE; after a
// failed write the line stays silent for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/progress.h"

namespace tavik::app {

class ProgressLine {
 public:
  // Seconds on a clock that never goes back.
  using Clock = double (*)();
  static double monotonic_seconds();

  // Seconds between refreshes, and records between two looks at the clock: at the rates of a
  // run (millions of records a second) the clock is read a few thousand times a second.
  static constexpr double kInterval = 0.25;
  static constexpr int64_t kRecordsPerLook = 4096;

  ProgressLine(int fd, const char* program, Clock clock = monotonic_seconds);
  // `counted` follows the counts: "PROGRAM: 10/20 COUNTED (50%), ...".
  ProgressLine(int fd, const char* program, std::string counted, Clock clock = monotonic_seconds);

  // The observer to hand to the run; it refers to this line.
  run::ProgressObserver observer();

  // Clears the line if one is shown; afterwards nothing is shown. Safe to call again.
  void erase();

 private:
  static int64_t reached(void* context, int64_t written, int64_t total);
  void refresh(int64_t written, int64_t total, double now);
  void put(const char* bytes, std::size_t len);

  int fd_;
  const char* program_;
  std::string counted_;
  Clock clock_;
  double start_ = 0;
  double next_refresh_ = 0;
  std::size_t width_ = 0;  // length of the longest line shown since the last erase
  bool failed_ = false;
};

// Whether descriptor fd is the same file (device and inode) as one of paths, or as standard
// output when with_stdout; a terminal never counts. The line is then not shown at all: its
// bytes would enter a file the program writes (tavik's records, tavik-grid's products).
bool same_file_as_any(int fd, const std::vector<std::string>& paths, bool with_stdout);

}  // namespace tavik::app
