// The progress line against a clock the test sets: which calls rewrite the line, the exact
// bytes of each rewrite and of the erase, and the figures worked out by hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/progress.h"

namespace {

double now = 0;
double test_clock() {
  return now;
}

// A file that receives the line's bytes, read back whole.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() { std::fclose(file_); }
  int fd() const { return fileno(file_); }
  std::string bytes() const {
    std::string out;
    char buf[4096];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(fd(), buf, sizeof buf, at)) > 0; at += n) {
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  std::FILE* file_;
};

struct Step {
  double time;
  int64_t written;
  std::string bytes;  // what this call adds to the descriptor
};

void run_steps(int64_t total, const std::vector<Step>& steps, const std::string& erase) {
  Capture capture;
  tavik::app::ProgressLine line(capture.fd(), "tavik", test_clock);
  const tavik::run::ProgressObserver observer = line.observer();
  std::string expected;
  for (const Step& step : steps) {
    now = step.time;
    const int64_t next = observer.reached(observer.context, step.written, total);
    EXPECT_EQ(next, step.written + tavik::app::ProgressLine::kRecordsPerLook) << "at " << step.time;
    expected += step.bytes;
    EXPECT_EQ(capture.bytes(), expected) << "at " << step.time;
  }
  line.erase();
  expected += erase;
  EXPECT_EQ(capture.bytes(), expected);
  line.erase();  // nothing left to erase
  EXPECT_EQ(capture.bytes(), expected);
}

TEST(ProgressLine, RewritesEveryQuarterSecondWithTheFiguresAndErasesTheLongestLine) {
  // 8192 records in 0.3 s: 27306.7 a second; 991808 left take 36.3 s, shown rounded up.
  const std::string first = "tavik: 8192/1000000 points written (0%), 27.3 k/s, 0:37 left";
  // 500000 in 2 s: 250000 a second, 2 s left.
  const std::string second = "tavik: 500000/1000000 points written (50%), 250.0 k/s, 0:02 left";
  // 900000 in 1000 s: 900 a second; 100000 left take 111.1 s.
  const std::string third = "tavik: 900000/1000000 points written (90%), 900 /s, 1:52 left";
  ASSERT_LT(third.size(), second.size());
  const std::string pad(second.size() - third.size(), ' ');
  run_steps(1000000,
            {
                {10.0, 0, ""},     // the start: the clock's origin, nothing shown
                {10.1, 4096, ""},  // before the first quarter second
                {10.3, 8192, "\r" + first},
                {10.5, 12288, ""},  // within a quarter second of the last rewrite
                {12.0, 500000, "\r" + second},
                {1010.0, 900000, "\r" + third + pad},
            },
            "\r" + std::string(second.size(), ' ') + "\r");
}

TEST(ProgressLine, MillionsASecondAndHoursLeft) {
  run_steps(
      2000000000,
      {
          {0.0, 0, ""},
          // 5e6 in 0.5 s: 1e7 a second; 1995e6 left take 199.5 s.
          {0.5, 5000000, "\rtavik: 5000000/2000000000 points written (0%), 10.00 M/s, 3:20 left"},
          // 1e8 in 10000 s: 1e4 a second; 19e8 left take 190000 s = 52:46:40.
          {10000.0, 100000000,
           "\rtavik: 100000000/2000000000 points written (5%), 10.0 k/s, 52:46:40 left"},
      },
      "\r" + std::string(72, ' ') + "\r");
}

TEST(ProgressLine, ARunShorterThanTheIntervalWritesNothing) {
  run_steps(30000, {{5.0, 0, ""}, {5.1, 4096, ""}, {5.2, 8192, ""}, {5.24, 12288, ""}}, "");
}

TEST(ProgressLine, ADescriptorThatCannotBeWrittenLeavesErrnoAsItWas) {
  const int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  tavik::app::ProgressLine line(fd, "tavik", test_clock);
  const tavik::run::ProgressObserver observer = line.observer();
  now = 0;
  observer.reached(observer.context, 0, 100000);
  now = 1;
  errno = ENOSPC;
  observer.reached(observer.context, 50000, 100000);  // the rewrite fails with EBADF
  EXPECT_EQ(errno, ENOSPC);
  line.erase();
  EXPECT_EQ(errno, ENOSPC);
  ::close(fd);
}

}  // namespace
