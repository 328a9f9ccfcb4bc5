// Runs the built program end to end in a fresh temporary directory and collects what it left:
// standard output, standard error, exit status and the bytes of every file in the directory.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavik_test {

// Where a standard stream of the program goes.
enum class Stream { pipe, closed, dev_null, dev_full };

struct RunOptions {
  // Content of NAMELIST_CONF in the run directory; no file when absent.
  std::optional<std::string> namelist;
  // Environment of the program: only PATH (and a sanitizer build's settings) and these
  // variables are set.
  std::vector<std::pair<std::string, std::string>> env;
  Stream stdin_mode = Stream::dev_null;
  Stream stdout_mode = Stream::pipe;
  Stream stderr_mode = Stream::pipe;
  // Run as the unprivileged user 65534 (root passes permission checks otherwise). The program
  // then runs as a copy in a directory of its own that every user can reach, since the build
  // tree may lie where only root can enter; when user 65534 can still not reach the copy or
  // the run directory, the program is not started and RunResult::not_run says why.
  bool unprivileged = false;
  // Limit on the processes and threads of the program's user (RLIMIT_NPROC), when set; needs
  // unprivileged, and the program then runs as a user of its own, 64123, which nothing else
  // runs as, so that the limit counts the program's own threads and processes alone (a
  // limit of 1: no thread or process can be started); such runs take turns, one at a time
  // across the test programs.
  std::optional<unsigned long long> process_limit;
  // Address-space limit of the program in bytes (RLIMIT_AS), when set.
  std::optional<unsigned long long> address_space_limit;
  // File-size limit of the program in bytes (RLIMIT_FSIZE), when set; a write that would pass
  // it stops at the limit and the next one fails with EFBIG (SIGXFSZ is ignored), or, with
  // file_size_signal, ends the program by SIGXFSZ (its default action, without a core file).
  std::optional<unsigned long long> file_size_limit;
  bool file_size_signal = false;
  // Called with the run directory before the program starts (extra files, modes, FIFOs).
  std::function<void(const std::string& dir)> prepare;
  // Called with the run directory once the program has ended (or was found unable to run),
  // before its files are read: to wait for a process that prepare started.
  std::function<void(const std::string& dir)> settle;
  // Called with the run directory after the program ended, before it is removed.
  std::function<void(const std::string& dir)> inspect;
  // Called on a thread of its own while the program runs, with its process id and the run
  // directory (to send it a signal at a chosen moment); awaited before the program's end is.
  std::function<void(pid_t pid, const std::string& dir)> while_running;
  // Seconds before the program is killed (a hang is a failure, never a stuck suite).
  int timeout_seconds = 60;
  // Program to run and its arguments; the built tavik, without arguments, by default.
  std::string program;
  std::vector<std::string> args;
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number when killed by a signal
  bool timed_out = false;
  // Why the program was not started as asked ("" when it ran).
  std::string not_run;
  // Every regular file left in the run directory (NAMELIST_CONF included), by name.
  std::map<std::string, std::string> files;
  bool has_file(const std::string& name) const { return files.count(name) != 0; }
  const std::string& file(const std::string& name) const;
};

RunResult run_tavik(const RunOptions& options);

// True when the tests run as root and can therefore drop to an unprivileged user.
bool can_run_unprivileged();

// A fresh directory under the system's temporary directory, removed with its contents when
// the object goes away.
class TempDir {
 public:
  // Under $TMPDIR (or /tmp when it is not set), or under the given directory.
  TempDir();
  explicit TempDir(const std::string& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);

// The shipped example configuration, examples/NAMELIST_CONF ("" when it cannot be read, which
// fails the runs that use it).
std::string example_conf();

}  // namespace tavik_test
