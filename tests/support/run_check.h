// The one checker of whole-program runs: a scenario names the program, its arguments and
// environment, the files of the run directory before the run and what the run must leave
// (exit status, standard output, standard error, the files after). check_run runs it in a
// fresh directory and compares everything byte for byte.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_tavik.h"

namespace tavik_test {

// The expected text of a standard stream: its exact bytes, or a pattern in which '#' stands
// for a positive decimal number, '*' for any text, and a backslash makes the next character
// literal.
struct Text {
  std::string text;
  bool pattern = false;
  Text() = default;
  Text(std::string exact) : text(std::move(exact)) {}  // NOLINT: implicit on purpose
  Text(const char* exact) : text(exact) {}             // NOLINT: implicit on purpose
};

Text like(std::string pattern);

// The pattern that stands for exactly this text.
std::string literal(const std::string& text);

// True when text matches the pattern.
bool matches(const std::string& pattern, const std::string& text);

// A file placed in the run directory before the run.
struct FileBefore {
  std::string name;
  std::string bytes;
  mode_t mode = 0644;
};

// NAMELIST_CONF with the given text.
FileBefore conf(std::string text, mode_t mode = 0644);

struct Scenario {
  std::string name = {};  // the test's name: letters, digits and '_'

  // ---- The run ----
  std::string program = {};  // empty: the built tavik
  std::vector<std::string> args = {};
  std::vector<std::pair<std::string, std::string>> env = {};
  std::vector<FileBefore> files_before = {};
  // Called with the run directory after files_before are written: FIFOs, directories, links.
  std::function<void(const std::string& dir)> prepare = {};
  // A shell command run in the background in the run directory while the program runs (the
  // reader of a FIFO), its standard streams on the null device; its end is awaited, 20 seconds
  // at most, before the files are read.
  std::string reader = {};
  // Mode of the run directory itself, set last.
  std::optional<mode_t> dir_mode = {};
  // Run as user 65534, so that permissions are checked (root passes them otherwise).
  bool unprivileged = false;
  Stream stdin_mode = Stream::dev_null;
  Stream stdout_mode = Stream::pipe;
  Stream stderr_mode = Stream::pipe;
  // Limits; a scenario with an address-space limit is skipped under the sanitizers. A
  // process limit needs unprivileged (RunOptions::process_limit).
  std::optional<unsigned long long> process_limit = {};
  std::optional<unsigned long long> address_space_limit = {};
  std::optional<unsigned long long> file_size_limit = {};
  int timeout_seconds = 60;
  // Called on a thread of its own while the program runs, with its process id and the run
  // directory (RunOptions::while_running).
  std::function<void(pid_t pid, const std::string& dir)> while_running = {};

  // ---- What it must leave ----
  Text err = {};
  int status = 0;
  Text out = {};
  // Files of the run directory after the run: their bytes, or nullopt when the file must not
  // exist. A file of files_before not named here must be left unchanged.
  std::map<std::string, std::optional<std::string>> files_after = {};
  // A file that must hold a proper prefix of this text (what reached the system before the
  // failure), lacking at most prefix_lacks_at_most bytes when that is given.
  std::pair<std::string, std::string> prefix_of = {};
  std::optional<std::size_t> prefix_lacks_at_most = {};
  // Further checks of the result, and of the run directory before it is removed.
  std::function<void(const RunResult&)> also = {};
  std::function<void(const std::string& dir)> inspect = {};
};

// What a scenario's prepare makes in the run directory: the path of a name in it, a FIFO, a
// symbolic link name -> target.
std::string at(const std::string& dir, const char* name);
std::function<void(const std::string& dir)> make_fifo(const char* name);
std::function<void(const std::string& dir)> make_symlink(const char* target, const char* name);

// Test names carry the scenario's name; a scenario prints as that name.
void PrintTo(const Scenario& s, std::ostream* os);

// Why the scenario cannot run here (it needs root to run as user 65534, or an address-space
// limit that the sanitizers do not allow), or nullopt.
std::optional<std::string> cannot_run(const Scenario& s);

// Runs the scenario and checks everything it expects; skips the test, printing the reason,
// when the scenario cannot run here.
void check_run(const Scenario& s);

}  // namespace tavik_test
