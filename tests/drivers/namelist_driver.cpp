// The statements that read the configuration, as the run sequence issues them: connect unit 1
// to NAMELIST_CONF, rewind it, read the group parmconf; then the six values on standard
// output (IM and JM in decimal, the reals as their IEEE single bits) and the end of the run.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "run/read_parameters.h"
#include "textio/textio.h"

namespace {

uint32_t bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

}  // namespace

int main() {
  tavik::geometry::GridParameters p;
  tavik::run::read_parameters(p);
  std::printf("%d %d 0x%08X 0x%08X 0x%08X 0x%08X\n", p.IM, p.JM, bits(p.DLMD), bits(p.DPHD),
              bits(p.TLM0D), bits(p.TPH0D));
  tavik::textio::end_run(0);
}
