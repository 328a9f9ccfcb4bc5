// The entry of tavik: the command line, then the run sequence once and the end of the run.
#include <unistd.h>

#include "app/options.h"
#include "app/progress.h"
#include "app/tavik_program.h"
#include "grid/run.h"
#include "textio/report.h"
#include "textio/textio.h"

int main(int argc, char** argv) {
  const app::Program& program = app::tavik_program();
  bool show_progress = false;
  for (const app::Given& given : app::parse_command_line(program, argc, argv)) {
    if (given.id == app::progress_id) show_progress = true;
  }
  if (!show_progress) {
    grid::run_sequence();
    textio::end_run(0);
  }
  // The line is cleared before any failure report and before the end of the run, so that
  // standard error holds, beyond the line's own bytes, exactly what a run without it holds.
  static app::ProgressLine line(STDERR_FILENO, program.name);
  textio::set_before_report([] { line.erase(); });
  grid::run_sequence(line.observer());
  line.erase();
  textio::end_run(0);
}
