// The writeback of a record file's bytes the record sink has handed to the system, started
// from a thread of its own every few tens of MB: closing a file that replaced an older one
// starts the writeback of everything still dirty and waits for it to be under way, and this
// finds most of it started already. It writes nothing and its outcome is ignored, so nothing
// of the run changes but where the time goes.
#pragma once

#include <sys/types.h>

namespace tavik::textio::detail {

// Whether the helper may start (textio::allow_helper_threads).
void allow_writeback_helper(bool allowed);

// The sink has handed bytes 0 .. end - 1 of the file on fd to the system (a regular file
// outside tmpfs). The helper starts at the first call with enough bytes, when it is allowed;
// without a thread (none can be had) nothing happens. Every call until writeback_stop is for
// the same file: the sink stops the helper whenever its area is given up.
void writeback_handed(int fd, off_t end);

// Stops the helper and waits for it: before the file's stream takes over, before a failure
// report and before the process ends.
void writeback_stop();

}  // namespace tavik::textio::detail
