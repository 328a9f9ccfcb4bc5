// The command line of tavik: its description and its table of options.
#pragma once

#include "app/options.h"

namespace tavik::app {

enum TavikOption { progress_id = 1, threads_id = 2 };

const Program& tavik_program();

}  // namespace tavik::app
