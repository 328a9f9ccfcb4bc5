// Statement context, failure reports and the fatal end of a statement.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// Which outcomes a statement handles itself; the system's statements handle none.
enum HandlingFlags : unsigned { handles_none = 0 };

void begin_statement(const char* kind, int32_t unit, unsigned flags = handles_none);
void set_statement_file(const char* text, std::size_t len);
void end_statement();

// Writes the report of the statement in progress on standard error and ends the run.
// code >= 200 names a row of the message table, a code below 200 is a host error number.
[[noreturn]] void report_failure(int32_t code);

// The message of a code: the host's text below 200, the message table from 200 to 256.
// The text lives until the next call.
const char* error_text(int32_t code);

// Optional "%d: message" line, flush standard error, end the process with status 127
// without flushing anything else.
[[noreturn]] void end_after_failure(const char* message);

// The fatal end: by default an immediate process exit. A fuzz target or a test replaces it
// with one that hands control back (it must not return: throw or longjmp).
using FailureTerminator = void (*)(int status);
void set_failure_terminator(FailureTerminator terminator);

// Test and fuzz entry point only: forgets the statement location and context, as at the start
// of a run.
void reset_statement_state();

// Test and fuzz entry point only: the code of the last report_failure of the process (0 when
// none), so that a terminator which hands control back can tell what failed without reading
// standard error. reset_statement_state sets it back to 0.
int32_t last_failure_code();

}  // namespace textio
