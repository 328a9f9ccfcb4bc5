// The progress line on standard error: the clock read every few thousand records, the line
// rewritten at most a few times a second, erased before a report and at the end.
#include "app/progress.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tavik::app {

double ProgressLine::monotonic_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ProgressLine::ProgressLine(int fd, const char* program, Clock clock)
    : ProgressLine(fd, program, "points written", clock) {}

ProgressLine::ProgressLine(int fd, const char* program, std::string counted, Clock clock)
    : fd_(fd), program_(program), counted_(std::move(counted)), clock_(clock) {}

run::ProgressObserver ProgressLine::observer() {
  return {&ProgressLine::reached, this};
}

int64_t ProgressLine::reached(void* context, int64_t written, int64_t total) {
  auto* line = static_cast<ProgressLine*>(context);
  const double now = line->clock_();
  if (written == 0) {
    line->start_ = now;
    line->next_refresh_ = now + kInterval;
  } else if (now >= line->next_refresh_) {
    line->refresh(written, total, now);
    line->next_refresh_ = now + kInterval;
  }
  return written + kRecordsPerLook;
}

namespace {

// "9.01 M/s", "27.3 k/s", "512 /s".
void format_rate(char* out, std::size_t size, double per_second) {
  if (per_second >= 1e6) {
    std::snprintf(out, size, "%.2f M/s", per_second / 1e6);
  } else if (per_second >= 1e3) {
    std::snprintf(out, size, "%.1f k/s", per_second / 1e3);
  } else {
    std::snprintf(out, size, "%.0f /s", per_second);
  }
}

// Whole seconds, rounded up: "0:07", "12:34", "1:02:03".
void format_left(char* out, std::size_t size, double seconds) {
  const double capped = std::min(std::ceil(seconds), 359999.0);  // 99:59:59
  const long s = std::lround(capped);
  if (s < 3600) {
    std::snprintf(out, size, "%ld:%02ld", s / 60, s % 60);
  } else {
    std::snprintf(out, size, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  }
}

}  // namespace

void ProgressLine::refresh(int64_t written, int64_t total, double now) {
  const double elapsed = now - start_;
  if (elapsed <= 0 || written <= 0) return;
  const double rate = static_cast<double>(written) / elapsed;
  char rate_text[32];
  char left_text[32];
  format_rate(rate_text, sizeof rate_text, rate);
  format_left(left_text, sizeof left_text, static_cast<double>(total - written) / rate);
  char counts[48];
  std::snprintf(counts, sizeof counts, "%lld/%lld", static_cast<long long>(written),
                static_cast<long long>(total));
  char figures[112];
  std::snprintf(figures, sizeof figures, " (%lld%%), %s, %s left",
                static_cast<long long>(written * 100 / total), rate_text, left_text);
  std::string bytes = std::string("\r") + program_ + ": " + counts + " " + counted_ + figures;
  const std::size_t len = bytes.size() - 1;
  if (len < width_) bytes.append(width_ - len, ' ');
  width_ = std::max(width_, len);
  put(bytes.data(), bytes.size());
}

// Without storage from the allocator: the erase also runs before the report of a run that
// has none left.
void ProgressLine::erase() {
  if (width_ == 0) return;
  char blanks[64];
  std::fill_n(blanks, sizeof blanks, ' ');
  std::size_t left = width_;
  width_ = 0;
  put("\r", 1);
  while (left > 0) {
    const std::size_t n = std::min(left, sizeof blanks);
    put(blanks, n);
    left -= n;
  }
  put("\r", 1);
}

// A write to a pipe whose reader has gone raises SIGPIPE in the writing thread: it is blocked
// around the write, and the one the write raised is taken back, so that the line's failure
// ends the line and nothing else.
void ProgressLine::put(const char* bytes, std::size_t len) {
  const int saved_errno = errno;  // a failure report after this names the run's own error
  sigset_t pipe_signal, old_mask, pending;
  ::sigemptyset(&pipe_signal);
  ::sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  ::sigpending(&pending);
  const bool pending_before = ::sigismember(&pending, SIGPIPE) == 1;
  while (len > 0 && !failed_) {
    const ssize_t n = ::write(fd_, bytes, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      width_ = 0;  // nothing more is written, the erase included
      if (n < 0 && errno == EPIPE && !pending_before) {
        const struct timespec now = {0, 0};
        ::sigtimedwait(&pipe_signal, nullptr, &now);
      }
      break;
    }
    bytes += n;
    len -= static_cast<std::size_t>(n);
  }
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = saved_errno;
}

bool same_file_as_any(int fd, const std::vector<std::string>& paths, bool with_stdout) {
  struct stat own;
  if (::isatty(fd) || ::fstat(fd, &own) != 0) return false;
  const auto same = [&own](const struct stat& st) {
    return st.st_dev == own.st_dev && st.st_ino == own.st_ino;
  };
  struct stat st;
  if (with_stdout && ::fstat(STDOUT_FILENO, &st) == 0 && same(st)) return true;
  for (const std::string& path : paths) {
    if (::stat(path.c_str(), &st) == 0 && same(st)) return true;
  }
  return false;
}

}  // namespace tavik::app
