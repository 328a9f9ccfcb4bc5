#include "products/output.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace products {

void append_number(std::string& out, double value) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

std::string number_text(double value) {
  std::string s;
  append_number(s, value);
  return s;
}

void report_failure(const std::string& target, const std::string& why) {
  std::fprintf(stderr, "tavik-grid: %s: %s\n", target.c_str(), why.c_str());
}

void fail_and_remove(const std::string& path, const std::string& why) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (std::remove(path.c_str()) == 0) {
      report_failure(path, why + "; the partial file was removed");
    } else {
      report_failure(path, why + "; the partial file is left (" + std::strerror(errno) + ")");
    }
    return;
  }
  report_failure(path, why);
}

Progress::Progress(bool on, const std::string& what, int64_t total)
    : on_(on), what_(what), total_(total > 0 ? total : 1) {
  advance(0);
}

Progress::~Progress() {
  if (on_ && last_percent_ >= 0) std::fputc('\n', stderr);
}

void Progress::advance(int64_t done) {
  if (!on_) return;
  const int percent = static_cast<int>(done * 100 / total_);
  if (percent == last_percent_) return;
  last_percent_ = percent;
  std::fprintf(stderr, "\rtavik-grid: %s: %3d%%", what_.c_str(), percent);
  std::fflush(stderr);
}

}  // namespace products
