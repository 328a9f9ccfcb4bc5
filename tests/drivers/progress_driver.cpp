// Runs the run sequence with an observer that asks to hear of the count every STEP records
// (argument 1; "never" asks only at the start), and logs each call as "written total" to the
// file "calls" of the working directory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/run.h"
#include "textio/textio.h"

namespace {

std::FILE* calls = nullptr;
int64_t step = 0;

int64_t log_call(void*, int64_t written, int64_t total) {
  std::fprintf(calls, "%lld %lld\n", static_cast<long long>(written),
               static_cast<long long>(total));
  return step == 0 ? INT64_MAX : written + step;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  step = std::strcmp(argv[1], "never") == 0 ? 0 : std::atoll(argv[1]);
  calls = std::fopen("calls", "w");
  if (calls == nullptr) return 3;
  tavik::run::run_sequence({log_call, nullptr});
  if (std::fclose(calls) != 0) return 3;
  tavik::textio::end_run(0);
}
