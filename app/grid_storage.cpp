// tavik-grid's storage handler: the report written piece by piece with write(2), from storage
// set aside before, and the end of the process with the temporaries removed.
#include "app/grid_storage.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "app/grid_program.h"
#include "products/temporary_files.h"
#include "textio/report.h"

namespace tavik::app {

namespace {

std::new_handler text_layer_handler = nullptr;
std::atomic<bool> as_text_layer{false};
char product[4096] = "";  // the label, cut to fit

void put(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void storage_exhausted() {
  if (as_text_layer.load() && text_layer_handler != nullptr) {
    text_layer_handler();
    return;
  }
  // A second thread that runs out as well waits for the first to end the process.
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    for (;;) ::pause();
  }
  products::remove_temporaries();
  textio::clear_for_report();
  put(grid_program().name);
  put(": ");
  if (product[0] != '\0') {
    put(product);
    put(": ");
  }
  put("not enough memory\n");
  ::_exit(1);
}

}  // namespace

void set_up_storage() {
  ::mallopt(M_ARENA_MAX, 1);
  const std::new_handler former = std::set_new_handler(storage_exhausted);
  if (former != storage_exhausted) text_layer_handler = former;
}

void storage_for_product(const std::string& label) {
  const std::size_t n = std::min(label.size(), sizeof product - 1);
  std::memcpy(product, label.data(), n);
  product[n] = '\0';
}

void storage_as_the_text_layer(bool on) {
  as_text_layer.store(on);
}

}  // namespace tavik::app
