// Runs a built program in a fresh temporary directory with the given configuration, environment,
// streams and limits, and collects its outputs and every file it left.
#include "support/run_tavik.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace tavik_test {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Opens the file a standard stream should be redirected to, or -1 for a closed descriptor.
int open_for(Stream mode, bool output) {
  switch (mode) {
    case Stream::dev_null:
      return ::open("/dev/null", output ? O_WRONLY : O_RDONLY);
    case Stream::dev_full:
      return ::open("/dev/full", output ? O_WRONLY : O_RDONLY);
    default:
      return -1;
  }
}

void drain(int fd, std::string& into, bool& open) {
  char buf[65536];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    open = false;
  }
}

void make_reachable(const std::string& dir) {
  // The unprivileged user must reach the run directory through its parents.
  ::chmod(dir.c_str(), 0777);
}

// Copies the program into dir, which every user may enter, as a file every user may run;
// returns the copy's path, or "" when it cannot be made.
std::string copy_program(const std::string& program, const std::string& dir) {
  std::error_code ec;
  const std::string copy = dir + "/" + fs::path(program).filename().string();
  if (::chmod(dir.c_str(), 0755) != 0) return "";
  if (!fs::copy_file(program, copy, fs::copy_options::overwrite_existing, ec)) return "";
  if (::chmod(copy.c_str(), 0755) != 0) return "";
  return copy;
}

// The user an unprivileged run takes: 65534, or one of its own under a process limit.
uid_t unprivileged_uid(const RunOptions& options) {
  return options.process_limit ? 64123 : 65534;
}

// The one run at a time of the user of a process limit, across the test programs that run
// at once: the limit counts every process of that user, so that another's run would take the
// share of this one. An exclusive lock of a file of the system's temporary directory, held
// while the object lives.
class ProcessLimitTurn {
 public:
  explicit ProcessLimitTurn(bool needed) {
    if (!needed) return;
    fd_ = ::open("/tmp/tavik-test-process-limit.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~ProcessLimitTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProcessLimitTurn(const ProcessLimitTurn&) = delete;
  ProcessLimitTurn& operator=(const ProcessLimitTurn&) = delete;

 private:
  int fd_ = -1;
};

// Whether the unprivileged user can run the program and enter the run directory: "" when it
// can, otherwise what it cannot reach.
std::string unreachable_for_the_unprivileged_user(const std::string& program,
                                                  const std::string& dir, uid_t uid) {
  pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(1);
    if (::access(program.c_str(), X_OK) != 0) ::_exit(2);
    if (::access(dir.c_str(), X_OK) != 0) ::_exit(3);
    ::_exit(0);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return "waitpid failed";
  }
  const int code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  switch (code) {
    case 0:
      return "";
    case 1:
      return "cannot switch to user " + std::to_string(uid);
    case 2:
      return "user " + std::to_string(uid) + " cannot run " + program;
    case 3:
      return "user " + std::to_string(uid) + " cannot enter the run directory " + dir;
    default:
      return "the check of what user " + std::to_string(uid) + " can reach failed";
  }
}

}  // namespace

const std::string& RunResult::file(const std::string& name) const {
  auto it = files.find(name);
  if (it == files.end()) throw std::runtime_error("no file " + name + " after the run");
  return it->second;
}

bool can_run_unprivileged() {
  return ::geteuid() == 0;
}

TempDir::TempDir()
    : TempDir([] {
        const char* base = std::getenv("TMPDIR");
        return std::string(base && *base ? base : "/tmp");
      }()) {}

TempDir::TempDir(const std::string& base) {
  std::string pattern = base + "/tavik-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) fail("mkdtemp");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back write permission that a test may have taken away, then remove everything.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
  }
  ::chmod(path_.c_str(), 0700);
  fs::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string example_conf() {
  try {
    return read_file(TAVIK_EXAMPLES "/NAMELIST_CONF");
  } catch (const std::runtime_error&) {
    return "";
  }
}

namespace {

// The program to run: the one asked for, or for an unprivileged run a copy of it in a directory
// of its own under /tmp that every user can reach (program_dir); "" with the reason in not_run
// when the unprivileged user cannot run it or enter the run directory.
std::string program_to_run(const RunOptions& options, const std::string& dir,
                           std::optional<TempDir>& program_dir, std::string& not_run) {
  const std::string program = options.program.empty() ? std::string(TAVIK_EXE) : options.program;
  if (!options.unprivileged) return program;
  program_dir.emplace("/tmp");
  const std::string copy = copy_program(program, program_dir->path());
  not_run = copy.empty()
                ? "cannot copy " + program + " to " + program_dir->path()
                : unreachable_for_the_unprivileged_user(copy, dir, unprivileged_uid(options));
  return not_run.empty() ? copy : "";
}

// The program's environment: PATH, a sanitizer build's settings, and the run's variables.
std::vector<std::string> environment_of(const RunOptions& options) {
  std::vector<std::string> env;
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  for (const auto& [k, v] : options.env) env.push_back(k + "=" + v);
  return env;
}

// In the child: a standard descriptor on its pipe, closed, or on a device.
void place_stream(Stream mode, int target, int pipe_write, bool output) {
  if (mode == Stream::pipe) {
    if (::dup2(pipe_write, target) < 0) ::_exit(121);
  } else if (mode == Stream::closed) {
    ::close(target);
  } else {
    int fd = open_for(mode, output);
    if (fd < 0 || ::dup2(fd, target) < 0) ::_exit(122);
    if (fd != target) ::close(fd);
  }
}

// In the child: one resource limit, when it is set.
void limit(int resource, const std::optional<unsigned long long>& value) {
  if (!value) return;
  struct rlimit lim {
    *value, *value
  };
  if (::setrlimit(resource, &lim) != 0) ::_exit(124);
}

// The child: the standard descriptors, the limits and the user, the signals at their defaults,
// then the program.
[[noreturn]] void run_child(const RunOptions& options, const std::string& dir,
                            const std::string& program, char* const* envp, int out_write,
                            int err_write) {
  if (::chdir(dir.c_str()) != 0) ::_exit(120);
  int devnull_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  place_stream(options.stdout_mode, 1, out_write, true);
  place_stream(options.stderr_mode, 2, err_write, true);
  if (options.stdin_mode == Stream::pipe) {
    if (::dup2(devnull_in, 0) < 0) ::_exit(123);
  } else {
    place_stream(options.stdin_mode, 0, -1, false);
  }
  limit(RLIMIT_AS, options.address_space_limit);
  limit(RLIMIT_FSIZE, options.file_size_limit);
  if (options.file_size_limit && options.file_size_signal) {
    // SIGXFSZ at its default action ends the program, without a core file.
    limit(RLIMIT_CORE, std::optional<unsigned long long>{0});
    ::signal(SIGXFSZ, SIG_DFL);
  } else if (options.file_size_limit) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  }
  limit(RLIMIT_NPROC, options.process_limit);
  if (options.unprivileged) {
    const uid_t uid = unprivileged_uid(options);
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(125);
  }
  // The signals a run is tested with start at their defaults, whatever the test inherited.
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
  std::vector<std::string> arg_strings{program};
  arg_strings.insert(arg_strings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execve(program.c_str(), argv.data(), envp);
  ::_exit(126);
}

// Standard output and standard error read until both close, or until the deadline, when the
// program is killed.
void collect_streams(pid_t pid, int out_read, int err_read, int timeout_seconds,
                     RunResult& result) {
  bool out_open = true, err_open = true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (out_open || err_open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    struct pollfd fds[2] = {{out_read, POLLIN, 0}, {err_read, POLLIN, 0}};
    if (!out_open) fds[0].fd = -1;
    if (!err_open) fds[1].fd = -1;
    int r = ::poll(fds, 2, static_cast<int>(left));
    if (r < 0 && errno != EINTR) fail("poll");
    if (r <= 0) continue;
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
      drain(out_read, result.out, out_open);
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
      drain(err_read, result.err, err_open);
  }
}

// The program's exit status, or 128 + the signal that ended it.
int wait_for(pid_t pid) {
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return -1;
}

// Every regular file of the directory, by name.
std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec)) {
      std::ifstream f(entry.path(), std::ios::binary);
      std::ostringstream s;
      s << f.rdbuf();
      files[entry.path().filename().string()] = s.str();
    }
  }
  return files;
}

}  // namespace

RunResult run_tavik(const RunOptions& options) {
  TempDir dir;
  if (options.unprivileged) make_reachable(dir.path());
  if (options.namelist) write_file(dir / "NAMELIST_CONF", *options.namelist);
  if (options.prepare) options.prepare(dir.path());

  RunResult result;
  std::optional<TempDir> program_dir;
  const std::string program = program_to_run(options, dir.path(), program_dir, result.not_run);
  if (!result.not_run.empty()) {
    if (options.settle) options.settle(dir.path());  // what prepare started ends too
    return result;
  }
  std::vector<std::string> env_strings = environment_of(options);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  const ProcessLimitTurn turn(options.process_limit.has_value());
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe");
  pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) run_child(options, dir.path(), program, envp.data(), out_pipe[1], err_pipe[1]);

  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  std::thread meanwhile;
  if (options.while_running) {
    meanwhile = std::thread([&options, pid, &dir] { options.while_running(pid, dir.path()); });
  }
  collect_streams(pid, out_pipe[0], err_pipe[0], options.timeout_seconds, result);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  if (meanwhile.joinable()) meanwhile.join();
  result.status = wait_for(pid);

  if (options.settle) options.settle(dir.path());
  result.files = files_in(dir.path());
  if (options.inspect) options.inspect(dir.path());
  return result;
}

}  // namespace tavik_test
