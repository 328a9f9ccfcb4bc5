// Statement location and context, the failure report and the fatal end of a statement.
#include "textio/report.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "textio/record_sink.h"
#include "textio/testing.h"
#include "textio/units.h"
#include "textio/units_detail.h"

namespace tavik::textio {
namespace {

// The kind and the file text are kept by reference: they outlive the statement.
struct StatementContext {
  const char* kind = "";
  int32_t unit = 0;
  const char* file = nullptr;  // file specifier of a connect statement, or none
  std::size_t file_len = 0;
};

// Enclosing statements are kept up to this depth; deeper nesting only replaces the context.
constexpr int kMaxNesting = 4;
// A statement begun and never ended must not overflow the count.
constexpr int kMaxDepthCount = 1 << 20;

struct StatementState {
  StatementLocation location;
  StatementContext context;
  StatementContext enclosing[kMaxNesting];
  int depth = 0;  // statements begun and not yet ended
  bool reporting = false;
  int32_t last_code = 0;  // the code of the last report, for tests and fuzz targets
};

StatementState state;

[[noreturn]] void exit_at_once(int status) {
  _exit(status);
}

FailureTerminator terminator = exit_at_once;
BeforeReport before_report = nullptr;

[[noreturn]] void terminate_run(int status) {
  terminator(status);
  std::abort();  // a terminator must not return
}

void put_text(const char* text, std::size_t len) {
  if (len != 0) std::fwrite(text, 1, len, stderr);
}

// The unit line: the connection's details, or the file text of a connect statement.
void write_unit_line(const StatementContext& context) {
  // Before the standard units exist no unit is connected (and looking one up would create them).
  const Connection* c = detail::standard_units_ready ? find_unit(context.unit) : nullptr;
  if (c != nullptr) {
    std::fputs(" File name = ", stderr);
    put_text(c->name.data(), c->name.size());
    std::fputs(c->form == Form::formatted ? "    formatted, " : "    unformatted, ", stderr);
    switch (c->access) {
      case Access::direct:
        std::fputs("direct access  ", stderr);
        break;
      case Access::stream:
        std::fputs("stream access  ", stderr);
        break;
      case Access::sequential:
        std::fputs("sequential access  ", stderr);
        break;
    }
    if (c->async == AsyncState::active) std::fputs("async/active  ", stderr);
    if (c->async == AsyncState::pending) std::fputs("async  ", stderr);
    std::fprintf(stderr, " record = %" PRId64 "%s", c->record_number, "\n");
  } else if (context.file != nullptr) {
    std::fputs(" File name = ", stderr);
    put_text(context.file, context.file_len);
    std::fputs("\n", stderr);
  }
}

}  // namespace

// The source text is kept by reference: the system's statements pass a literal.
void set_statement_location(int32_t line, const char* source, std::size_t source_len) {
  state.location = {line, source, source_len};
}

const StatementLocation& statement_location() {
  return state.location;
}

namespace {

// The first statement of the run, and a statement begun inside another.
// The standard units are created once the statement is begun, so that a failure to create
// them is a failure of this statement.
[[gnu::noinline]] void begin_any_statement(const char* kind, int32_t unit) {
  if (state.depth > 0 && state.depth <= kMaxNesting) {
    state.enclosing[state.depth - 1] = state.context;
  }
  if (state.depth < kMaxDepthCount) ++state.depth;
  state.context = {kind, unit, nullptr, 0};
  detail::ensure_standard_units();
}

}  // namespace

void begin_statement(const char* kind, int32_t unit) {
  detail::settle_records_before(kind, unit);
  if (state.depth == 0 && detail::standard_units_ready) [[likely]] {  // an outermost statement
    state.depth = 1;
    state.context = {kind, unit, nullptr, 0};
    return;
  }
  begin_any_statement(kind, unit);
}

void set_statement_file(const char* text, std::size_t len) {
  state.context.file = text;
  state.context.file_len = len;
}

void end_statement() {
  if (state.depth > 1) {
    --state.depth;
    if (state.depth <= kMaxNesting) state.context = state.enclosing[state.depth - 1];
  } else {
    state.depth = 0;  // outermost: the context stays as it is
  }
}

void report_failure(int32_t code) {
  // On the stream's road the records handed over by now were written before: a failing write
  // among them is the failure that ends the run.
  detail::settle_records_now();
  if (state.reporting) terminate_run(127);  // a failure during a report ends at once
  state.reporting = true;
  state.last_code = code;
  clear_for_report();
  const StatementContext& context = state.context;
  if (code < 200) {
    errno = code;
    std::perror("PGFIO/stdio");
    std::fprintf(stderr, "PGFIO-F-/%s/unit=%d/%s - %d.%s", context.kind, context.unit,
                 "error code returned by host stdio", code, "\n");
  } else {
    std::fprintf(stderr, "PGFIO-F-%d/%s/unit=%d/%s.%s", code, context.kind, context.unit,
                 error_text(code), "\n");
  }
  write_unit_line(context);
  std::fputs(" In source file ", stderr);
  put_text(state.location.source, state.location.source_len);
  std::fputs(",", stderr);
  std::fprintf(stderr, " at line number %d%s", state.location.line, "\n");
  end_after_failure(nullptr);
}

void report_host_error() {
  report_failure(errno != 0 ? errno : EIO);
}

void end_after_failure(const char* message) {
  detail::settle_records_now();
  if (message != nullptr) {
    clear_for_report();
    std::fprintf(stderr, "%d: %s\n", 0, message);  // one piece: standard error is unbuffered
  }
  std::fflush(stderr);
  // The failing statement is over. Cleared before the terminator runs, so that one which hands
  // control back (by throwing or by longjmp) finds the next statement an outermost one.
  state.reporting = false;
  state.depth = 0;
  terminate_run(127);
}

void set_before_report(BeforeReport before) {
  before_report = before;
}

void clear_for_report() {
  if (before_report != nullptr) before_report();
}

namespace {

// Storage that cannot be had ends the run like every other failure, never by an exception: an
// exception would need storage of its own (and, uncaught, would end the run by a signal). Inside
// a statement the statement fails with 210; between statements (the command line, the start
// of the process) the run ends with the message of 210 alone, as a failed field allocation does.
// Storage that fails again while the report is being written (by what runs before it) ends
// the run at once, as any failure during a report does.
void storage_exhausted() {
  if (state.reporting) terminate_run(127);
  if (state.depth > 0) report_failure(Code::no_memory);
  state.reporting = true;
  end_after_failure(error_text(code_value(Code::no_memory)));
}

// Installed before main runs, so that no allocation of the process is left out.
const bool storage_handler_installed = (std::set_new_handler(storage_exhausted), true);

}  // namespace

void set_failure_terminator(FailureTerminator t) {
  terminator = t != nullptr ? t : exit_at_once;
}

void reset_statement_state() {
  state = StatementState{};
}

int32_t last_failure_code() {
  return state.last_code;
}

}  // namespace tavik::textio
