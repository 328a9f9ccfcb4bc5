// The rotated E-grid transform. Every operation is one single-precision operation, rounded on
// its own, in the grouping written; running sums are accumulated, never formed from an index.
#include "geometry/transform.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#if defined(__FAST_MATH__)
#error "geometry/transform.cpp must not be built with fast-math: its results must be bit-exact"
#endif
#if FLT_EVAL_METHOD != 0
#error "geometry/transform.cpp needs float operations evaluated in float, without excess precision"
#endif

namespace tavik::geometry {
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

// What every point of a grid shares.
struct Constants {
  float DPH;
  float TDLM;
  float TPH_before;     // TPH before the first row
  float TLM_before[2];  // TLM before the first column, odd rows (0) and even rows (1)
  float STPH0;
  float CTPH0;
  float TTPH0;  // tan(TPH0), the same for every point
  float TLM0;   // the product TLM0D x DTR of the last step
};

Constants constants(int32_t IM, int32_t JM, float DLMD, float DPHD, float TLM0D, float TPH0D) {
  const float WBD = 0.0f - ((static_cast<float>(IM) - 1.0f) * DLMD);
  const float SBD = 0.0f - (((static_cast<float>(JM) - 1.0f) * 0.5f) * DPHD);
  const float TPH0 = DTR * TPH0D;
  const float WB = WBD * DTR;
  const float SB = SBD * DTR;
  const float DLM = DLMD * DTR;
  const float DPH = DPHD * DTR;
  const float TDLM = DLM + DLM;
  // Odd rows start from (WB - TDLM) + 0 x DLM, even rows from (WB - TDLM) + 1 x DLM.
  const float row_start = WB - TDLM;
  return {DPH,         TDLM,        SB - DPH,    {row_start + 0.0f * DLM, row_start + 1.0f * DLM},
          sin_f(TPH0), cos_f(TPH0), tan_f(TPH0), TLM0D * DTR};
}

// The running sum of TLM over n columns, from its value before the first: cos(TLM) and the sign
// factor of every column into cos_tlm and fact; returns TLM at the last column. The one kernel
// of both column loops (geographic's blocks and RowTransform's tables), so that the threaded
// run's values cannot drift from geographic's.
inline float column_tables(float TLM, float TDLM, int64_t n, float* cos_tlm, float* fact) {
  for (int64_t k = 0; k < n; ++k) {
    TLM = TLM + TDLM;
    cos_tlm[k] = cos_f(TLM);
    fact[k] = TLM > 0.0f ? -1.0f : 1.0f;
  }
  return TLM;
}

// The n points of one row (or of a block of one) whose cos(TLM) and sign factor are given,
// into lat and lon: every point's operations in the order written; two points at a time with
// their calls interleaved, because a point's functions form a chain (asin, then cos and tan of
// its result, then acos) and the other point's calls fill the waits.
inline void row_points(const Row& row, const float* cos_tlm, const float* fact, int64_t n,
                       float TLM0, float* lat, float* lon) {
  int64_t k = 0;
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

// The row of latitude TPH.
inline Row make_row(float TPH, float STPH0, float CTPH0, float TTPH0) {
  const float STPH = sin_f(TPH);
  const float CTPH = cos_f(TPH);
  return {STPH0 * CTPH, CTPH0 * STPH, CTPH, CTPH0, TTPH0};
}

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

  const Constants c = constants(IM, JM, DLMD, DPHD, TLM0D, TPH0D);
  const float TLM0 = c.TLM0;

  // TLM of each parity carried from block to block.
  float TLM_run[2] = {c.TLM_before[0], c.TLM_before[1]};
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
      TLM_run[p] = column_tables(TLM_run[p], c.TDLM, n, COSTLM[p], FACT[p]);
    }

    // TPH is the same running sum over the rows in every block, through the rows before the
    // first one asked for.
    float TPH = c.TPH_before;
    for (int64_t j = 1; j <= j_last; ++j) {
      TPH = TPH + c.DPH;
      if (j < j_first) continue;
      const Row row = make_row(TPH, c.STPH0, c.CTPH0, c.TTPH0);
      const int p = static_cast<int>((j + 1) % 2);
      row_points(row, COSTLM[p], FACT[p], n, TLM0, GLAT + (j - j_first) * im + i0,
                 GLON + (j - j_first) * im + i0);
    }
  }
}

bool RowTransform::prepare(int32_t IM, int32_t JM, float DLMD, float DPHD, float TLM0D,
                           float TPH0D) {
  if (IM < 1 || JM < 1) return false;
  const int64_t im = IM;
  // From malloc, which reports storage it cannot have by a null pointer whatever new handler
  // the program has installed: without the tables the caller still has geographic.
  auto* tables = static_cast<float*>(std::malloc(static_cast<std::size_t>(4 * im) * sizeof(float)));
  if (tables == nullptr) return false;
  tables_.reset(tables);
  const Constants c = constants(IM, JM, DLMD, DPHD, TLM0D, TPH0D);
  // The running sums of TLM over the columns, as geographic carries them from block to block.
  for (int p = 0; p < 2; ++p) {
    float* cos_tlm = tables + 2 * p * im;
    column_tables(c.TLM_before[p], c.TDLM, im, cos_tlm, cos_tlm + im);
  }
  im_ = im;
  DPH_ = c.DPH;
  first_TPH_ = c.TPH_before + c.DPH;
  STPH0_ = c.STPH0;
  CTPH0_ = c.CTPH0;
  TTPH0_ = c.TTPH0;
  TLM0_ = c.TLM0;
  return true;
}

void RowTransform::row_segment(int32_t J, float TPH, int64_t i0, int64_t n, float* lat,
                               float* lon) const {
  const Row row = make_row(TPH, STPH0_, CTPH0_, TTPH0_);
  const float* cos_tlm = tables_.get() + 2 * ((J + 1) % 2) * im_ + i0;
  row_points(row, cos_tlm, cos_tlm + im_, n, TLM0_, lat, lon);
}

}  // namespace tavik::geometry
