// The computing half of the whole-run floor: the transform alone over a grid given on the
// command line, into freshly obtained fields, as a run does before it writes any record.
// Usage: tavik_floor_transform IM JM DLMD DPHD TLM0D TPH0D
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/transform.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s IM JM DLMD DPHD TLM0D TPH0D\n", argv[0]);
    return 2;
  }
  const int32_t IM = static_cast<int32_t>(std::strtol(argv[1], nullptr, 10));
  const int32_t JM = static_cast<int32_t>(std::strtol(argv[2], nullptr, 10));
  const float DLMD = std::strtof(argv[3], nullptr);
  const float DPHD = std::strtof(argv[4], nullptr);
  const float TLM0D = std::strtof(argv[5], nullptr);
  const float TPH0D = std::strtof(argv[6], nullptr);
  if (IM < 1 || JM < 1 || int64_t{IM} * JM > INT32_MAX) {
    std::fprintf(stderr, "%s: IM = %d, JM = %d not supported\n", argv[0], IM, JM);
    return 2;
  }
  const int64_t count = int64_t{IM} * JM;
  float* GLAT = static_cast<float*>(std::malloc(sizeof(float) * count));
  float* GLON = static_cast<float*>(std::malloc(sizeof(float) * count));
  if (GLAT == nullptr || GLON == nullptr) {
    std::fprintf(stderr, "%s: out of memory\n", argv[0]);
    return 1;
  }
  tavik::geometry::geographic(GLAT, GLON, IM, JM, DLMD, DPHD, TLM0D, TPH0D);

  // A checksum of one value per page of each field and of the last point: enough to keep the
  // call honest, too little to add to the time it measures.
  uint32_t sum = 0;
  auto add = [&sum](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    sum = sum * 31u + bits;
  };
  for (int64_t k = 0; k < count; k += 1024) {
    add(GLAT[k]);
    add(GLON[k]);
  }
  add(GLAT[count - 1]);
  add(GLON[count - 1]);
  std::printf("%d x %d points, checksum %08x\n", IM, JM, static_cast<unsigned>(sum));
  return 0;
}
