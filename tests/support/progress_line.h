// The progress line in what a program wrote on standard error, and a reader that keeps a
// program's output slow enough for the line to be shown.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/run_tavik.h"

namespace tavik_test {

// The progress line's bytes in standard error: blocks of rewrites ("\r" and a line padded to
// the longest before) closed by an erase ("\r", as many blanks, "\r"). Returns standard error
// without them and checks the form of every block: each line reads "PROGRAM: N/TOTAL COUNTED
// (P%), RATE, TIME left" with N below TOTAL and P its percentage. The lines shown, unpadded,
// go to `lines`.
std::string strip_progress(const std::string& err, const std::string& program,
                           const std::string& counted, std::vector<std::string>* lines = nullptr);

// A child process that copies what a program writes into a FIFO at most 32 KiB every 10 ms,
// so that a few MB take more than a second.
class SlowReader {
 public:
  SlowReader() = default;
  SlowReader(const SlowReader&) = delete;
  SlowReader& operator=(const SlowReader&) = delete;

  // Makes the FIFO and starts the reader, which waits for the program to open it.
  void start(const std::string& fifo);

  // What the reader got. A program that never opened the FIFO: open it here, so that the
  // reader's open returns and its first read finds the end.
  std::string finish();

 private:
  TempDir into_;
  std::string fifo_;
  pid_t pid_ = -1;
};

}  // namespace tavik_test
