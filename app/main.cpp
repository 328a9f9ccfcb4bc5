// The executable's entry: the run sequence once, then the end of the run.
#include "grid/run.h"
#include "textio/textio.h"

int main() {
  grid::run_sequence();
  textio::end_run(0);
}
