// --threads=4 against --threads=1, end to end, where the table of the record roads
// (e2e_record_roads_test) does not reach: a terminal for unit 100 (its line-buffered stream),
// the thread count from the environment and its usage errors, and address-space limits under
// which the threaded run's buffers, the record area and the threads may or may not come.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/run_tavik.h"
#include "support/write_calls.h"
#include "support/zero_grid.h"

namespace {

using tavik_test::have_strace;
using tavik_test::parse_writes;
using tavik_test::RunOptions;
using tavik_test::RunResult;
using tavik_test::stepped_grid;
using tavik_test::TempDir;
using tavik_test::Writes;

// The run with --threads=N, under strace writing the write calls to `trace` when strace is
// there.
void with_threads(RunOptions& o, int threads, const std::string& trace) {
  const std::string arg = "--threads=" + std::to_string(threads);
  if (have_strace()) {
    o.program = tavik_test::kStrace;
    o.args = tavik_test::strace_args(trace, TAVIK_EXE, {arg});
  } else {
    o.args = {arg};
  }
}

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
    o.namelist = stepped_grid(30, 20);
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
  base.namelist = stepped_grid(333, 37);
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
// where both complete, the threaded run's buffers and threads and the record area either come
// or the run falls back to one thread and to the stream's road; it never fails where one
// thread succeeds, and every outcome (status, standard output and error, files) is the
// single-threaded one.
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
      o.namelist = stepped_grid(91, 181);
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
