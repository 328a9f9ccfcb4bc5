// The one fixture of the in-process tests of the text I/O layer. Every test runs in a fresh
// working directory, with the layer's state as at the start of a run, without the variables
// that name record files or choose the language, and with the fatal end replaced by one that
// throws RunEnded, so that a failing statement hands control back to the test. What a failing
// statement writes on standard error is collected by capture_failure.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/run_tavik.h"

namespace tavik_test {

// Thrown in place of ending the process.
struct RunEnded {
  int status;
};

[[noreturn]] void throw_run_ended(int status);

// What a statement left: everything it wrote on standard error and the status of the end of
// the run it asked for (-1 when it returned).
struct Captured {
  std::string err;
  int status = -1;
  bool ended() const { return status != -1; }
};

// Runs f with standard error sent to a temporary file; a RunEnded it throws ends f. The
// throwing end must be installed (the fixture installs it).
Captured capture_failure(const std::function<void()>& f);

class TextLayerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the statement location TAVIK, line, as the run sequence does before a statement.
  static void at(int line);

  // The headline (first line) of the report of a statement that fails with status 127, or ""
  // when it returns.
  static std::string headline(const std::function<void()>& f);

  // The path of a file of the test's working directory.
  std::string path(const std::string& name) const { return dir_ / name; }

  TempDir dir_;

 private:
  std::string previous_dir_;
};

}  // namespace tavik_test
