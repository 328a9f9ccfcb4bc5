// Exhaustive check of the conversion core: every one of the 2^32 single-precision bit patterns
// under general editing (w 15, d 7, e 2), F7.2 and F20.18, each field compared with the
// reference that rounds the C library's complete decimal expansion half away from zero.
//
// The work is spread over processes, one per core: each takes slices of the magnitudes, checks
// both signs of each, and sends its counts and first differences back through a pipe.
//
//   numtext_verify [--jobs N] [--first MAGNITUDE] [--count MAGNITUDES]
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/numtext_fields.h"
#include "tools/numtext_reference.h"

namespace {

namespace ref = numtext_reference;

constexpr int kFormats = 3;
const char* const kFormatNames[kFormats] = {"general w 15, d 7, e 2", "F7.2", "F20.18"};
constexpr int kMaxReported = 8;  // differences each process describes

struct Counts {
  uint64_t checked[kFormats] = {};
  uint64_t differed[kFormats] = {};
};

std::string field(int format, float x) {
  switch (format) {
    case 0:
      return numtext_fields::fmt_g(x, 15, 7, 2);
    case 1:
      return numtext_fields::fmt_f(x, 7, 2);
    default:
      return numtext_fields::fmt_f(x, 20, 18);
  }
}

std::string reference(int format, float x, const ref::Expansion* e) {
  if (e == nullptr) {
    return ref::non_finite(x, format == 0 ? 15 : format == 1 ? 7 : 20);
  }
  switch (format) {
    case 0:
      return ref::fmt_g(*e, 15, 7, 2);
    case 1:
      return ref::fmt_f(*e, 7, 2);
    default:
      return ref::fmt_f(*e, 20, 18);
  }
}

// Checks the magnitudes [first, first + count) with both signs; writes differences to out.
void check_range(uint64_t first, uint64_t count, Counts& counts, std::FILE* out, int& reported) {
  for (uint64_t m = first; m < first + count; ++m) {
    for (const uint32_t sign : {0u, 0x80000000u}) {
      const uint32_t bits = static_cast<uint32_t>(m) | sign;
      const float x = std::bit_cast<float>(bits);
      ref::Expansion e;
      const bool finite = std::isfinite(x);
      if (finite) {
        if (sign == 0) {
          e = ref::expand(x);
        } else {
          e = ref::expand(-x);  // same digits
          e.negative = true;
        }
      }
      for (int f = 0; f < kFormats; ++f) {
        ++counts.checked[f];
        const std::string got = field(f, x);
        const std::string want = reference(f, x, finite ? &e : nullptr);
        if (got != want) {
          ++counts.differed[f];
          if (reported < kMaxReported) {
            ++reported;
            std::fprintf(out, "differs: %s of 0x%08" PRIx32 " (%.9g): [%s] expected [%s]\n",
                         kFormatNames[f], bits, static_cast<double>(x), got.c_str(), want.c_str());
          }
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int jobs = static_cast<int>(std::thread::hardware_concurrency());
  uint64_t first = 0;
  uint64_t count = uint64_t{1} << 31;  // every magnitude; each is checked with both signs
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--jobs") == 0) jobs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--first") == 0) first = std::strtoull(argv[i + 1], nullptr, 0);
    if (std::strcmp(argv[i], "--count") == 0) count = std::strtoull(argv[i + 1], nullptr, 0);
  }
  if (jobs < 1) jobs = 1;
  if (first + count > (uint64_t{1} << 31)) count = (uint64_t{1} << 31) - first;

  // Process k takes the slices k, k + jobs, k + 2 jobs, ... so that every process meets
  // every range of exponents.
  constexpr uint64_t kSlice = uint64_t{1} << 16;
  std::vector<pid_t> children;
  std::vector<std::FILE*> results;
  for (int k = 0; k < jobs; ++k) {
    int fds[2];
    if (pipe(fds) != 0) return 2;
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      close(fds[0]);
      std::FILE* out = fdopen(fds[1], "w");
      Counts counts;
      int reported = 0;
      for (uint64_t s = first + k * kSlice; s < first + count; s += jobs * kSlice) {
        check_range(s, std::min(kSlice, first + count - s), counts, out, reported);
      }
      for (int f = 0; f < kFormats; ++f) {
        std::fprintf(out, "counts %d %" PRIu64 " %" PRIu64 "\n", f, counts.checked[f],
                     counts.differed[f]);
      }
      std::fclose(out);
      _exit(0);
    }
    close(fds[1]);
    children.push_back(pid);
    results.push_back(fdopen(fds[0], "r"));
  }

  Counts total;
  char line[512];
  for (std::FILE* in : results) {
    while (std::fgets(line, sizeof line, in) != nullptr) {
      int f = 0;
      uint64_t checked = 0;
      uint64_t differed = 0;
      if (std::sscanf(line, "counts %d %" SCNu64 " %" SCNu64, &f, &checked, &differed) == 3) {
        total.checked[f] += checked;
        total.differed[f] += differed;
      } else {
        std::fputs(line, stdout);
      }
    }
    std::fclose(in);
  }
  bool failed = false;
  for (const pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
  }
  std::printf("magnitudes %" PRIu64 " to %" PRIu64 ", both signs, %d processes\n", first,
              first + count - 1, jobs);
  for (int f = 0; f < kFormats; ++f) {
    std::printf("%-24s checked %" PRIu64 ", differed %" PRIu64 "\n", kFormatNames[f],
                total.checked[f], total.differed[f]);
    if (total.differed[f] != 0) failed = true;
  }
  if (failed) return 1;
  return 0;
}
