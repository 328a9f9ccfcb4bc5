// Storage of the coordinate fields: obtained once, never released before the process ends.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "textio/report.h"
#include "textio/textio.h"

namespace tavik::textio {
namespace {

// Every field starts with a link to the one obtained before it, so all of them stay reachable
// from here until the process ends (leak checkers see live storage, not lost storage).
struct alignas(std::max_align_t) FieldHeader {
  FieldHeader* previous;
};

FieldHeader* last_field = nullptr;

}  // namespace

void* allocate_field(int64_t count, int64_t element_size) {
  uint64_t bytes = 0;
  bool too_large = false;
  if (count >= 1 && element_size >= 1) {
    int64_t product = 0;
    too_large = __builtin_mul_overflow(count, element_size, &product);
    bytes = too_large ? UINT64_MAX : static_cast<uint64_t>(product);
  }
  // A request of 0 bytes still yields valid, distinct storage: the header alone.
  too_large = too_large || bytes > SIZE_MAX - sizeof(FieldHeader);
  void* block = too_large ? nullptr : std::malloc(sizeof(FieldHeader) + bytes);
  if (block == nullptr) {
    char message[96];
    std::snprintf(message, sizeof message, "ALLOCATE: %lu bytes requested; not enough memory",
                  static_cast<unsigned long>(bytes));
    end_after_failure(message);
  }
  auto* header = static_cast<FieldHeader*>(block);
  header->previous = last_field;
  last_field = header;
  return header + 1;
}

}  // namespace tavik::textio
