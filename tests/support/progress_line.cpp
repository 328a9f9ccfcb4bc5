// The progress line found in a program's standard error, and the slow reader that lets it show.
#include "support/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace tavik_test {

namespace {

// Text that a regular expression matches literally ("g.csv" -> "g\.csv").
std::string literal(const std::string& text) {
  // In the replacement, $& is the matched character itself, so each special character comes out
  // with a backslash before it.
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

}  // namespace

std::string strip_progress(const std::string& err, const std::string& program,
                           const std::string& counted, std::vector<std::string>* lines) {
  // Newlines are excluded, so ordinary lines of standard error never become part of a block and
  // stay in the returned text.
  static const std::regex block("(\r[^\r\n]*)+\r");
  const std::regex line(literal(program) + ": ([0-9]+)/([0-9]+) " + literal(counted) +
                        " \\(([0-9]+)%\\), [0-9.]+ (M|k)?/s, ([0-9]+:)?[0-9]+:[0-9][0-9] left");
  std::string rest;
  auto from = err.cbegin();
  for (std::sregex_iterator it(err.begin(), err.end(), block), end; it != end; ++it) {
    rest.append(from, (*it)[0].first);
    // The next stretch of kept text begins after this block; what follows the last block is
    // appended after the loop.
    from = (*it)[0].second;
    // The segments between the carriage returns: rewrites, then the erase.
    std::vector<std::string> segments;
    // Dropping the outer carriage returns leaves the separators: "\rab\rabc\r   \r" splits into
    // "ab", "abc" and three blanks.
    std::stringstream in(it->str().substr(1, it->str().size() - 2));
    for (std::string s; std::getline(in, s, '\r');) segments.push_back(s);
    const std::string& erase = segments.back();
    EXPECT_GE(segments.size(), 2u) << "an erase without a line";
    EXPECT_EQ(erase, std::string(erase.size(), ' ')) << "the block does not end with an erase";
    std::size_t width = 0;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
      const std::string& s = segments[i];
      // A shorter rewrite would leave the tail of the previous line on the screen.
      EXPECT_GE(s.size(), width) << "a rewrite shorter than the line before: " << s;
      width = std::max(width, s.size());
      // For an all-blank segment the search gives npos, and npos + 1 wraps to 0, so shown is
      // empty.
      const std::string shown = s.substr(0, s.find_last_not_of(' ') + 1);
      std::smatch m;
      EXPECT_TRUE(std::regex_match(shown, m, line)) << shown;
      // EXPECT_TRUE does not stop the test, and a failed match leaves m empty; the guard keeps
      // stoll from empty groups.
      if (m.size() > 3) {
        const long long written = std::stoll(m[1]), total = std::stoll(m[2]);
        EXPECT_LT(written, total) << shown;
        // Integer division rounds down: 2 of 3 must show 66%.
        EXPECT_EQ(std::stoll(m[3]), written * 100 / total) << shown;
      }
      if (lines != nullptr) lines->push_back(shown);
    }
    EXPECT_EQ(erase.size(), width) << "the erase does not cover the longest line";
  }
  rest.append(from, err.cend());
  return rest;
}

void SlowReader::start(const std::string& fifo) {
  fifo_ = fifo;
  if (::mkfifo(fifo.c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  // Only the child goes on from here. It leaves through _exit, so its copy of into_ is not
  // destroyed and the directory stays for the parent.
  if (pid_ > 0) return;
  const int in = ::open(fifo.c_str(), O_RDONLY);  // waits for the program to open it
  const int out = ::open((into_ / "copy").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) ::_exit(1);
  static char buf[32768];
  // The pause lets the FIFO fill, which blocks the writer; a read of 0 means every writer has
  // closed it.
  for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0; ::usleep(10000)) {
    if (::write(out, buf, static_cast<std::size_t>(n)) != n) ::_exit(1);
  }
  ::_exit(0);
}

std::string SlowReader::finish() {
  // On Linux, opening a FIFO with O_RDWR does not wait for a peer.
  const int fd = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Read only after waitpid, when the child has written its last bytes.
  return read_file(into_ / "copy");
}

}  // namespace tavik_test
