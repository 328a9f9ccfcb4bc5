// Statement context, failure reports and the fatal end of a statement.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/report_codes.h"

namespace tavik::textio {

// The statement location: the source name (a text with its length, kept by reference) and the
// line; replaced before each statement, otherwise kept.
struct StatementLocation {
  int32_t line = 0;
  const char* source = nullptr;
  std::size_t source_len = 0;
};
// The location last set.
const StatementLocation& statement_location();

// Begins a statement of the kind on the unit. No statement of the system handles its own
// failures: every failure ends the run with its report.
void begin_statement(const char* kind, int32_t unit);
void set_statement_file(const char* text, std::size_t len);
void end_statement();

// Writes the report of the statement in progress on standard error and ends the run.
// code >= 200 names a row of the message table, a code below 200 is a host error number.
[[noreturn]] void report_failure(int32_t code);
[[noreturn]] inline void report_failure(Code code) {
  report_failure(code_value(code));
}

// A failure the host reported: its error number (errno), or EIO when it named none.
[[noreturn]] void report_host_error();

// The message of a code: the host's text below 200, the message table from 200 to 256.
// The text lives until the next call.
const char* error_text(int32_t code);

// Called before anything of a failure report is written on standard error, so that whatever
// the program keeps on the last line of standard error (a progress line) can clear it first.
// nullptr: nothing is called.
using BeforeReport = void (*)();
void set_before_report(BeforeReport before);
// Calls the function set_before_report gave, if any: for a program's own reports outside this
// layer, so that they too start a line of their own.
void clear_for_report();

// Optional "%d: message" line, flush standard error, end the process with status 127
// without flushing anything else.
[[noreturn]] void end_after_failure(const char* message);

}  // namespace tavik::textio
