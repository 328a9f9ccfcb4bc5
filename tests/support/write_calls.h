// The write calls of a program, as strace sees them: a program's run under strace, the trace
// read through a FIFO (which no file-size limit of the run reaches), and the calls per file.
#pragma once

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tavik_test {

// Whether the write calls can be traced: strace is there, and this is no sanitizer build, whose
// leak checker cannot run under a tracer.
bool have_strace();

// The arguments of strace that trace the write calls of `program args...` into `trace`.
std::vector<std::string> strace_args(const std::string& trace, const std::string& program,
                                     const std::vector<std::string>& args);
inline constexpr const char* kStrace = "/usr/bin/strace";

// The write calls of a run, per target: the file's name (its last path component) or the
// descriptor for pipes, then each call's size and result in order ("?" for a call the process
// did not return from).
using Writes = std::map<std::string, std::vector<std::string>>;
Writes parse_writes(const std::string& trace);

// The largest write call asked of a file (0 when none).
long largest_write(const Writes& writes, const std::string& file);

// strace's account through a FIFO made at path: read from the start of the run to its end.
class TraceReader {
 public:
  explicit TraceReader(std::string path);
  ~TraceReader();
  TraceReader(const TraceReader&) = delete;
  TraceReader& operator=(const TraceReader&) = delete;
  const std::string& path() const { return path_; }
  // What strace wrote, once the run has ended.
  const std::string& text();

 private:
  std::string path_;
  std::string text_;
  std::thread thread_;
};

}  // namespace tavik_test
