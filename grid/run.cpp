#include "grid/run.h"

namespace grid {

void run_sequence() {}

}  // namespace grid
