// What the writers share: numbers' shortest text, failure messages and warnings, and the count
// of points handed to the progress line.
#include "products/output.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "textio/report.h"

namespace tavik::products {

void append_number(std::string& out, double value) {
  char text[32];
  // The shortest form of a double takes at most 24 characters ("-2.2250738585072014e-308"), so the
  // buffer always suffices and r.ec needs no test. to_chars writes no terminating zero: only r.ptr
  // marks the end.
  const auto r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

std::string number_text(double value) {
  std::string s;
  append_number(s, value);
  return s;
}

const char* point_name(geometry::PointKind points) {
  return points == geometry::PointKind::mass ? "mass point" : "velocity point";
}

namespace {
const char* program = "";
}  // namespace

void set_program_name(const char* name) {
  // Only the pointer is kept, so the text must outlive every later message.
  program = name;
}

const char* program_name() {
  return program;
}

void print_failure(const std::string& target, const std::string& why) {
  textio::clear_for_report();
  std::fprintf(stderr, "%s: %s: %s\n", program, target.c_str(), why.c_str());
}

void print_warning(const std::string& what) {
  textio::clear_for_report();
  std::fprintf(stderr, "%s: warning: %s\n", program, what.c_str());
}

PointCount::PointCount(const run::ProgressObserver& observer, int64_t total)
    : observer_(observer), total_(total), next_(INT64_MAX) {
  // Without a callback, or with a total of 0, next_ stays INT64_MAX; written then never reaches
  // its call, which does not test the pointer itself.
  if (observer_.reached != nullptr && total_ > 0)
    next_ = observer_.reached(observer_.context, 0, total_);
}

void PointCount::written(int64_t points) {
  // One call may pass several steps but reports once: with next_ at 100, a count of 250 is handed
  // on as 250.
  if (points >= next_ && points < total_)
    next_ = observer_.reached(observer_.context, points, total_);
}

}  // namespace tavik::products
