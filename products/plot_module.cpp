// The map picture reached through its module: the picture's names, the module found beside
// the program, and the child process that loads and runs it.
#include "products/plot_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "products/child_process.h"
#include "products/output.h"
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

// Loads the module and draws; the report says why when it cannot be loaded.
bool draw_here(const std::vector<Domain>& domains, const Settings& settings,
               const std::string& target) {
  // The BLAS GMT links would start a thread per processor as it loads; a map needs none.
  ::setenv("OPENBLAS_NUM_THREADS", "1", 1);
  const std::string path = module_path();
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    print_failure(label_of(target),
                  std::string("the picture writer cannot be loaded: ") + ::dlerror());
    return false;
  }
  using Entry = DomainsWriter (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(module, kPlotEntry));
  if (entry == nullptr) {
    print_failure(label_of(target), path + " is no picture writer: " + ::dlerror());
    return false;
  }
  return entry()(domains, settings, target);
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
  return in_child_process([&] { return draw_here(domains, settings, target); }, label_of(target),
                          "the picture writer");
}

#endif

bool write_plot_in_child(const Grid& grid, const Settings& settings, const std::string& target) {
  return write_plot_domains_in_child({Domain{grid, ""}}, settings, target);
}

}  // namespace tavik::products
