// A stream read to its end into memory, in large pieces, its size taken from the file when it
// has one.
#include "products/whole_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tavik::products {

std::string read_whole(std::FILE* f, std::string& text) {
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode))
    text.reserve(text.size() + static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return std::ferror(f) ? std::strerror(errno) : "";
}

}  // namespace tavik::products
