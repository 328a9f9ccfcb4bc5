// The registry of the products' temporary files and the signal handler that removes them:
// fixed slots that a handler can read without locks or storage, filled and cleared with the
// signals blocked in the thread that changes them.
#include "products/temporary_files.h"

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
  Slot* free = nullptr;
  for (Slot& s : slots) {
    if (!s.used.load()) {
      free = &s;
      break;
    }
  }
  if (free == nullptr) {
    errno = EMFILE;
    return -1;
  }
  if (path_template.size() >= sizeof free->path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(free->path, path_template.c_str(), path_template.size() + 1);
  const int fd = ::mkostemp(free->path, O_CLOEXEC);
  if (fd < 0) return -1;
  free->used.store(true);
  path_template = free->path;
  return fd;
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
    ::unlink(s->path);
    s->used.store(false);
  }
}

void remove_temporaries() {
  for (Slot& s : slots) {
    if (s.used.load()) ::unlink(s.path);
  }
}

}  // namespace tavik::products
