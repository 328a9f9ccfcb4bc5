// The replaced operator new that counts every allocation of the test program.
#include "support/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement pair is malloc and free, which the compiler cannot see match when it
// inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_allocations{0};
}

// As the library's own: a request that fails calls the new handler and tries again, and only
// without a handler throws, so that the tests see the program's handling of a failure.
void* operator new(std::size_t n) {
  ++g_allocations;
  for (;;) {
    if (void* p = std::malloc(n != 0 ? n : 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace tavik_test {

long allocation_count() {
  return g_allocations;
}

}  // namespace tavik_test
