// The writing half of a floor: BYTES bytes of record-like text written to FILE in writes of
// SIZE bytes, the file created or cut to nothing in place first (as tavik cuts fort.100), then
// closed. Nothing is computed: the least any program that writes these bytes through the file
// system in writes of that size can take.
// Usage: tavik_write_floor FILE BYTES SIZE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE BYTES SIZE\n", argv[0]);
    return 2;
  }
  const long long bytes = std::atoll(argv[2]);
  const long long size = std::atoll(argv[3]);
  if (bytes < 0 || size < 1) {
    std::fprintf(stderr, "%s: BYTES >= 0 and SIZE >= 1\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 || ftruncate(fd, 0) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  // A record's worth of text repeated: 58 characters and a newline.
  std::vector<char> text(static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = i % 59 == 58 ? '\n' : ' ';
  for (long long at = 0; at < bytes;) {
    const long long n = bytes - at < size ? bytes - at : size;
    if (write(fd, text.data(), static_cast<std::size_t>(n)) != n) {
      std::perror(argv[1]);
      return 1;
    }
    at += n;
  }
  if (close(fd) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
