// The map picture reached through its module: the picture's names, the module found beside
// the program, GMT's working directory, and the child process that loads and runs it.
#include "products/plot_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "products/child_process.h"
#include "products/output.h"
#include "products/temporary_files.h"
#include "textio/ascii.h"

namespace tavik::products {

namespace {

// Whether s ends in tail, in either case.
bool ends_with(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && textio::ascii::equal_ignoring_case(s.data() + s.size() - n, n, tail);
}

std::string label_of(const std::string& target) {
  return target == "-" ? "standard output" : target;
}

#ifdef TAVIK_PLOT_MODULE
// The module's path: TAVIK_PLOT_MODULE, relative to the directory of the running program.
std::string module_path() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return TAVIK_PLOT_MODULE;
  std::string path(exe, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + TAVIK_PLOT_MODULE;
}

// A private directory for GMT's session and the picture, under TMPDIR when its name is plain
// (GMT hands its files' names on to Ghostscript), else under /tmp; "" when none can be made.
std::string make_work_directory() {
  std::string base = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t != nullptr && t[0] == '/') {
    const std::string s = t;
    if (s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-") ==
        std::string::npos)
      base = s;
  }
  std::string name = base + "/" + program_name() + "-plot.XXXXXX";
  return create_temporary_directory(name) ? name : "";
}

// Loads the module and draws in dir; the report says why when it cannot be loaded.
bool draw_here(const std::vector<Domain>& domains, const Settings& settings,
               const std::string& target, const std::string& dir) {
  // The BLAS GMT links would start a thread per processor as it loads; a map needs none.
  ::setenv("OPENBLAS_NUM_THREADS", "1", 1);
  const std::string path = module_path();
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    print_failure(label_of(target),
                  std::string("the picture writer cannot be loaded: ") + ::dlerror());
    return false;
  }
  using Entry = PlotWriter (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(module, kPlotEntry));
  if (entry == nullptr) {
    print_failure(label_of(target), path + " is no picture writer: " + ::dlerror());
    return false;
  }
  return entry()(domains, settings, target, dir);
}
#endif

}  // namespace

bool plot_name_ok(const std::string& target) {
  return target == "-" || ends_with(target, ".png") || ends_with(target, ".pdf");
}

bool plot_is_pdf(const std::string& target) {
  return ends_with(target, ".pdf");
}

#ifndef TAVIK_PLOT_MODULE

bool plot_available() {
  return false;
}

bool write_plot_domains_in_child(const std::vector<Domain>&, const Settings&,
                                 const std::string& target) {
  print_failure(label_of(target), "pictures are not available: built without GMT");
  return false;
}

#else

bool plot_available() {
  return true;
}

bool write_plot_domains_in_child(const std::vector<Domain>& domains, const Settings& settings,
                                 const std::string& target) {
  const std::string dir = make_work_directory();
  if (dir.empty()) {
    print_failure(label_of(target),
                  std::string("no temporary directory for GMT: ") + std::strerror(errno));
    return false;
  }
  const bool ok = in_child_process([&] { return draw_here(domains, settings, target, dir); },
                                   label_of(target), "the picture writer");
  remove_temporary(dir);
  return ok;
}

#endif

bool write_plot_in_child(const Grid& grid, const Settings& settings, const std::string& target) {
  return write_plot_domains_in_child({Domain{grid, ""}}, settings, target);
}

}  // namespace tavik::products
