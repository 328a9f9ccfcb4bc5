// --threads=4 against --threads=1, end to end: for every scenario of a table (grid shapes, full
// file systems, file-size limits, full devices, a reader that leaves a FIFO early, a failing
// final flush) both runs must leave the same standard output, standard error, exit status,
// the same bytes in every file and the same write calls (sizes, results and order, per file,
// as strace sees them) — the single-threaded run is the reference, whatever it does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/run_tavik.h"
#include "support/zero_grid.h"

namespace {

using tavik_test::RunOptions;
using tavik_test::RunResult;
using tavik_test::TempDir;

constexpr const char* kStrace = "/usr/bin/strace";

// The write calls are compared when strace is there, but not in a sanitizer build, whose leak
// checker cannot run under a tracer (everything else is compared there too).
bool have_strace() {
#ifdef TAVIK_SANITIZED
  return false;
#else
  return ::access(kStrace, X_OK) == 0;
#endif
}

std::string grid(int IM, int JM) {
  return tavik_test::parmconf(IM, JM, ", dlmd = 0.04, dphd = 0.03, tlm0d = -97.0, tph0d = 40.0");
}

// The run with --threads=N, under strace writing the write calls to `trace` when strace is
// there.
void with_threads(RunOptions& o, int threads, const std::string& trace) {
  const std::string arg = "--threads=" + std::to_string(threads);
  if (have_strace()) {
    o.program = kStrace;
    o.args = {"-f", "-qq", "-y", "-s", "0", "-e", "trace=write", "-o", trace, TAVIK_EXE, arg};
  } else {
    o.args = {arg};
  }
}

// Mounts a small tmpfs of the given size on dir; false when that is not permitted.
bool mount_tmpfs(const std::string& dir, const std::string& size) {
  const std::string options = "size=" + size;
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// A reader of a FIFO that takes the first `bytes` bytes and leaves once the writer has filled
// the pipe again, so that the write that meets the reader's absence is the same in every run.
class EarlyReader {
 public:
  EarlyReader(std::string path, std::size_t bytes)
      : thread_([this, path = std::move(path), bytes] { read_from(path, bytes); }) {}
  ~EarlyReader() {
    if (thread_.joinable()) thread_.join();
  }
  const std::string& got() {
    if (thread_.joinable()) thread_.join();
    return got_;
  }

 private:
  void read_from(const std::string& path, std::size_t bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buf[4096];
    while (got_.size() < bytes && std::chrono::steady_clock::now() < deadline) {
      struct pollfd p = {fd, POLLIN, 0};
      ::poll(&p, 1, 10);
      const std::size_t want = std::min(sizeof buf, bytes - got_.size());
      const ssize_t n = ::read(fd, buf, want);
      if (n > 0) {
        got_.append(buf, static_cast<std::size_t>(n));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no writer yet
      }
    }
    // The writer refills what was read; then it waits in a write, or is about to.
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    int queued = 0;
    while (std::chrono::steady_clock::now() < deadline && ::ioctl(fd, FIONREAD, &queued) == 0 &&
           queued < capacity) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  }

  std::string got_;
  std::thread thread_;
};

// Where the records of a scenario go and what limits the run.
struct Scenario {
  const char* name;
  int IM;
  int JM;
  std::optional<std::string> tmpfs_size;  // FOR100 and FOR110 inside a tmpfs of this size
  std::optional<unsigned long long> file_size_limit;
  std::vector<std::pair<std::string, std::string>> env;  // e.g. FOR110=/dev/full
  std::optional<std::size_t> fifo_reader_bytes;  // FOR100 is a FIFO whose reader leaves early
  int status;  // the single-threaded run's status, so that a scenario never tests nothing
};

std::ostream& operator<<(std::ostream& os, const Scenario& s) {
  return os << s.name;
}

// The write calls of a run, per target: the file's name (its last path component) or the
// descriptor for pipes, then each call's size and result in order.
using Writes = std::map<std::string, std::vector<std::string>>;

Writes parse_writes(const std::string& trace) {
  Writes writes;
  static const std::regex line(
      R"(^(?:\d+ +)?write\((\d+)<([^>]*)>, .*, (\d+)\) += (-?\d+)(?: (E[A-Z]+))?)");
  std::istringstream in(trace);
  std::string text;
  while (std::getline(in, text)) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    std::string target = m[2].str();
    if (target.empty() || target[0] != '/') {
      target = "fd " + m[1].str();
    } else {
      target = target.substr(target.rfind('/') + 1);
    }
    writes[target].push_back(m[3].str() + " -> " + m[4].str() + " " + m[5].str());
  }
  return writes;
}

struct Outcome {
  RunResult run;
  std::map<std::string, std::string> record_files;  // the files FOR100 and FOR110 name
  std::string fifo_bytes;
  Writes writes;
};

Outcome run_with(const Scenario& s, int threads) {
  Outcome o;
  TempDir trace_dir;
  RunOptions options;
  options.namelist = grid(s.IM, s.JM);
  options.env = s.env;
  options.file_size_limit = s.file_size_limit;
  // The small file system is mounted inside the run directory, so that the names the
  // reports print are the same in both runs.
  if (s.tmpfs_size) {
    options.env.push_back({"FOR100", "small/fort.100"});
    options.env.push_back({"FOR110", "small/fort.110"});
  }
  std::optional<EarlyReader> reader;
  if (s.fifo_reader_bytes) options.env.push_back({"FOR100", "records.fifo"});
  options.prepare = [&](const std::string& dir) {
    if (s.tmpfs_size) {
      ASSERT_EQ(::mkdir((dir + "/small").c_str(), 0755), 0);
      ASSERT_TRUE(mount_tmpfs(dir + "/small", *s.tmpfs_size));
    }
    if (s.fifo_reader_bytes) {
      ASSERT_EQ(::mkfifo((dir + "/records.fifo").c_str(), 0644), 0);
      reader.emplace(dir + "/records.fifo", *s.fifo_reader_bytes);
    }
  };
  const std::string trace = trace_dir / "trace";
  with_threads(options, threads, trace);
  options.inspect = [&](const std::string& dir) {
    if (!s.tmpfs_size) return;
    for (const char* name : {"fort.100", "fort.110"}) {
      const std::string path = dir + "/small/" + name;
      struct stat st;
      if (::stat(path.c_str(), &st) == 0) o.record_files[name] = tavik_test::read_file(path);
    }
    ::umount2((dir + "/small").c_str(), MNT_DETACH);
  };
  o.run = tavik_test::run_tavik(options);
  if (reader) o.fifo_bytes = reader->got();
  if (have_strace()) o.writes = parse_writes(tavik_test::read_file(trace));
  return o;
}

class ThreadsSameRun : public testing::TestWithParam<Scenario> {};

TEST_P(ThreadsSameRun, FourThreadsAsOne) {
  const Scenario& s = GetParam();
  if (s.tmpfs_size) {
    TempDir probe;
    if (!mount_tmpfs(probe.path(), "64k")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    ::umount2(probe.path().c_str(), MNT_DETACH);
  }
  const Outcome one = run_with(s, 1);
  const Outcome four = run_with(s, 4);
  ASSERT_FALSE(one.run.timed_out);
  ASSERT_FALSE(four.run.timed_out);
  EXPECT_EQ(one.run.status, s.status) << one.run.err;
  EXPECT_EQ(four.run.status, one.run.status);
  EXPECT_EQ(four.run.out, one.run.out);
  EXPECT_EQ(four.run.err, one.run.err);
  ASSERT_EQ(four.run.files.size(), one.run.files.size());
  for (const auto& [name, bytes] : one.run.files) {
    ASSERT_TRUE(four.run.has_file(name)) << name;
    EXPECT_TRUE(four.run.file(name) == bytes)
        << name << ": " << four.run.file(name).size() << " bytes against " << bytes.size();
  }
  EXPECT_TRUE(four.record_files == one.record_files);
  EXPECT_EQ(four.fifo_bytes, one.fifo_bytes);
  if (s.fifo_reader_bytes) {
    EXPECT_EQ(one.fifo_bytes.size(), *s.fifo_reader_bytes);
  }
  if (have_strace()) {
    EXPECT_FALSE(one.writes.empty());
    EXPECT_EQ(four.writes, one.writes);
  }
}

constexpr unsigned long long kBlock = 4096;

const Scenario kScenarios[] = {
    // Grid shapes: one point, two columns, one row longer than a band, one column over many
    // bands, widths that divide the band of 4096 records and widths that do not.
    {"one_point", 1, 1, {}, {}, {}, {}, 0},
    {"two_columns_few_rows", 2, 7, {}, {}, {}, {}, 0},
    {"two_columns_many_rows", 2, 3001, {}, {}, {}, {}, 0},
    {"one_row", 5000, 1, {}, {}, {}, {}, 0},
    {"one_column", 1, 9000, {}, {}, {}, {}, 0},
    {"width_divides_band", 64, 130, {}, {}, {}, {}, 0},
    {"width_not_dividing", 333, 37, {}, {}, {}, {}, 0},
    {"wider_than_band", 4097, 3, {}, {}, {}, {}, 0},
    // Too many columns for the threaded tables: the single-threaded run, unchanged.
    {"columns_beyond_tables", 262145, 1, {}, {}, {}, {}, 0},
    // A full file system: during the all-points records, at the last block of the file, during
    // the ring's records, at the final flush.
    {"tmpfs_12k", 60, 50, "12k", {}, {}, {}, 127},
    {"tmpfs_100k", 60, 50, "100k", {}, {}, {}, 127},
    {"tmpfs_176k", 60, 50, "176k", {}, {}, {}, 127},
    {"tmpfs_180k", 60, 50, "180k", {}, {}, {}, 127},
    {"tmpfs_188k_final_flush", 60, 50, "188k", {}, {}, {}, 127},
    {"tmpfs_late_band", 300, 100, "1200k", {}, {}, {}, 127},
    {"tmpfs_192k", 60, 50, "192k", {}, {}, {}, 0},
    // A file-size limit (SIGXFSZ ignored): at a block boundary, inside a block, past the
    // all-points file but before its final flush, and past everything.
    {"limit_three_blocks", 60, 50, {}, 3 * kBlock, {}, {}, 127},
    {"limit_inside_block", 60, 50, {}, 10000, {}, {}, 127},
    {"limit_at_final_flush", 60, 50, {}, 43 * kBlock, {}, {}, 127},
    {"limit_past_all", 60, 50, {}, 1000000, {}, {}, 0},
    {"limit_late_band", 300, 100, {}, 1500001, {}, {}, 127},
    // A full device for each unit.
    {"full_device_unit_100", 60, 50, {}, {}, {{"FOR100", "/dev/full"}}, {}, 127},
    {"full_device_unit_110", 60, 50, {}, {}, {{"FOR110", "/dev/full"}}, {}, 127},
    {"full_device_both",
     60,
     50,
     {},
     {},
     {{"FOR100", "/dev/full"}, {"FOR110", "/dev/full"}},
     {},
     127},
    {"null_device", 60, 50, {}, {}, {{"FOR100", "/dev/null"}}, {}, 0},
    // A FIFO whose reader takes 16 kB and leaves while the writer waits on a full pipe: the
    // next write ends the run by the broken-pipe signal.
    {"fifo_reader_leaves", 300, 100, {}, {}, {}, std::size_t{16384}, 128 + SIGPIPE},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, ThreadsSameRun, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

// A terminal for unit 100: its stream is line buffered, so every record after the first is a
// single-threaded statement of its own (the workers only compute); the terminal receives the
// same bytes in the same writes.
TEST(ThreadsTerminal, LineBufferedRecordsAsWithOneThread) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  const std::string slave = ::ptsname(master);
  struct Seen {
    RunResult run;
    std::string terminal;
    Writes writes;
  };
  auto run = [&](int threads) {
    Seen seen;
    std::atomic<bool> done{false};
    std::thread reader([&] {
      char buf[4096];
      for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0 && (p.revents & POLLIN)) {
          const ssize_t n = ::read(master, buf, sizeof buf);
          if (n > 0) {
            seen.terminal.append(buf, static_cast<std::size_t>(n));
            continue;
          }
        }
        if (done) return;
      }
    });
    TempDir trace_dir;
    RunOptions o;
    o.namelist = grid(30, 20);
    o.env = {{"FOR100", slave}};
    with_threads(o, threads, trace_dir / "trace");
    seen.run = tavik_test::run_tavik(o);
    done = true;
    reader.join();
    if (have_strace()) seen.writes = parse_writes(tavik_test::read_file(trace_dir / "trace"));
    return seen;
  };
  const Seen one = run(1);
  const Seen four = run(4);
  ::close(master);
  EXPECT_EQ(one.run.status, 0) << one.run.err;
  EXPECT_EQ(four.run.status, 0) << four.run.err;
  EXPECT_EQ(four.run.out, one.run.out);
  EXPECT_EQ(four.run.err, one.run.err);
  EXPECT_TRUE(four.run.files == one.run.files);
  // 600 records, each ending in a carriage return and a newline on the terminal's side.
  EXPECT_EQ(one.terminal.size(), 600u * 60);
  EXPECT_EQ(four.terminal, one.terminal);
  EXPECT_EQ(four.writes, one.writes);
  if (have_strace()) {
    const std::string name = slave.substr(slave.rfind('/') + 1);
    ASSERT_EQ(one.writes.count(name), 1u);
    EXPECT_EQ(one.writes.at(name).size(), 600u);  // one write a record: line buffered
  }
}

// The thread count from the environment when the option is not given, and the usage errors.
TEST(ThreadsOption, EnvironmentAndErrors) {
  RunOptions base;
  base.namelist = grid(333, 37);
  const RunResult one = tavik_test::run_tavik(base);
  ASSERT_EQ(one.status, 0) << one.err;

  // The variable takes a count by the option's rule: digits, leading zeros allowed.
  for (const char* count : {"3", "0000000004"}) {
    RunOptions from_env = base;
    from_env.env = {{"TAVIK_THREADS", count}};
    const RunResult env = tavik_test::run_tavik(from_env);
    EXPECT_EQ(env.status, 0) << count;
    EXPECT_TRUE(env.files == one.files) << count;
  }

  struct Bad {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    const char* message;
  };
  const Bad bad[] = {
      {{"--threads=0"}, {}, "tavik: invalid argument '0' for '--threads'\n"},
      {{"--threads=x"}, {}, "tavik: invalid argument 'x' for '--threads'\n"},
      {{}, {{"TAVIK_THREADS", "0"}}, "tavik: invalid value '0' of TAVIK_THREADS\n"},
      {{}, {{"TAVIK_THREADS", ""}}, "tavik: invalid value '' of TAVIK_THREADS\n"},
      {{"--threads=2147483648"}, {}, "tavik: invalid argument '2147483648' for '--threads'\n"},
      {{},
       {{"TAVIK_THREADS", "2147483648"}},
       "tavik: invalid value '2147483648' of TAVIK_THREADS\n"},
      {{}, {{"TAVIK_THREADS", "-2"}}, "tavik: invalid value '-2' of TAVIK_THREADS\n"},
      {{}, {{"TAVIK_THREADS", " 2"}}, "tavik: invalid value ' 2' of TAVIK_THREADS\n"},
  };
  for (const Bad& b : bad) {
    RunOptions o = base;
    o.args = b.args;
    o.env = b.env;
    const RunResult r = tavik_test::run_tavik(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string(b.message) + "Try 'tavik --help' for more information.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.has_file("fort.100"));
  }
  // The option wins over the environment.
  RunOptions both = base;
  both.args = {"--threads=2"};
  both.env = {{"TAVIK_THREADS", "0"}};
  EXPECT_EQ(tavik_test::run_tavik(both).status, 0);
}

// Short of memory: under address-space limits from where the single-threaded run fails to
// where both complete, the threaded run's buffers and threads either come or the run falls
// back to one thread; it never fails where one thread succeeds, and every outcome (status,
// standard output and error, files) is the single-threaded one.
TEST(ThreadsShortOfMemory, EveryLimitEndsAsWithOneThread) {
#ifdef TAVIK_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit swept here";
#endif
  constexpr unsigned long long kKiB = 1024;
  int completed = 0;
  int failed = 0;
  for (unsigned long long limit = 5600 * kKiB; limit <= 9600 * kKiB; limit += 64 * kKiB) {
    RunResult runs[2];
    for (int t = 0; t < 2; ++t) {
      RunOptions o;
      o.namelist = grid(91, 181);
      o.address_space_limit = limit;
      o.args = {t == 0 ? "--threads=1" : "--threads=4"};
      runs[t] = tavik_test::run_tavik(o);
    }
    const RunResult& one = runs[0];
    const RunResult& four = runs[1];
    ASSERT_FALSE(one.timed_out || four.timed_out) << "limit " << limit;
    EXPECT_EQ(four.status, one.status) << "limit " << limit << ":\n" << four.err;
    EXPECT_EQ(four.out, one.out) << "limit " << limit;
    EXPECT_EQ(four.err, one.err) << "limit " << limit;
    EXPECT_TRUE(four.files == one.files) << "limit " << limit;
    (one.status == 0 ? completed : failed) += 1;
  }
  // The sweep crossed from runs that fail to runs that complete.
  EXPECT_GT(failed, 0);
  EXPECT_GT(completed, 0);
}

}  // namespace
