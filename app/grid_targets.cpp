// The clash of two files of a tavik-grid request: what file each of them is, compared by device
// and inode when it exists and by the name it reaches when it does not.
#include "app/grid_targets.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "products/product_file.h"

namespace tavik::app {

namespace {

// One file of the request and what it is.
struct RequestFile {
  std::string option;  // how the command line named it
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;    // a file not yet there: the name it would have, with its directory resolved
  bool input = false;  // a configuration file, which may be read more than once
};

// The name a path would have once made: the real path of the directory it lies in (when that
// exists) and its own last part.
std::string absolute_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  char real[PATH_MAX];
  if (::realpath(dir.c_str(), real) == nullptr) return path;
  return std::string(real) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The file a name reaches; false for a FIFO, a device or anything else that is no regular file,
// which may be shared.
bool identify(const std::string& path, RequestFile& file) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    file.exists = true;
    file.dev = st.st_dev;
    file.ino = st.st_ino;
    return S_ISREG(st.st_mode);
  }
  file.name = absolute_name(products::reached_name(path));
  return true;
}

bool same(const RequestFile& a, const RequestFile& b) {
  if (a.exists != b.exists) return false;
  return a.exists ? a.dev == b.dev && a.ino == b.ino : a.name == b.name;
}

std::vector<RequestFile> request_files(const GridRequest& request) {
  std::vector<RequestFile> files;
  for (const std::string& namelist : request.namelists) {
    RequestFile input;
    input.option = "the configuration file " + namelist;
    input.input = true;
    if (identify(namelist, input)) files.push_back(input);
  }
  const std::string& stations = request.settings.stations;
  if (request.wanted[locate_product] && !stations.empty() && stations != "-") {
    RequestFile input;
    input.option = "--locate=" + stations;
    input.input = true;
    if (identify(stations, input)) files.push_back(input);
  }
  const char* to_stdout = nullptr;
  for (std::size_t k = 0; k < product_count; ++k) {
    if (!request.wanted[k]) continue;
    const std::string& target = request.targets[k];
    // The located stations go to --locate-output; --locate names what is read.
    const std::string option = k == locate_product ? std::string("--locate-output")
                                                   : std::string("--") + grid_product(k).option;
    if (target == "-") {
      if (to_stdout == nullptr) to_stdout = grid_product(k).option;
      continue;
    }
    RequestFile product;
    product.option = option + "=" + target;
    if (identify(target, product)) files.push_back(product);
  }
  struct stat st;
  if (to_stdout != nullptr && ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    files.push_back({std::string("--") + to_stdout + " (standard output)", true, st.st_dev,
                     st.st_ino, "", false});
  }
  return files;
}

}  // namespace

void refuse_shared_files(const GridRequest& request) {
  const std::vector<RequestFile> files = request_files(request);
  for (std::size_t a = 0; a < files.size(); ++a) {
    for (std::size_t b = a + 1; b < files.size(); ++b) {
      if (!(files[a].input && files[b].input) && same(files[a], files[b])) {
        usage_error(grid_program(),
                    files[a].option + " and " + files[b].option + " are the same file");
      }
    }
  }
}

}  // namespace tavik::app
