// tavik-grid's storage handler, in place of the text layer's (which stays tavik's): storage
// that cannot be had ends the run at once with status 1 and the one line "tavik-grid: PRODUCT:
// not enough memory" (or "tavik-grid: not enough memory" between products), after the
// temporary file of the product in the making is removed, so that no partial file is left and
// the target keeps what it held. From any thread, never by an exception or a signal.
#pragma once

#include <string>

namespace tavik::app {

// Installs the handler, and keeps every thread's storage in the one arena of the process: an
// arena of a thread's own reserves 64 MiB of address space or more, which under a limit would
// cost more than the thread's work (the threads allocate once a band, so they never wait on
// each other for it).
void set_up_storage();

// The product being written, as reports name it; "" between products.
void storage_for_product(const std::string& label);

// While true, storage that cannot be had is reported by the text layer, as tavik reports it
// (the read of the configuration file, a statement of the text layer).
void storage_as_the_text_layer(bool on);

}  // namespace tavik::app
