// Points per second of the rotated E-grid transform on a 1000 x 1000 grid, next to a plain loop
// that only calls the five elementary functions of a point (cos of TLM, asin, cos and tan of
// the latitude, acos) on the same grid's arguments: the difference is the cost of the
// transform's own arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/transform.h"

namespace {

constexpr int32_t kIM = 1000;
constexpr int32_t kJM = 1000;
constexpr float kDLMD = 0.08f;
constexpr float kDPHD = 0.077f;
constexpr float kTLM0D = -97.0f;
constexpr float kTPH0D = 45.0f;

void BM_geographic(benchmark::State& state, int32_t im, int32_t jm) {
  const size_t n = static_cast<size_t>(im) * static_cast<size_t>(jm);
  std::vector<float> lat(n), lon(n);
  for (auto _ : state) {
    tavik::geometry::geographic(lat.data(), lon.data(), im, jm, kDLMD, kDPHD, kTLM0D, kTPH0D);
    benchmark::DoNotOptimize(lat.data());
    benchmark::DoNotOptimize(lon.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// The arguments the five functions see at each point of the grid, from the rotation computed
// in double precision.
struct Arguments {
  float tlm, sinphi, glat, coslam;
};

std::vector<Arguments> arguments(int32_t im, int32_t jm) {
  const double rad = M_PI / 180.0;
  const double phi0 = kTPH0D * rad;
  std::vector<Arguments> a;
  a.reserve(static_cast<size_t>(im) * static_cast<size_t>(jm));
  for (int64_t j = 1; j <= jm; ++j) {
    const double phi = (-(jm - 1.0) * 0.5 + (j - 1.0)) * kDPHD * rad;
    for (int64_t i = 1; i <= im; ++i) {
      const double lam = (-(im - 1.0) + 2.0 * (i - 1) + (j % 2 == 0 ? 1.0 : 0.0)) * kDLMD * rad;
      const double xr = std::cos(phi) * std::cos(lam);
      const double x = std::cos(phi0) * xr - std::sin(phi0) * std::sin(phi);
      const double y = std::cos(phi) * std::sin(lam);
      const double z = std::sin(phi0) * xr + std::cos(phi0) * std::sin(phi);
      a.push_back({static_cast<float>(lam), static_cast<float>(z), static_cast<float>(std::asin(z)),
                   static_cast<float>(x / std::hypot(x, y))});
    }
  }
  return a;
}

float cos_f(float x) {
  return static_cast<float>(std::cos(static_cast<double>(x)));
}
float tan_f(float x) {
  return static_cast<float>(std::tan(static_cast<double>(x)));
}

void BM_plain_elementary(benchmark::State& state, int32_t im, int32_t jm) {
  const std::vector<Arguments> args = arguments(im, jm);
  std::vector<float> lat(args.size()), lon(args.size());
  for (auto _ : state) {
    for (size_t k = 0; k < args.size(); ++k) {
      const Arguments& a = args[k];
      float c = cos_f(a.tlm);
      float t = tan_f(a.glat);
      float g = cos_f(a.glat);
      benchmark::DoNotOptimize(c);
      benchmark::DoNotOptimize(t);
      benchmark::DoNotOptimize(g);
      lat[k] = std::asin(a.sinphi);
      lon[k] = std::acos(a.coslam);
    }
    benchmark::DoNotOptimize(lat.data());
    benchmark::DoNotOptimize(lon.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(args.size()));
}

BENCHMARK_CAPTURE(BM_geographic, grid_1000x1000, kIM, kJM)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_plain_elementary, grid_1000x1000, kIM, kJM)->Unit(benchmark::kMillisecond);
// One row of a million points: no row shares the cached cos(TLM), so every point pays all five
// functions.
BENCHMARK_CAPTURE(BM_geographic, row_1000000x1, 1000000, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_plain_elementary, row_1000000x1, 1000000, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
