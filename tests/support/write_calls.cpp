// Tracing a program's write calls with strace, and reading the trace back per file.
#include "support/write_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <utility>

namespace tavik_test {

bool have_strace() {
#ifdef TAVIK_SANITIZED
  return false;
#else
  return ::access(kStrace, X_OK) == 0;
#endif
}

std::vector<std::string> strace_args(const std::string& trace, const std::string& program,
                                     const std::vector<std::string>& args) {
  // -y prints each descriptor's path in angle brackets, which parse_writes needs to name the
  // target; -s 0 keeps the written bytes out of the trace.
  std::vector<std::string> v = {"-f", "-qq",         "-y", "-s",  "0",
                                "-e", "trace=write", "-o", trace, program};
  v.insert(v.end(), args.begin(), args.end());
  return v;
}

Writes parse_writes(const std::string& trace) {
  Writes writes;
  // For example, `write(3</tmp/d/OUT>, ""..., 512) = -1 EFBIG (...)` is stored under OUT as "512
  // -> -1 EFBIG"; without an error name the entry ends in a blank, as in "512 -> 512 ".
  static const std::regex line(
      R"(^(?:\d+ +)?write\((\d+)<([^>]*)>, .*, (\d+)\) += (\?|-?\d+)(?: (E[A-Z]+))?)");
  std::istringstream in(trace);
  std::string text;
  while (std::getline(in, text)) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    std::string target = m[2].str();
    if (target.empty() || target[0] != '/') {
      target = "fd " + m[1].str();
    } else {
      // Files of the same name in different directories share one entry.
      target = target.substr(target.rfind('/') + 1);
    }
    writes[target].push_back(m[3].str() + " -> " + m[4].str() + " " + m[5].str());
  }
  return writes;
}

long largest_write(const Writes& writes, const std::string& file) {
  long largest = 0;
  const auto it = writes.find(file);
  if (it == writes.end()) return 0;
  // stol stops at the blank after the size, so "512 -> -1 EFBIG" counts as 512, the size asked for
  // and not the result.
  for (const std::string& w : it->second) largest = std::max(largest, std::stol(w));
  return largest;
}

TraceReader::TraceReader(std::string path) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) return;
  // Opening a FIFO for reading blocks until a writer opens it, hence a thread of its own.
  thread_ = std::thread([this] {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);  // waits for strace
    if (fd < 0) return;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text_.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
  });
}

TraceReader::~TraceReader() {
  text();
}

const std::string& TraceReader::text() {
  if (thread_.joinable()) {
    // Should strace never have opened the FIFO, an opening here lets the reader end.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    // The reader ends once no writer holds the FIFO open; only after this join may text_ be read
    // here, and later calls skip straight to it.
    thread_.join();
  }
  return text_;
}

}  // namespace tavik_test
