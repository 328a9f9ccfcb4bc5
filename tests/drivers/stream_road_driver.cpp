// The program's run on the stream's road: as tavik, but every record file keeps its stream's
// own writes of its buffer's size (no record area is taken). stream_road_driver [THREADS] runs
// the run sequence with that many threads (1 when not given) and ends the run; the identity
// tests compare everything it leaves with what tavik leaves.
#include <cstdlib>

#include "run/run.h"
#include "textio/testing.h"
#include "textio/textio.h"

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
  tavik::textio::set_stream_road(true);
  tavik::run::run_sequence({}, threads < 1 ? 1 : threads);
  tavik::textio::end_run(0);
}
