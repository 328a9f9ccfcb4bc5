// The end of the run: every unit flushed, every file closed, then the process ends.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "textio/report.h"
#include "textio/textio.h"
#include "textio/unit_table.h"
#include "textio/units.h"

namespace textio {
namespace {

// A stream that cannot hand its bytes to the system loses them: reported as a failing close of
// its unit, naming the connection, under the last statement location set.
[[noreturn]] void fail_closing(const Connection& c, int error) {
  begin_statement("CLOSE", c.unit);
  report_failure(error);
}

}  // namespace

void end_run(int status) {
  detail::ensure_standard_units();
  std::size_t i = 0;
  while (i < detail::unit_count()) {
    Connection& c = detail::unit_at(i);
    // Standard input holds nothing of this run to flush.
    const bool flush = c.stream != nullptr && !(c.standard && c.action == Action::read);
    if (flush && std::fflush(c.stream) != 0) fail_closing(c, errno);
    if (c.standard) {
      ++i;
      continue;
    }
    std::FILE* stream = c.stream;
    c.stream = nullptr;
    if (stream != nullptr && std::fclose(stream) != 0) fail_closing(c, errno);
    if (c.delete_at_close) std::remove(c.name.c_str());
    detail::remove_unit(c);
  }
  // Standard output is closed here, not by the C library at exit, so that a close that loses
  // output is reported like any other.
  if (std::fclose(stdout) != 0) {
    const int error = errno;
    begin_statement("CLOSE", 6);
    report_failure(error);
  }
  std::exit(status);
}

}  // namespace textio
