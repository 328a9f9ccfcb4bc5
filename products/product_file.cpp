// A product's file: which targets are streams, the temporary beside a regular target, and the
// rename that puts the complete product under the target's name.
#include "products/product_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "products/output.h"
#include "products/temporary_files.h"

namespace tavik::products {

namespace {

// The permissions a new file gets: 0666 less the umask.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string reason(int error) {
  return std::strerror(error != 0 ? error : EIO);
}

}  // namespace

std::string reached_name(const std::string& target) {
  std::string name = target;
  std::vector<char> link(PATH_MAX);
  for (int depth = 0; depth < 40; ++depth) {  // the kernel's own limit
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    const ssize_t n = ::readlink(name.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return name;
    const std::string to(link.data(), static_cast<std::size_t>(n));
    const std::size_t slash = name.rfind('/');
    name = to[0] == '/' || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
  }
  return name;
}

ProductFile::ProductFile(const std::string& target, Existing existing)
    : label_(target == "-" ? "standard output" : target), keep_(existing == Existing::keep) {
  if (target == "-") {
    fd_ = STDOUT_FILENO;
    path_ = "/dev/stdout";
    return;
  }
  if (keep_ && refuse_existing(target)) return;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    open_stream(target);
  } else {
    open_temporary(target);
  }
}

ProductFile::~ProductFile() {
  discard();
}

// With Existing::keep, a name at which anything stands (a file, a directory, a symbolic link
// even to nothing) is refused, but a stream, a FIFO or a character device (also through a
// link), which is written as it is and replaces nothing.
bool ProductFile::refuse_existing(const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
    return false;
  if (::lstat(target.c_str(), &st) != 0) return false;
  why_ = "the file exists and is kept (--force replaces it)";
  return true;
}

// A FIFO or a device: opened for writing as it is, like a shell's redirection (an open of a
// FIFO waits for its reader). A name that meanwhile became a regular file gets a temporary.
void ProductFile::open_stream(const std::string& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    why_ = reason(errno);
    return;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ::close(fd);
    open_temporary(name);
    return;
  }
  fd_ = fd;
  owned_ = true;
  path_ = name;
}

void ProductFile::open_temporary(const std::string& target) {
  destination_ = keep_ ? target : reached_name(target);
  struct stat st;
  existed_ = ::stat(destination_.c_str(), &st) == 0;
  if (existed_) {
    // A file this process may not write keeps its bytes, as an open in place would fail.
    if (::faccessat(AT_FDCWD, destination_.c_str(), W_OK, AT_EACCESS) != 0) {
      why_ = reason(errno);
      return;
    }
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
  } else {
    mode_ = new_file_mode();
  }
  const std::size_t slash = destination_.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : destination_.substr(0, slash + 1);
  // A hidden name of at most 255 bytes: a dot, the target's name (cut), 6 random characters.
  path_ = dir + "." + destination_.substr(dir.size(), 200) + ".XXXXXX";
  const int fd = create_temporary(path_);
  if (fd < 0) {
    const std::string shown = dir.empty() ? "." : dir.size() == 1 ? dir : dir.substr(0, slash);
    why_ = "cannot create a file in " + shown + ": " + reason(errno);
    path_.clear();
    return;
  }
  fd_ = fd;
  owned_ = true;
}

bool ProductFile::commit() {
  if (fd_ < 0) return fail();
  const int fd = fd_;
  fd_ = -1;
  if (destination_.empty()) {
    if (owned_ && ::close(fd) != 0) return fail(reason(errno));
    return true;
  }
  // The former owner first (a change of owner clears the set-user-ID and set-group-ID bits);
  // only the privileged may give a file away, and otherwise the product is the writer's.
  if (existed_ && ::fchown(fd, uid_, gid_) != 0) errno = 0;
  const bool moded = ::fchmod(fd, mode_) == 0;
  const int mode_error = errno;
  if (::close(fd) != 0) return fail(reason(errno));
  if (!moded) return fail(reason(mode_error));
  if (keep_ ? !link_temporary(path_, destination_) : !rename_temporary(path_, destination_)) {
    return fail(errno == EEXIST ? "the file exists and is kept (--force replaces it)"
                                : reason(errno));
  }
  path_.clear();
  destination_.clear();
  return true;
}

bool ProductFile::fail(const std::string& why) {
  discard();
  print_failure(label_, why.empty() ? why_ : why);
  return false;
}

void ProductFile::discard() {
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
  if (!destination_.empty() && !path_.empty()) remove_temporary(path_);
  path_.clear();
}

}  // namespace tavik::products
