// The one checker of whole-program runs: a scenario's run compared with what it must give.
#include "support/run_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace tavik_test {

namespace {

bool matches_from(const std::string& p, std::size_t i, const std::string& t, std::size_t j) {
  for (; i < p.size(); ++i) {
    if (p[i] == '*') {
      for (std::size_t k = t.size() + 1; k-- > j;) {
        if (matches_from(p, i + 1, t, k)) return true;
      }
      return false;
    }
    if (p[i] == '#') {
      if (j >= t.size() || t[j] < '1' || t[j] > '9') return false;
      while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
      continue;
    }
    if (p[i] == '\\' && i + 1 < p.size()) ++i;
    if (j >= t.size() || t[j] != p[i]) return false;
    ++j;
  }
  return j == t.size();
}

// Long texts are compared without printing them whole.
void expect_bytes(const std::string& what, const std::string& got, const std::string& expected) {
  constexpr std::size_t kPrintable = 4096;
  if (got.size() <= kPrintable && expected.size() <= kPrintable) {
    EXPECT_EQ(got, expected) << what;
  } else {
    EXPECT_TRUE(got == expected) << what << " holds " << got.size() << " bytes, expected "
                                 << expected.size();
  }
}

void expect_text(const std::string& what, const std::string& got, const Text& expected) {
  if (expected.pattern) {
    EXPECT_TRUE(matches(expected.text, got)) << what << ":\n" << got;
  } else {
    expect_bytes(what, got, expected.text);
  }
}

// Starts a shell command in the background in the directory, in a process group of its own
// and with its standard streams on the null device, so that nothing it leaves behind holds
// the test's streams.
pid_t start_reader(const std::string& dir, const std::string& command) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(126);
  }
  if (pid > 0) ::setpgid(pid, pid);
  return pid;
}

// Waits up to 20 seconds for the reader; a reader still waiting then (for a writer that never
// comes) is killed with its whole group. True when it ended by itself.
bool wait_reader(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The files the run must leave: those named after it with their bytes (or absent), and the
// files given before it and not named after, unchanged (the configuration is read, never
// written).
void expect_files(const Scenario& s, const RunResult& r) {
  for (const auto& [name, content] : s.files_after) {
    if (!content) {
      EXPECT_FALSE(r.has_file(name)) << name << " should not exist";
    } else if (r.has_file(name)) {
      expect_bytes(name, r.file(name), *content);
    } else {
      ADD_FAILURE() << "no file " << name;
    }
  }
  for (const FileBefore& f : s.files_before) {
    if (s.files_after.count(f.name) != 0) continue;
    if (r.has_file(f.name)) {
      expect_bytes(f.name + " (changed by the run)", r.file(f.name), f.bytes);
    } else {
      ADD_FAILURE() << f.name << " was removed";
    }
  }
}

// A file that must hold a proper prefix of its records.
void expect_prefix(const Scenario& s, const RunResult& r) {
  const auto& [name, full] = s.prefix_of;
  if (name.empty()) return;
  if (!r.has_file(name)) {
    ADD_FAILURE() << "no file " << name;
    return;
  }
  const std::string& got = r.file(name);
  EXPECT_LT(got.size(), full.size()) << name << " should have lost its buffered records";
  EXPECT_TRUE(full.compare(0, got.size(), got) == 0) << name << " is no prefix of its records";
  if (s.prefix_lacks_at_most) {
    EXPECT_GE(got.size() + *s.prefix_lacks_at_most, full.size())
        << name << " lost records it had written";
  }
}

// The run of a scenario: its files written and prepare called in the run directory, the
// reader of a FIFO started there and awaited once the program has ended (reader_ended: whether
// it ended by itself).
RunOptions options_of(const Scenario& s, pid_t& reader, bool& reader_ended) {
  RunOptions o;
  o.program = s.program;
  o.args = s.args;
  o.env = s.env;
  o.prepare = [&s, &reader](const std::string& dir) {
    for (const FileBefore& f : s.files_before) {
      write_file(dir + "/" + f.name, f.bytes);
      ASSERT_EQ(::chmod((dir + "/" + f.name).c_str(), f.mode), 0) << f.name;
    }
    if (s.prepare) s.prepare(dir);
    if (!s.reader.empty()) reader = start_reader(dir, s.reader);
    if (s.dir_mode) {
      ASSERT_EQ(::chmod(dir.c_str(), *s.dir_mode), 0);
    }
  };
  o.settle = [&reader, &reader_ended](const std::string&) {
    if (reader > 0) reader_ended = wait_reader(reader);
  };
  o.inspect = s.inspect;
  o.unprivileged = s.unprivileged;
  o.stdin_mode = s.stdin_mode;
  o.stdout_mode = s.stdout_mode;
  o.stderr_mode = s.stderr_mode;
  o.address_space_limit = s.address_space_limit;
  o.process_limit = s.process_limit;
  o.file_size_limit = s.file_size_limit;
  o.timeout_seconds = s.timeout_seconds;
  o.while_running = s.while_running;
  return o;
}

}  // namespace

Text like(std::string pattern) {
  Text t(std::move(pattern));
  t.pattern = true;
  return t;
}

std::string literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '#' || c == '*' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

bool matches(const std::string& pattern, const std::string& text) {
  return matches_from(pattern, 0, text, 0);
}

FileBefore conf(std::string text, mode_t mode) {
  return {"NAMELIST_CONF", std::move(text), mode};
}

std::string at(const std::string& dir, const char* name) {
  return dir + "/" + name;
}

std::function<void(const std::string&)> make_fifo(const char* name) {
  return [name](const std::string& dir) { ::mkfifo(at(dir, name).c_str(), 0644); };
}

std::function<void(const std::string&)> make_symlink(const char* target, const char* name) {
  return [target, name](const std::string& dir) { ::symlink(target, at(dir, name).c_str()); };
}

void PrintTo(const Scenario& s, std::ostream* os) {
  *os << s.name;
}

std::optional<std::string> cannot_run(const Scenario& s) {
  if (s.unprivileged && !can_run_unprivileged()) {
    return "not root: cannot run as user 65534, and root would pass the permission check";
  }
#if defined(TAVIK_SANITIZED)
  if (s.address_space_limit) {
    return "the address sanitizer's reservations do not fit an address-space limit";
  }
  if (s.process_limit) return "the leak checker needs a thread of its own at the end";
#endif
  return std::nullopt;
}

void check_run(const Scenario& s) {
  if (const auto reason = cannot_run(s)) {
    GTEST_SKIP() << s.name << ": " << *reason;
  }
  pid_t reader = -1;
  bool reader_ended = true;
  const RunResult r = run_tavik(options_of(s, reader, reader_ended));
  if (!r.not_run.empty()) {
    GTEST_SKIP() << s.name << ": " << r.not_run;
  }
  EXPECT_FALSE(r.timed_out) << "the run did not end";
  EXPECT_TRUE(reader_ended) << "the reader never saw the end of its file";
  expect_text("standard error", r.err, s.err);
  EXPECT_EQ(r.status, s.status);
  expect_text("standard output", r.out, s.out);
  expect_files(s, r);
  expect_prefix(s, r);
  if (s.also) s.also(r);
}

}  // namespace tavik_test
