// A text product's file: buffered writes through the C library, the first failure remembered
// and reported at the close.
#include "products/text_file.h"

#include <cerrno>
#include <cstring>

#include "products/output.h"

namespace tavik::products {

namespace {
constexpr std::size_t kFlushAt = 1 << 20;
}

TextFile::TextFile(const std::string& target, Existing existing) : target_(target) {
  if (target_ == "-") {
    f_ = stdout;
    return;
  }
  // "x": the C library's exclusive creation (O_EXCL), failing with EEXIST.
  f_ = std::fopen(target_.c_str(), existing == Existing::keep ? "wx" : "w");
  if (f_ == nullptr) {
    ok_ = false;
    error_ = errno;
  }
}

TextFile::~TextFile() {
  if (!closed_) close();
}

void TextFile::write(std::string& text, bool force) {
  if (!force && text.size() < kFlushAt) return;
  if (ok_ && std::fwrite(text.data(), 1, text.size(), f_) != text.size()) {
    ok_ = false;
    error_ = errno;
  }
  text.clear();
}

bool TextFile::close() {
  if (closed_) return ok_;
  closed_ = true;
  if (f_ == nullptr) {
    print_failure(target_, error_ == EEXIST ? "the file exists and is kept (--force replaces it)"
                                            : std::strerror(error_));
    return false;
  }
  if (std::fflush(f_) != 0 && ok_) {
    ok_ = false;
    error_ = errno;
  }
  if (f_ != stdout && std::fclose(f_) != 0 && ok_) {
    ok_ = false;
    error_ = errno;
  }
  if (ok_) return true;
  const std::string why = error_ != 0 ? std::strerror(error_) : "write error";
  if (f_ == stdout) {
    print_failure("standard output", why);
  } else {
    fail_and_remove(target_, why);
  }
  return false;
}

}  // namespace tavik::products
