// The legacy transform by bands of rows gives every row bit for bit what the whole-grid call
// gives it: the running sum of the rotated latitude runs through the rows before the band.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry/transform.h"
#include "grid_cases.h"

namespace {

TEST(LegacyRows, EveryBandMatchesTheWholeGridBitForBit) {
  for (const tavik_test::GridCase& c : tavik_test::grid_cases()) {
    const tavik::geometry::GridParameters& p = c.p;
    const auto n = static_cast<std::size_t>(p.IM) * static_cast<std::size_t>(p.JM);
    std::vector<float> GLAT(n), GLON(n);
    tavik::geometry::geographic(GLAT.data(), GLON.data(), p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D,
                                p.TPH0D);
    for (int32_t rows : {1, 3, 64}) {
      std::vector<float> lat(static_cast<std::size_t>(rows) * p.IM);
      std::vector<float> lon(lat.size());
      for (int32_t J0 = 1; J0 <= p.JM; J0 += rows) {
        const int32_t got = std::min(rows, p.JM - J0 + 1);
        tavik::geometry::geographic_rows(lat.data(), lon.data(), p.IM, p.JM, p.DLMD, p.DPHD,
                                         p.TLM0D, p.TPH0D, J0, rows);
        const std::size_t offset = static_cast<std::size_t>(J0 - 1) * p.IM;
        const std::size_t bytes = static_cast<std::size_t>(got) * p.IM * sizeof(float);
        ASSERT_EQ(std::memcmp(lat.data(), GLAT.data() + offset, bytes), 0) << c.name << " " << J0;
        ASSERT_EQ(std::memcmp(lon.data(), GLON.data() + offset, bytes), 0) << c.name << " " << J0;
      }
    }
  }
}

}  // namespace
