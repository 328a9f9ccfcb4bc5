// The entry of tavik: the command line, then the run sequence once and the end of the run.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/progress.h"
#include "app/tavik_program.h"
#include "run/run.h"
#include "textio/report.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace tavik::app {
namespace {

// --threads=N, else TAVIK_THREADS, else 1; a value that is no count (count_of) is a usage
// error.
int thread_count(const Program& program, const std::vector<Given>& given) {
  int threads = 0;
  for (const Given& g : given) {
    if (g.id == threads_id) threads = parse_count(program, "threads", g.value);
  }
  if (threads != 0) return threads;
  const char* env = std::getenv("TAVIK_THREADS");
  if (env == nullptr) return 1;
  threads = count_of(env);
  if (threads == 0)
    usage_error(program, std::string("invalid value '") + env + "' of TAVIK_THREADS");
  return threads;
}

// Whether standard error is the file of a record file: the progress line would write into it.
bool stderr_is_a_record_file() {
  return same_file_as_any(STDERR_FILENO,
                          {textio::default_file_name(100), textio::default_file_name(110)}, false);
}

}  // namespace

int tavik_main(int argc, char** argv) {
  const Program& program = tavik_program();
  const std::vector<Given> given = parse_command_line(program, argc, argv);
  bool show_progress = false;
  for (const Given& g : given) {
    if (g.id == progress_id) show_progress = true;
  }
  const int threads = thread_count(program, given);
  if (show_progress && stderr_is_a_record_file()) show_progress = false;
  if (!show_progress) {
    run::run_sequence({}, threads);
    textio::end_run(0);
  }
  // The line is cleared before any failure report and before the end of the run, so that
  // standard error holds, beyond the line's own bytes, exactly what a run without it holds.
  static ProgressLine line(STDERR_FILENO, program.name);
  textio::set_before_report([] { line.erase(); });
  run::run_sequence(line.observer(), threads);
  line.erase();
  textio::end_run(0);
}

}  // namespace tavik::app

int main(int argc, char** argv) {
  return tavik::app::tavik_main(argc, argv);
}
