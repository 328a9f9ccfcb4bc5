// The end of the run: every unit flushed, every file closed, then the process ends.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "textio/record_sink.h"
#include "textio/report.h"
#include "textio/textio.h"
#include "textio/units.h"
#include "textio/units_detail.h"

namespace tavik::textio {
namespace {

// A stream that cannot hand its bytes to the system loses them: reported as a failing close of
// its unit, naming the connection, under the last statement location set.
[[noreturn]] void fail_closing(int32_t unit) {
  const int error = errno;
  begin_statement("CLOSE", unit);
  errno = error;
  report_host_error();
}

}  // namespace

void end_run(int status) {
  detail::ensure_standard_units();
  detail::settle_records_now();
  std::size_t i = 0;
  while (i < detail::unit_count()) {
    Connection& c = detail::unit_at(i);
    // Standard input holds nothing of this run to flush.
    const bool flush = c.stream != nullptr && !(c.standard && c.action == Action::read);
    if (flush && std::fflush(c.stream) != 0) fail_closing(c.unit);
    if (c.standard) {
      ++i;
      continue;
    }
    std::FILE* stream = c.stream;
    c.stream = nullptr;
    if (stream != nullptr && std::fclose(stream) != 0) fail_closing(c.unit);
    if (c.delete_at_close) std::remove(c.name.c_str());
    detail::remove_unit(c);
  }
  // Standard output is closed here, not by the C library at exit, so that a close that loses
  // output is reported like any other.
  if (std::fclose(stdout) != 0) fail_closing(6);
  std::exit(status);
}

}  // namespace tavik::textio
