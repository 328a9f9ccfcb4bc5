// The per-record frame of a write statement: location, begin, transfer preparation, end.
// It runs once per record of the record files, hundreds of millions of times per run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "textio/report.h"
#include "textio/testing.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace {

void StatementFrame(benchmark::State& state) {
  setenv("FOR100", "/dev/null", 1);
  tavik::textio::reset_unit_table();
  for (auto _ : state) {
    tavik::textio::set_statement_location(120, "TAVIK", 5);
    tavik::textio::begin_statement("list-directed write", 100);
    tavik::textio::Connection& c = tavik::textio::prepare_transfer(
        100, tavik::textio::Form::formatted, tavik::textio::Direction::write);
    benchmark::DoNotOptimize(c.record_number);
    tavik::textio::end_statement();
  }
}
BENCHMARK(StatementFrame);

// For scale: handing one 58-byte record to the stream.
void RecordWrite(benchmark::State& state) {
  std::FILE* f = std::fopen("/dev/null", "w");
  const char record[59] = " 1234567890 1234567890 -12.345678901 -123.45678901 12345\n";
  for (auto _ : state) benchmark::DoNotOptimize(fwrite_unlocked(record, 1, 58, f));
  std::fclose(f);
}
BENCHMARK(RecordWrite);

}  // namespace

BENCHMARK_MAIN();
