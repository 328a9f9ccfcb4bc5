// The hooks through which tests and fuzz targets run statements in process: the fatal end
// replaced by one that hands control back, and the layer's state set back as at the start of a
// run. The program itself never calls them.
#pragma once

#include <cstdint>

namespace tavik::textio {

// The fatal end: by default an immediate process exit. A fuzz target or a test replaces it
// with one that hands control back (it must not return: throw or longjmp). nullptr restores
// the default.
using FailureTerminator = void (*)(int status);
void set_failure_terminator(FailureTerminator terminator);

// Forgets the statement location and context, as at the start of a run.
void reset_statement_state();

// The code of the last report_failure of the process (0 when none), so that a terminator which
// hands control back can tell what failed without reading standard error.
// reset_statement_state sets it back to 0.
int32_t last_failure_code();

// Closes every connection but the standard units (a failing close is not reported), forgets
// them and creates the standard units afresh.
void reset_unit_table();

// Record files keep the stream's road (true): no record area is taken, and every record goes
// to the file's stream as it is written. The identity tests run both roads. false restores the
// program's choice.
void set_stream_road(bool forced);

// Forgets the statement location and context and every connection: both resets above.
inline void reset_layer() {
  reset_unit_table();
  reset_statement_state();
}

}  // namespace tavik::textio
