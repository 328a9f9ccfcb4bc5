// The executable's entry: the run sequence once, then the end of the run.
#include "grid/run.h"

int main() {
  grid::run_sequence();
  return 0;
}
