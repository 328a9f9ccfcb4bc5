// In-process failures of the text I/O layer: the fatal end is replaced by one that throws, and
// whatever the report writes on standard error is collected.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "textio/report.h"
#include "textio/testing.h"

namespace tavik_test {

// Thrown by the test terminator in place of ending the process.
struct RunEnded {
  int status;
};

[[noreturn]] inline void throw_run_ended(int status) {
  throw RunEnded{status};
}

struct Captured {
  std::string err;
  int status = -1;  // -1: the operation returned
};

// Runs f with standard error sent to a temporary file and the throwing terminator installed.
template <typename F>
Captured capture_failure(F&& f) {
  Captured result;
  std::fflush(stderr);
  std::FILE* tmp = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(tmp), 2);
  textio::set_failure_terminator(throw_run_ended);
  try {
    std::forward<F>(f)();
  } catch (const RunEnded& e) {
    result.status = e.status;
  }
  textio::set_failure_terminator(nullptr);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::rewind(tmp);
  int ch;
  while ((ch = std::getc(tmp)) != EOF) result.err += static_cast<char>(ch);
  std::fclose(tmp);
  return result;
}

}  // namespace tavik_test
