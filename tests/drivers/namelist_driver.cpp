// The statements that read the configuration, as the run sequence issues them: connect unit 1
// to NAMELIST_CONF, rewind it, read the group parmconf; then the six values on standard
// output (IM and JM in decimal, the reals as their IEEE single bits) and the end of the run.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "textio/report.h"
#include "textio/textio.h"

namespace {

void at(int32_t line) {
  textio::set_statement_location(line, "TAVIK", 5);
}

uint32_t bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

}  // namespace

int main() {
  int32_t im = 0, jm = 0;
  float dlmd = 0.0f, dphd = 0.0f, tlm0d = 0.0f, tph0d = 0.0f;
  const textio::NamelistItem items[] = {
      {"im", textio::ItemKind::integer32, &im},    {"jm", textio::ItemKind::integer32, &jm},
      {"dlmd", textio::ItemKind::real32, &dlmd},   {"dphd", textio::ItemKind::real32, &dphd},
      {"tlm0d", textio::ItemKind::real32, &tlm0d}, {"tph0d", textio::ItemKind::real32, &tph0d},
  };
  const textio::NamelistGroup parmconf{"parmconf", 8, items, 6};

  textio::OpenSpecifiers conf;
  conf.file = {"NAMELIST_CONF", 13};
  conf.status = {"OLD", 3};
  at(102);
  textio::open_unit(1, conf);
  at(103);
  textio::rewind_unit(1);
  at(104);
  textio::namelist_read(1, parmconf);
  std::printf("%d %d 0x%08X 0x%08X 0x%08X 0x%08X\n", im, jm, bits(dlmd), bits(dphd), bits(tlm0d),
              bits(tph0d));
  textio::end_run(0);
}
