// The registry of the products' temporary files and directories and the signal handler that
// removes them: fixed slots that a handler can read without locks or storage, filled and
// cleared with the signals blocked in the thread that changes them.
#include "products/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace tavik::products {

namespace {

// A product is written at a time; a few slots leave room for a product made of several files.
constexpr std::size_t kSlots = 8;

struct Slot {
  std::atomic<bool> used{false};
  bool directory = false;  // a directory, removed with what it holds
  char path[PATH_MAX] = {};
};
Slot slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void on_signal(int sig) {
  remove_temporaries();
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

// The handler of each signal, once, unless the signal is ignored (as nohup and background jobs
// leave SIGHUP and SIGINT): then it stays ignored.
void install_handlers() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  ::sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) ::sigaddset(&sa.sa_mask, sig);
  for (int sig : kSignals) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      ::sigaction(sig, &sa, nullptr);
  }
}

// The four signals blocked in this thread while it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int sig : kSignals) ::sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// A free slot holding path_template, or nullptr with errno set.
Slot* free_slot(const std::string& path_template) {
  for (Slot& s : slots) {
    if (s.used.load()) continue;
    if (path_template.size() >= sizeof s.path) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
    std::memcpy(s.path, path_template.c_str(), path_template.size() + 1);
    return &s;
  }
  errno = EMFILE;
  return nullptr;
}

// Removes what the directory open as dir holds, and what its directories hold down to depth
// more levels, with the calls a signal handler may make: the names are read into storage of
// the stack (4 KiB a level).
// Passes are repeated while they find names, as a reader that removes while it reads may be
// passed names it has not yet seen.
void empty_directory(int dir, int depth) {
  for (int pass = 0; pass < 16; ++pass) {
    ::lseek(dir, 0, SEEK_SET);
    bool found = false;
    alignas(struct dirent64) char names[4096];
    for (ssize_t n; (n = ::getdents64(dir, names, sizeof names)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(names + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        found = true;
        if (::unlinkat(dir, name, 0) == 0 || errno != EISDIR || depth == 0) continue;
        const int inner = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) continue;
        empty_directory(inner, depth - 1);
        ::close(inner);
        ::unlinkat(dir, name, AT_REMOVEDIR);
      }
    }
    if (!found) return;
  }
}

// Removes the slot's file, or its directory with what it holds.
void remove_slot_file(const Slot& s) {
  if (!s.directory) {
    ::unlink(s.path);
    return;
  }
  const int dir = ::open(s.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir >= 0) {
    empty_directory(dir, 3);
    ::close(dir);
  }
  ::rmdir(s.path);
}

Slot* slot_of(const std::string& path) {
  for (Slot& s : slots) {
    if (s.used.load() && path == s.path) return &s;
  }
  return nullptr;
}

}  // namespace

int create_temporary(std::string& path_template) {
  install_handlers();
  const SignalsHeld held;
  Slot* const free = free_slot(path_template);
  if (free == nullptr) return -1;
  const int fd = ::mkostemp(free->path, O_CLOEXEC);
  if (fd < 0) return -1;
  free->directory = false;
  free->used.store(true);
  path_template = free->path;
  return fd;
}

bool create_temporary_directory(std::string& path_template) {
  install_handlers();
  const SignalsHeld held;
  Slot* const free = free_slot(path_template);
  if (free == nullptr || ::mkdtemp(free->path) == nullptr) return false;
  free->directory = true;
  free->used.store(true);
  path_template = free->path;
  return true;
}

bool rename_temporary(const std::string& path, const std::string& destination) {
  const SignalsHeld held;
  if (::rename(path.c_str(), destination.c_str()) != 0) return false;
  if (Slot* s = slot_of(path)) s->used.store(false);
  return true;
}

bool link_temporary(const std::string& path, const std::string& destination) {
  const SignalsHeld held;
  if (::link(path.c_str(), destination.c_str()) != 0) return false;
  if (Slot* s = slot_of(path)) {
    ::unlink(s->path);
    s->used.store(false);
  }
  return true;
}

void remove_temporary(const std::string& path) {
  const SignalsHeld held;
  if (Slot* s = slot_of(path)) {
    remove_slot_file(*s);
    s->used.store(false);
  }
}

void remove_temporaries() {
  for (Slot& s : slots) {
    if (s.used.load()) remove_slot_file(s);
  }
}

}  // namespace tavik::products
