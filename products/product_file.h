// The one way a product reaches its file: a regular target (or a name not yet taken) is written
// as a new temporary file beside it and renamed over it only once complete, so that a failure
// or a signal never leaves a partial file under the name and never costs an existing one; a
// stream (standard output "-", a FIFO, a character device) is written directly.
#pragma once

#include <sys/types.h>

#include <string>

namespace tavik::products {

// What becomes of a file already at the target: replaced, or kept, the product then refused
// (the product is put only where no file is: linked to the name at the end, which fails where
// any file stands, so that no other writer's file between the test and the end is lost). A
// FIFO or a character device is written as it is either way.
enum class Existing { replace, keep };

class ProductFile {
 public:
  // Opens target for writing: a temporary file in the directory of the file the name reaches
  // (through symbolic links), created with O_EXCL under an unpredictable name, or the stream
  // itself. An existing regular target must be writable by this process; with Existing::keep
  // no file may stand at the name (a FIFO or a character device may). On failure ok() is false
  // and fail() reports why.
  explicit ProductFile(const std::string& target, Existing existing = Existing::replace);
  // Removes the temporary unless it was renamed over the target.
  ~ProductFile();
  ProductFile(const ProductFile&) = delete;
  ProductFile& operator=(const ProductFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  // What the product writes to: the open descriptor, and the name that reaches the same file
  // (the temporary's, or the stream's) for libraries that open files by name themselves.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // The target in reports: its name, or "standard output" for "-".
  const std::string& label() const { return label_; }

  // Once everything is written (and a library writing by name has closed the file): closes it
  // and renames the temporary over the target, with the target's permissions and owner when
  // it existed and the umask's permissions otherwise (with Existing::keep: links it to the name,
  // which must still be free). A failure is reported as fail() reports it; true on success.
  bool commit();
  // Removes the temporary, if any, and reports "PROGRAM: TARGET: WHY" (why: the reason the
  // open failed, when empty); always false.
  bool fail(const std::string& why = "");

 private:
  void open_stream(const std::string& name);
  void open_temporary(const std::string& target);
  bool refuse_existing(const std::string& target);
  void discard();

  std::string label_;
  std::string destination_;  // the file renamed over; empty for a stream
  std::string path_;
  int fd_ = -1;
  bool owned_ = false;    // the descriptor is closed at the end (not standard output's)
  bool existed_ = false;  // the target was a file already
  bool keep_ = false;     // an existing file is kept: the product only where none stands
  mode_t mode_ = 0;       // the permissions the product gets
  uid_t uid_ = 0;         // the former file's owner and group
  gid_t gid_ = 0;
  std::string why_;  // why the open failed
};

// The name a path reaches through its symbolic links (the last one may dangle): the file a
// product put there replaces, so that a link keeps pointing at the product.
std::string reached_name(const std::string& target);

}  // namespace tavik::products
