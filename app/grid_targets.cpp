// The clash of two files of a tavik-grid request (or of --design): what file each of them is,
// compared by device and inode when it exists and by the name it reaches when it does not.
#include "app/grid_targets.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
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

// The file at path, named option in a report, if it is one that may not be shared.
void add_file(std::vector<RequestFile>& files, const std::string& path, std::string option,
              bool input) {
  RequestFile file;
  file.option = std::move(option);
  file.input = input;
  if (identify(path, file)) files.push_back(file);
}

// The regular file a standard stream is, if it is one: standard input read as an input,
// standard output written by a product.
void add_stream(std::vector<RequestFile>& files, int fd, std::string option, bool input) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    files.push_back({std::move(option), true, st.st_dev, st.st_ino, "", input});
}

// --design reads no configuration file: its files are the area's (a box is none) and the
// namelist's target.
std::vector<RequestFile> design_files(const DesignRequest& d) {
  std::vector<RequestFile> files;
  if (!d.box) add_file(files, d.cover, "--cover=" + d.cover, true);
  if (d.output == "-") {
    add_stream(files, STDOUT_FILENO, "--design (standard output)", false);
  } else {
    add_file(files, d.output, "--design-output=" + d.output, false);
  }
  return files;
}

std::vector<RequestFile> request_files(const GridRequest& request) {
  if (request.design.wanted) return design_files(request.design);
  std::vector<RequestFile> files;
  for (const std::string& namelist : request.namelists)
    add_file(files, namelist, "the configuration file " + namelist, true);
  const std::string& stations = request.settings.stations;
  if (request.wanted[locate_product] && stations == "-") {
    add_stream(files, STDIN_FILENO, "--locate=- (standard input)", true);
  } else if (request.wanted[locate_product] && !stations.empty()) {
    add_file(files, stations, "--locate=" + stations, true);
  }
  const char* to_stdout = nullptr;
  for (std::size_t k = 0; k < product_count; ++k) {
    if (!request.wanted[k]) continue;
    const std::string& target = request.targets[k];
    if (target == "-") {
      if (to_stdout == nullptr) to_stdout = grid_product(k).option;
      continue;
    }
    // The located stations go to --locate-output; --locate names what is read.
    const std::string option = k == locate_product ? std::string("--locate-output")
                                                   : std::string("--") + grid_product(k).option;
    add_file(files, target, option + "=" + target, false);
  }
  if (to_stdout != nullptr)
    add_stream(files, STDOUT_FILENO, std::string("--") + to_stdout + " (standard output)", false);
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
