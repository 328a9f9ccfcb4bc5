// Running tavik-grid and the tools that read its products (ncdump, cdo, cs2cs, gdalsrsinfo,
// ogrinfo) in a directory of the test's own.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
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

// A fresh directory holding NAMELIST_CONF: the given text, or the namelist of a grid's
// parameters.
class GridDir : public TempDir {
 public:
  explicit GridDir(const std::string& namelist) { write_file(*this / "NAMELIST_CONF", namelist); }
  explicit GridDir(const tavik::geometry::GridParameters& p) : GridDir(namelist_text(p)) {}
};

// A directory with NAMELIST_CONF for p and the products tavik-grid made there with args.
struct Made {
  GridDir dir;
  Shell run;
  Made(const tavik::geometry::GridParameters& p, const std::string& args)
      : dir(p), run(tavik_grid(dir.path(), args)) {}
  std::string path(const std::string& name) const { return dir / name; }
};

// The lines of a cdo verifygrid report beyond those that say how many cells there are and where
// they lie: each is a complaint about a cell (duplicate or collapsed corners, clockwise or
// non-convex cells, centres outside their cells).
inline std::vector<std::string> verifygrid_complaints(const std::string& report) {
  std::vector<std::string> complaints;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const bool known = line.find("Grid consists of") != std::string::npos ||
                       line.find("cells have 4 vertices") != std::string::npos ||
                       line.find("lon :") != std::string::npos ||
                       line.find("lat :") != std::string::npos ||
                       line.find("Processed") != std::string::npos || line.empty();
    if (!known) complaints.push_back(line);
  }
  return complaints;
}

// A CSV product read back: its header line, and per line the indices i and j and the numbers
// after them.
struct Csv {
  std::string header;
  struct Row {
    int i, j;
    std::vector<double> values;
  };
  std::vector<Row> rows;
};
inline Csv read_csv(const std::string& text) {
  Csv csv;
  std::istringstream lines(text);
  std::getline(lines, csv.header);
  for (std::string line; std::getline(lines, line);) {
    Csv::Row row{};
    char* p = line.data();
    row.i = static_cast<int>(std::strtol(p, &p, 10));
    row.j = static_cast<int>(std::strtol(p + 1, &p, 10));
    while (*p == ',') row.values.push_back(std::strtod(p + 1, &p));
    csv.rows.push_back(row);
  }
  return csv;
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

// Runs the built tavik-grid with args in a fresh directory holding namelist as NAMELIST_CONF.
inline RunResult run_grid(std::vector<std::string> args, std::optional<std::string> namelist) {
  return run_tavik(grid_options(std::move(args), std::move(namelist)));
}

}  // namespace tavik_test
