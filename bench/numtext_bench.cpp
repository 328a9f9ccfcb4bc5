// Nanoseconds per list-directed record of two integers and two reals through the text layer,
// beside the same record built with snprintf into a memory stream, and the single conversions
// into memory.
//
// The text layer's records go to unit 100's record area, whose large writes go to the null
// device; the memory stream is a C library stream with a 64 KiB buffer whose sink discards the
// bytes. Neither side pays for the system's copy of the bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "geometry/transform.h"
#include "run/records.h"
#include "run/source.h"
#include "textio/numtext.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace {

struct Point {
  int32_t i, j;
  float lat, lon;
};

// Grid points as the run writes them: latitudes and longitudes in degrees.
const std::vector<Point>& points() {
  static const std::vector<Point> p = [] {
    std::vector<Point> v;
    std::mt19937 gen(42);
    std::uniform_real_distribution<float> lat(-90.0f, 90.0f);
    std::uniform_real_distribution<float> lon(0.0f, 360.0f);
    for (int32_t k = 0; k < 4096; ++k) v.push_back({k % 700 + 1, k / 700 + 1, lat(gen), lon(gen)});
    return v;
  }();
  return p;
}

// Points in the order of a run: the default grid's columns (3000, DLMD 0.04, TLM0D -97,
// TPH0D 40) over 64 rows that span its latitudes (DPHD 0.03 x 3000 / 64), in degrees with the
// longitude convention, so that the values change from point to point as in a run.
const std::vector<Point>& grid_points() {
  static const std::vector<Point> p = [] {
    constexpr int32_t IM = 3000, JM = 64;
    std::vector<float> lat(IM * JM), lon(IM * JM);
    tavik::geometry::geographic(lat.data(), lon.data(), IM, JM, 0.04f, 0.03f * 3000 / JM, -97.0f,
                                40.0f);
    std::vector<Point> v;
    for (int32_t k = 0; k < IM * JM; ++k) {
      float g = lon[k] * 57.29578f;
      if (g < 0.0f) g = g + 360.0f;
      if (g > 360.0f) g = g - 360.0f;
      if (g < 180.0f) g = 0.0f - g;
      if (g > 180.0f) g = 360.0f - g;
      v.push_back({k % IM + 1, k / IM + 1, lat[k] * 57.29578f, g});
    }
    return v;
  }();
  return p;
}

ssize_t discard(void*, const char*, size_t n) {
  return static_cast<ssize_t>(n);
}

std::FILE* memory_stream() {
  std::FILE* f = fopencookie(nullptr, "w", {nullptr, discard, nullptr, nullptr});
  static char buffer[1 << 16];
  setvbuf(f, buffer, _IOFBF, sizeof buffer);
  return f;
}

// Unit 100 connected once to a regular file, as in a run, so that its records go to the
// record area in large writes; the file's descriptor then points at the null device, so that
// those writes cost next to nothing, and the file is removed.
void connect_unit_100() {
  static bool done = false;
  if (done) return;
  char name[] = "/tmp/numtext_bench.XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) {
    std::perror("mkstemp");
    std::exit(1);
  }
  close(fd);
  setenv("FOR100", name, 1);
  tavik::run::at_line(tavik::run::line::all_points);
  tavik::textio::list_write_begin(100);
  tavik::textio::list_write_end();
  tavik::textio::Connection* c = tavik::textio::find_unit(100);
  const int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, fileno(c->stream)) < 0) {
    std::perror("/dev/null");
    std::exit(1);
  }
  close(null);
  std::remove(name);
  done = true;
}

// One record of the all-points file, by the run's own record statement.
void write_record(const Point& q) {
  tavik::run::write_point(tavik::run::line::all_points, 100, q.i, q.j, q.lat, q.lon);
}

void BM_ListRecord_textio(benchmark::State& state) {
  connect_unit_100();
  const std::vector<Point>& p = points();
  std::size_t k = 0;
  for (auto _ : state) {
    const Point& q = p[k++ & 4095];
    write_record(q);
  }
}
BENCHMARK(BM_ListRecord_textio);

void BM_ListRecord_textio_grid(benchmark::State& state) {
  connect_unit_100();
  const std::vector<Point>& p = grid_points();
  std::size_t k = 0;
  for (auto _ : state) {
    const Point& q = p[k];
    k = k + 1 == p.size() ? 0 : k + 1;
    write_record(q);
  }
}
BENCHMARK(BM_ListRecord_textio_grid);

// The real field with snprintf: 8 significant digits decide the form; the F form shows 7
// significant digits in 11 columns and four blanks, the E form 8 digits. (The C library
// rounds ties to even, which the sampled values do not meet.)
int snprintf_real(char* out, float x) {
  if (!std::isfinite(x) || x == 0) return std::snprintf(out, 16, "%11.6f    ", x);
  char e[32];
  std::snprintf(e, sizeof e, "%.7e", static_cast<double>(x));
  const int p = std::atoi(std::strchr(e, 'e') + 1) + 1;
  if (p >= 0 && p <= 7) return std::snprintf(out, 16, "%11.*f    ", 7 - p, static_cast<double>(x));
  return std::snprintf(out, 16, "%15.7E", static_cast<double>(x));
}

void BM_ListRecord_snprintf(benchmark::State& state) {
  std::FILE* f = memory_stream();
  const std::vector<Point>& p = points();
  std::size_t k = 0;
  char record[96];
  for (auto _ : state) {
    const Point& q = p[k++ & 4095];
    int n = std::snprintf(record, sizeof record, " %12d %12d ", q.i, q.j);
    n += snprintf_real(record + n, q.lat);
    record[n++] = ' ';
    n += snprintf_real(record + n, q.lon);
    record[n++] = '\n';
    fwrite_unlocked(record, 1, static_cast<std::size_t>(n), f);
  }
  std::fclose(f);
}
BENCHMARK(BM_ListRecord_snprintf);

// The single conversions, each into the caller's memory as the writers convert.
void BM_put_g(benchmark::State& state) {
  const std::vector<Point>& p = points();
  std::size_t k = 0;
  char field[16];
  for (auto _ : state) {
    tavik::textio::put_g(p[k++ & 4095].lat, 15, 7, 2, field);
    benchmark::DoNotOptimize(field);
  }
}
BENCHMARK(BM_put_g);

void BM_put_i(benchmark::State& state) {
  const std::vector<Point>& p = points();
  std::size_t k = 0;
  char field[16];
  for (auto _ : state) {
    tavik::textio::put_i(p[k++ & 4095].i * 7919, 12, 1, field);
    benchmark::DoNotOptimize(field);
  }
}
BENCHMARK(BM_put_i);

void BM_put_f_7_2(benchmark::State& state) {
  const std::vector<Point>& p = points();
  std::size_t k = 0;
  char field[16];
  for (auto _ : state) {
    tavik::textio::put_f(p[k++ & 4095].lon, 7, 2, field);
    benchmark::DoNotOptimize(field);
  }
}
BENCHMARK(BM_put_f_7_2);

// Sanity: both sides build the same record text for the sampled points.
void check_same_records() {
  const std::vector<Point>& p = points();
  for (const Point& q : p) {
    for (const float x : {q.lat, q.lon}) {
      char s[32];
      snprintf_real(s, x);
      char field[16];
      tavik::textio::put_g(x, 15, 7, 2, field);
      const std::string_view t(field, 15);
      if (std::string_view(s) != t) {
        std::fprintf(stderr, "records differ for %.9g: [%s] [%.*s]\n", static_cast<double>(x), s,
                     static_cast<int>(t.size()), t.data());
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  check_same_records();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
