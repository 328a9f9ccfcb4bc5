// What both checks need: the statements of one input run in process, with the fatal end handed
// back to the check and the reports kept off the fuzzer's output.
#pragma once

#include <string>

namespace tavik_fuzz::detail {

// Behind run_statements: installs the terminator that hands control back, and sends what is
// written through the C stream stderr to the null device (unless the environment sets
// TAVIK_FUZZ_VERBOSE), for as long as it lives.
class StatementScope {
 public:
  StatementScope();
  ~StatementScope();
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;
};

// Thrown by the terminator in place of ending the process.
struct RunEnded {};

// Runs the statements of f. True when they completed; false when one of them failed, in which
// case tavik::textio::last_failure_code() tells the code.
template <typename F>
bool run_statements(F&& f) {
  StatementScope scope;
  try {
    f();
  } catch (const RunEnded&) {
    return false;
  }
  return true;
}

// The whole content of a file, or an empty text when it cannot be read; *exists tells which.
std::string read_whole_file(const char* name, bool* exists);

}  // namespace tavik_fuzz::detail
