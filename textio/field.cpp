// Storage of the coordinate fields: obtained once, never released before the process ends.
#include <cstdio>
#include <cstdlib>

#include "textio/report.h"
#include "textio/textio.h"

namespace textio {

void* allocate_field(int64_t count, int64_t element_size) {
  uint64_t bytes = 0;
  bool too_large = false;
  if (count >= 1 && element_size >= 1) {
    int64_t product = 0;
    too_large = __builtin_mul_overflow(count, element_size, &product);
    bytes = too_large ? UINT64_MAX : static_cast<uint64_t>(product);
  }
  // A request of 0 bytes still yields valid, distinct storage: ask for one byte.
  void* storage = too_large || bytes > SIZE_MAX ? nullptr : std::malloc(bytes != 0 ? bytes : 1);
  if (storage == nullptr) {
    char message[96];
    std::snprintf(message, sizeof message, "ALLOCATE: %lu bytes requested; not enough memory",
                  static_cast<unsigned long>(bytes));
    end_after_failure(message);
  }
  return storage;
}

}  // namespace textio
