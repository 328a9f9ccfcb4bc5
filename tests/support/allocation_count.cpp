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

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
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
