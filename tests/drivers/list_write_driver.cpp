// Writes list-directed records to unit 100 as the run sequence does (line 120), then ends the
// run: list_write_driver N writes the records (K, 1, 12.5, -97.25) for K = 1 to N.
#include <cstdlib>

#include "textio/textio.h"

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1;
  for (long k = 1; k <= n; ++k) {
    tavik::textio::set_statement_location(120, "TAVIK", 5);
    tavik::textio::list_write_begin(100);
    tavik::textio::list_write_int(static_cast<int32_t>(k));
    tavik::textio::list_write_int(1);
    tavik::textio::list_write_real(12.5f);
    tavik::textio::list_write_real(-97.25f);
    tavik::textio::list_write_end();
  }
  tavik::textio::end_run(0);
}
