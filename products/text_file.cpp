// A text product's file: its text written in large pieces straight to the descriptor, the
// first failure remembered and reported at the close.
#include "products/text_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavik::products {

namespace {
constexpr std::size_t kFlushAt = 1 << 20;
}

TextFile::TextFile(const std::string& target, Existing existing) : file_(target, existing) {}

void TextFile::write(std::string& text, bool force) {
  if (!force && text.size() < kFlushAt) return;
  const char* bytes = text.data();
  std::size_t left = text.size();
  while (ok() && left > 0) {
    const ssize_t n = ::write(file_.fd(), bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  text.clear();
}

bool TextFile::close() {
  if (closed_) return result_;
  closed_ = true;
  if (!file_.ok()) return result_ = file_.fail();
  if (error_ != 0) return result_ = file_.fail(std::strerror(error_));
  return result_ = file_.commit();
}

}  // namespace tavik::products
