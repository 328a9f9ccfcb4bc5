// Running tavik-grid and the tools that read its products (ncdump, cdo, cs2cs, gdalsrsinfo,
// ogrinfo) in a directory of the test's own.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grid_cases.h"
#include "support/run_tavik.h"

namespace tavik_test {

struct Shell {
  std::string out;  // standard output and standard error together
  int status = -1;
};

// Runs a command with /bin/sh in dir.
inline Shell shell(const std::string& dir, const std::string& command) {
  Shell r;
  const std::string full = "cd '" + dir + "' && " + command + " 2>&1";
  std::FILE* p = ::popen(full.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// Whether a program is on PATH.
inline bool have_tool(const std::string& name) {
  return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

#define TAVIK_NEED_TOOL(name)                                                  \
  do {                                                                         \
    if (!::tavik_test::have_tool(name))                                        \
      GTEST_SKIP() << name << " not installed (scripts/install-deps.sh test)"; \
  } while (0)

// Runs the built tavik-grid with args in dir (its working directory); returns the status and
// what it wrote on standard error (standard output goes to dir/stdout).
inline Shell tavik_grid(const std::string& dir, const std::string& args) {
  return shell(dir, std::string("'") + TAVIK_GRID_EXE + "' " + args);
}

// The options of a run of the built tavik-grid with args, in a fresh directory holding
// namelist as NAMELIST_CONF (no file when absent); set further options on the result.
inline RunOptions grid_options(std::vector<std::string> args, std::optional<std::string> namelist) {
  RunOptions o;
  o.program = TAVIK_GRID_EXE;
  o.args = std::move(args);
  o.namelist = std::move(namelist);
  return o;
}

// A fresh directory with NAMELIST_CONF for p and what tavik-grid made there with args (a shell
// command line's words, redirections too).
struct Made {
  TempDir dir;
  Shell run;
  Made(const tavik::geometry::GridParameters& p, const std::string& args) {
    write_file(dir / "NAMELIST_CONF", namelist_text(p));
    run = tavik_grid(dir.path(), args);
  }
};

// Runs the built tavik-grid with args in a fresh directory holding namelist as NAMELIST_CONF.
inline RunResult run_grid(std::vector<std::string> args, std::optional<std::string> namelist) {
  return run_tavik(grid_options(std::move(args), std::move(namelist)));
}

}  // namespace tavik_test
