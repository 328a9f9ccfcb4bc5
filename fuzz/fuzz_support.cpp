// One fuzz input's statements run in process, with the text layer's fatal end handed back to
// the check and the reports kept off the fuzzer's output.
#include "fuzz/fuzz_support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "textio/report.h"
#include "textio/testing.h"
#include "textio/units.h"

namespace tavik_fuzz {

namespace detail {

namespace {

[[noreturn]] void hand_back(int) {
  throw RunEnded{};
}

// The failure report is written through the C stream stderr. During a statement that stream
// is swapped for one on the null device; descriptor 2 itself stays as it is, so that what the
// sanitizers and libFuzzer write there (a finding) is never lost.
struct QuietStderr {
  std::FILE* null_stream = nullptr;
  std::FILE* saved = nullptr;
  QuietStderr() {
#ifdef __GLIBC__
    if (std::getenv("TAVIK_FUZZ_VERBOSE") != nullptr) return;
    null_stream = std::fopen("/dev/null", "we");
    if (null_stream != nullptr) std::setvbuf(null_stream, nullptr, _IONBF, 0);
#endif
  }
};

QuietStderr& quiet() {
  static QuietStderr q;
  return q;
}

}  // namespace

StatementScope::StatementScope() {
  tavik::textio::set_failure_terminator(hand_back);
  QuietStderr& q = quiet();
  if (q.null_stream != nullptr) {
    q.saved = stderr;
    stderr = q.null_stream;  // in the GNU C library stderr is an assignable object
  }
}

StatementScope::~StatementScope() {
  QuietStderr& q = quiet();
  if (q.saved != nullptr) {
    stderr = q.saved;
    q.saved = nullptr;
  }
  tavik::textio::set_failure_terminator(nullptr);
}

std::string read_whole_file(const char* name, bool* exists) {
  std::string content;
  std::FILE* f = std::fopen(name, "rb");
  *exists = f != nullptr;
  if (f == nullptr) return content;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
  std::fclose(f);
  return content;
}

}  // namespace detail

namespace {

std::string private_directory;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

void remove_private_directory() {
  if (chdir("/") == 0) nftw(private_directory.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

void enter_private_directory() {
  if (!private_directory.empty()) return;
  // Every input rewrites a file: a memory file system keeps that off the disk.
  const char* base = std::getenv("TMPDIR");
  struct stat st;
  if (base == nullptr || *base == '\0') {
    base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0
               ? "/dev/shm"
               : "/tmp";
  }
  std::string pattern = std::string(base) + "/tavik-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("tavik fuzz: private directory");
    std::abort();
  }
  private_directory = pattern;
  std::atexit(remove_private_directory);
}

}  // namespace tavik_fuzz
