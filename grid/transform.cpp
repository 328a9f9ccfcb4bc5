// The rotated E-grid transform. Every operation is one single-precision operation, rounded on
// its own, in the grouping written; running sums are accumulated, never formed from an index.
#include "grid/transform.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#if defined(__FAST_MATH__)
#error "grid/transform.cpp must not be built with fast-math: its results must be bit-exact"
#endif
#if FLT_EVAL_METHOD != 0
#error "grid/transform.cpp needs float operations evaluated in float, without excess precision"
#endif

namespace grid {
namespace {

// pi/180 rounded to single precision.
constexpr float DTR = std::bit_cast<float>(0x3C8EFA35u);

// Sine, cosine and tangent: the double-precision library function of the exactly widened
// argument (its reduction is accurate over the whole finite range), rounded once to float.
inline float sin_f(float x) {
  return static_cast<float>(std::sin(static_cast<double>(x)));
}
inline float cos_f(float x) {
  return static_cast<float>(std::cos(static_cast<double>(x)));
}
inline float tan_f(float x) {
  return static_cast<float>(std::tan(static_cast<double>(x)));
}

// Columns handled together. Within a row TLM depends only on the point and the row's parity,
// so cos(TLM) and FACT are formed once per block and parity and reused by every row; a block
// keeps that cache on the stack (O(1) memory, nothing to allocate, nothing that can fail).
constexpr int64_t kBlock = 1024;

// What a row shares between its points, and the steps of one point.
struct Row {
  float S0C;  // STPH0 x CTPH
  float C0S;  // CTPH0 x STPH
  float CTPH;
  float CTPH0;
  float TTPH0;  // tan(TPH0)

  // SINPHI = cos(TLM) x (STPH0 x CTPH) + (CTPH0 x STPH).
  float SINPHI(float COSTLM) const { return COSTLM * S0C + C0S; }

  // COSLAM from cos(TLM), cos(GLAT) and tan(GLAT), clamped from above only (a NaN fails the
  // test COSLAM < 1 and becomes 1.0).
  float COSLAM(float COSTLM, float COSPHI, float TANPHI) const {
    const float c = (COSTLM * CTPH) / (COSPHI * CTPH0) - TANPHI * TTPH0;
    return c < 1.0f ? c : 1.0f;
  }
};

}  // namespace

void geographic(float* GLAT, float* GLON, int32_t IM, int32_t JM, float DLMD, float DPHD,
                float TLM0D, float TPH0D) {
  geographic_rows(GLAT, GLON, IM, JM, DLMD, DPHD, TLM0D, TPH0D, 1, JM);
}

void geographic_rows(float* GLAT, float* GLON, int32_t IM, int32_t JM, float DLMD, float DPHD,
                     float TLM0D, float TPH0D, int32_t J_first, int32_t rows) {
  if (IM < 1 || JM < 1 || rows < 1 || J_first < 1 || J_first > JM) return;
  const int64_t j_first = J_first;
  const int64_t j_last = std::min<int64_t>(JM, j_first + rows - 1);

  const float WBD = 0.0f - ((static_cast<float>(IM) - 1.0f) * DLMD);
  const float SBD = 0.0f - (((static_cast<float>(JM) - 1.0f) * 0.5f) * DPHD);
  const float TPH0 = DTR * TPH0D;
  const float WB = WBD * DTR;
  const float SB = SBD * DTR;
  const float DLM = DLMD * DTR;
  const float DPH = DPHD * DTR;
  const float TDLM = DLM + DLM;
  const float TPH_before = SB - DPH;  // TPH before the first row
  const float STPH0 = sin_f(TPH0);
  const float CTPH0 = cos_f(TPH0);
  const float TTPH0 = tan_f(TPH0);  // tan(TPH0), the same for every point
  const float TLM0 = TLM0D * DTR;   // the product TLM0D x DTR of the last step

  // TLM of each parity carried from block to block: parity 0 (odd rows) starts from
  // (WB - TDLM) + 0 x DLM, parity 1 (even rows) from (WB - TDLM) + 1 x DLM.
  const float row_start = WB - TDLM;
  float TLM_run[2] = {row_start + 0.0f * DLM, row_start + 1.0f * DLM};
  const int parities = JM >= 2 ? 2 : 1;

  const int64_t im = IM;
  // Equal blocks, so that no block is a small remainder that pays the per-row sine and cosine.
  const int64_t blocks = (im + kBlock - 1) / kBlock;
  const int64_t width = (im + blocks - 1) / blocks;

  float COSTLM[2][kBlock];
  float FACT[2][kBlock];

  for (int64_t i0 = 0; i0 < im; i0 += width) {
    const int64_t n = std::min(width, im - i0);
    for (int p = 0; p < parities; ++p) {
      float TLM = TLM_run[p];
      for (int64_t k = 0; k < n; ++k) {
        TLM = TLM + TDLM;
        COSTLM[p][k] = cos_f(TLM);
        FACT[p][k] = TLM > 0.0f ? -1.0f : 1.0f;
      }
      TLM_run[p] = TLM;
    }

    // TPH is the same running sum over the rows in every block, through the rows before the
    // first one asked for.
    float TPH = TPH_before;
    for (int64_t j = 1; j <= j_last; ++j) {
      TPH = TPH + DPH;
      if (j < j_first) continue;
      const float STPH = sin_f(TPH);
      const float CTPH = cos_f(TPH);
      const Row row = {STPH0 * CTPH, CTPH0 * STPH, CTPH, CTPH0, TTPH0};
      const int p = static_cast<int>((j + 1) % 2);
      const float* cos_tlm = COSTLM[p];
      const float* fact = FACT[p];
      float* lat = GLAT + (j - j_first) * im + i0;
      float* lon = GLON + (j - j_first) * im + i0;
      int64_t k = 0;
      // Two points at a time with their calls interleaved: a point's functions form a chain
      // (asin, then cos and tan of its result, then acos) and the other point's calls fill the
      // waits. Each point's own operations are unchanged.
      for (; k + 2 <= n; k += 2) {
        const float PHI0 = std::asin(row.SINPHI(cos_tlm[k]));
        const float PHI1 = std::asin(row.SINPHI(cos_tlm[k + 1]));
        const float COSPHI0 = cos_f(PHI0), COSPHI1 = cos_f(PHI1);
        const float TANPHI0 = tan_f(PHI0), TANPHI1 = tan_f(PHI1);
        const float ACOS0 = std::acos(row.COSLAM(cos_tlm[k], COSPHI0, TANPHI0));
        const float ACOS1 = std::acos(row.COSLAM(cos_tlm[k + 1], COSPHI1, TANPHI1));
        lat[k] = PHI0;
        lat[k + 1] = PHI1;
        lon[k] = ACOS0 * fact[k] - TLM0;
        lon[k + 1] = ACOS1 * fact[k + 1] - TLM0;
      }
      for (; k < n; ++k) {
        const float PHI = std::asin(row.SINPHI(cos_tlm[k]));
        lat[k] = PHI;
        lon[k] = std::acos(row.COSLAM(cos_tlm[k], cos_f(PHI), tan_f(PHI))) * fact[k] - TLM0;
      }
    }
  }
}

}  // namespace grid
