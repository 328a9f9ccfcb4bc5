// The writeback helper of the record sink: one thread that starts the writeback
// (sync_file_range, SYNC_FILE_RANGE_WRITE) of each further 32 MB the sink has written, in a run
// that asked for threads (--threads).
//
// The thread is a POSIX one made without the C++ library's storage: a thread that cannot be
// had is only a slower run, never the storage failure that storage from operator new would
// report. Nothing of it is destroyed while it runs: writeback_stop joins it first.
#include "textio/record_writeback.h"

#include <fcntl.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>

namespace tavik::textio::detail {
namespace {

constexpr off_t kStep = off_t{32} << 20;

struct Helper {
  bool allowed = false;  // a run of threads asked for it; a run of one thread stays one thread
  std::mutex lock;
  std::condition_variable wake;
  pthread_t thread{};
  bool running = false;
  int fd = -1;
  off_t asked = 0;   // the writer's side: the last end handed to the helper
  off_t target = 0;  // under the lock
  bool stop = false;
};

Helper helper;

void* run(void*) {
  off_t done = 0;
  for (;;) {
    off_t target;
    {
      std::unique_lock<std::mutex> hold(helper.lock);
      helper.wake.wait(hold, [done] { return helper.stop || helper.target > done; });
      if (helper.stop) return nullptr;
      target = helper.target;
    }
    sync_file_range(helper.fd, done, target - done, SYNC_FILE_RANGE_WRITE);
    done = target;
  }
}

}  // namespace

void allow_writeback_helper(bool allowed) {
  helper.allowed = allowed;
}

void writeback_handed(int fd, off_t end) {
  if (!helper.allowed || end - helper.asked < kStep) return;
  if (!helper.running) {
    helper.fd = fd;
    helper.stop = false;
    helper.target = 0;
    if (pthread_create(&helper.thread, nullptr, run, nullptr) != 0) {
      helper.asked = end;  // no thread: nothing is started, and nothing tried again soon
      return;
    }
    helper.running = true;
  }
  helper.asked = end;
  {
    const std::lock_guard<std::mutex> hold(helper.lock);
    helper.target = end;
  }
  helper.wake.notify_one();
}

void writeback_stop() {
  if (helper.running) {
    {
      const std::lock_guard<std::mutex> hold(helper.lock);
      helper.stop = true;
    }
    helper.wake.notify_one();
    pthread_join(helper.thread, nullptr);
    helper.running = false;
  }
  helper.asked = 0;
  helper.fd = -1;
}

}  // namespace tavik::textio::detail
