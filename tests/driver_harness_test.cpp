// The end-to-end harness itself: what a run leaves must come back whole and unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/run_tavik.h"

using tavik_test::run_tavik;
using tavik_test::RunOptions;
using tavik_test::Stream;

namespace {

// Wraps a script as a /bin/sh run, so the harness is tested with commands whose effects are fully
// known here.
RunOptions shell(const std::string& script) {
  RunOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", script};
  return o;
}

TEST(Harness, CollectsStreamsStatusAndFiles) {
  RunOptions o = shell(
      "printf 'a\\0b' ; printf err >&2; cat NAMELIST_CONF > copy; echo \"$FOR100\" > env; exit 3");
  o.namelist = std::string("x\ny", 3);
  o.env = {{"FOR100", "p q"}};
  auto r = run_tavik(o);
  EXPECT_EQ(r.status, 3);
  // The explicit length keeps the embedded zero byte: built from the bare literal, the expected
  // string would end after "a".
  EXPECT_EQ(r.out, std::string("a\0b", 3));
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.file("copy"), std::string("x\ny", 3));
  EXPECT_EQ(r.file("env"), "p q\n");
  EXPECT_FALSE(r.timed_out);
}

TEST(Harness, EnvironmentHoldsOnlyWhatTheTestGives) {
  // The pattern drops what the shell sets itself and the sanitizers' options, so any line left
  // over is a variable that leaked in. The final exit hides grep's status 1 for no match.
  auto r = run_tavik(shell("env | grep -v -E '^(PATH|PWD|SHLVL|_|[A-Z]+SAN_OPTIONS)='; exit 0"));
  EXPECT_EQ(r.out, "");
}

TEST(Harness, ClosedAndFullStandardOutput) {
  RunOptions closed = shell("echo x; echo status $? >&2");
  closed.stdout_mode = Stream::closed;
  // The status goes to standard error because standard output is what fails. Only inequality is
  // checked, as the shell may add its own message and choose its nonzero status.
  EXPECT_NE(run_tavik(closed).err, "status 0\n");
  RunOptions full = shell("echo x; echo status $? >&2");
  full.stdout_mode = Stream::dev_full;
  EXPECT_NE(run_tavik(full).err, "status 0\n");
}

TEST(Harness, UnprivilegedRunIsRefusedWhatOnlyRootMayWrite) {
  if (!tavik_test::can_run_unprivileged()) GTEST_SKIP() << "not root: cannot switch to user 65534";
  RunOptions o = shell("id -u; echo data > f 2>/dev/null; echo x >> NAMELIST_CONF || echo refused");
  o.namelist = "n";
  o.unprivileged = true;
  // Mode 0444 does not stop root, so "refused" also shows that the user was really switched.
  o.prepare = [](const std::string& dir) { ::chmod((dir + "/NAMELIST_CONF").c_str(), 0444); };
  auto r = run_tavik(o);
  if (!r.not_run.empty()) GTEST_SKIP() << r.not_run;
  EXPECT_EQ(r.out, "65534\nrefused\n");
  EXPECT_EQ(r.file("f"), "data\n");
}

TEST(Harness, HangIsKilled) {
  RunOptions o = shell("sleep 30");
  // Far shorter than the script's 30 seconds, so the run cannot end by itself first.
  o.timeout_seconds = 1;
  auto r = run_tavik(o);
  EXPECT_TRUE(r.timed_out);
}

}  // namespace
