// What the product writers share: the text of numbers, failure reports, the removal of a
// partial file, and the progress line.
#pragma once

#include <cstdint>
#include <string>

namespace products {

// The shortest decimal text that reads back as the same double ("52.5", "-97", "1e-09").
void append_number(std::string& out, double value);
std::string number_text(double value);

// "tavik-grid: TARGET: WHY" on standard error.
void report_failure(const std::string& target, const std::string& why);

// After a failed write: removes what was left at path when it is a regular file (a device such
// as /dev/full stays) and reports the failure, saying whether the partial file was removed.
void fail_and_remove(const std::string& path, const std::string& why);

// A one-line progress indicator on standard error, redrawn as the work goes on; nothing when
// off. Finished, it ends its line.
class Progress {
 public:
  Progress(bool on, const std::string& what, int64_t total);
  ~Progress();
  void advance(int64_t done);

 private:
  bool on_;
  std::string what_;
  int64_t total_;
  int last_percent_ = -1;
};

}  // namespace products
