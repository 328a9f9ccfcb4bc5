// The rotated E-grid transform: its geometry against a double-precision rotation, hand-worked
// points to the bit, agreement with a direct point-by-point evaluation on wide grids, and the
// special values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/transform.h"

namespace {

constexpr float DTR = std::bit_cast<float>(0x3C8EFA35u);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kSentinel = 0x7FA5A5A5u;  // a signalling NaN no computation produces

uint32_t bits(float x) {
  return std::bit_cast<uint32_t>(x);
}
float flt(uint32_t b) {
  return std::bit_cast<float>(b);
}

// The elementary functions as the transform's contract defines them: the double-precision
// library function of the widened argument, rounded once.
float sin_f(float x) {
  return static_cast<float>(std::sin(static_cast<double>(x)));
}
float cos_f(float x) {
  return static_cast<float>(std::cos(static_cast<double>(x)));
}
float tan_f(float x) {
  return static_cast<float>(std::tan(static_cast<double>(x)));
}

struct Grid {
  int32_t IM, JM;
  float DLMD, DPHD, TLM0D, TPH0D;
};

struct Fields {
  int64_t im = 0;
  std::vector<float> lat, lon;
  float GLAT(int64_t i, int64_t j) const { return lat[(j - 1) * im + (i - 1)]; }
  float GLON(int64_t i, int64_t j) const { return lon[(j - 1) * im + (i - 1)]; }
};

// Runs the transform on fields prefilled with a sentinel.
Fields transform(const Grid& g) {
  Fields f;
  f.im = g.IM;
  const size_t n = static_cast<size_t>(g.IM) * static_cast<size_t>(g.JM);
  f.lat.assign(n, flt(kSentinel));
  f.lon.assign(n, flt(kSentinel));
  tavik::geometry::geographic(f.lat.data(), f.lon.data(), g.IM, g.JM, g.DLMD, g.DPHD, g.TLM0D,
                              g.TPH0D);
  return f;
}

// ---------------------------------------------------------------------------------------------
// Geometry: the rotated point (lambda', phi') turned by phi0 = TPH0D degrees about the axis
// through rotated longitude +-90 degrees, in double precision, as a unit vector:
//   x = cos(phi0) cos(phi') cos(lambda') - sin(phi0) sin(phi')
//   y = cos(phi') sin(lambda')
//   z = sin(phi0) cos(phi') cos(lambda') + cos(phi0) sin(phi')
// The geographic latitude is asin(z), the longitude east of the centre atan2(y, x); the
// transform's GLON is minus that, minus TLM0D. Positions here come from the index, not from
// running sums.
//
// The comparison is made where single precision is well conditioned: sin(GLAT) against z, the
// cosine of the transform's longitude difference against x / hypot(x, y), and the side of the
// centre where that is clear. The tolerance is twice a first-order bound of what single
// precision allows: the error of the running sums (half a unit of each partial sum, plus the
// rounded steps and start), carried through the geometry's own derivatives, plus one rounding
// per operation and elementary function, carried through the formula's derivatives (which
// grow as 1 / cos(GLAT) and 1 / cos(GLAT)^2 near the pole).
// ---------------------------------------------------------------------------------------------

constexpr double u = 0x1p-24;  // unit roundoff of single precision
constexpr double rad = M_PI / 180.0;

// Half a unit in the last place of a float near |x| (a little above, for the rounded result).
double half_ulp(double x) {
  x = std::fabs(x) * (1.0 + 0x1p-20);
  return x < 0x1p-126 ? 0x1p-150 : std::ldexp(1.0, std::ilogb(x) - 24);
}

struct Geo {
  double z, h, cl, sl;  // sine and cosine of the latitude, cosine and sine of the longitude
};

Geo rotate(double lam, double phi, double phi0) {
  const double xr = std::cos(phi) * std::cos(lam);
  const double x = std::cos(phi0) * xr - std::sin(phi0) * std::sin(phi);
  const double y = std::cos(phi) * std::sin(lam);
  Geo g;
  g.z = std::sin(phi0) * xr + std::cos(phi0) * std::sin(phi);
  g.h = std::hypot(x, y);
  g.cl = x / g.h;
  g.sl = y / g.h;
  return g;
}

// First derivatives, in absolute value, of the sine of the latitude and of the cosine of the
// longitude with respect to one of the three angles (central differences).
struct Slopes {
  double z, cl;
};
Slopes slopes(double lam, double phi, double phi0, int which) {
  constexpr double d = 1e-7;
  double a[3] = {lam, phi, phi0}, b[3] = {lam, phi, phi0};
  a[which] += d;
  b[which] -= d;
  const Geo p = rotate(a[0], a[1], a[2]), m = rotate(b[0], b[1], b[2]);
  return {std::fabs(p.z - m.z) / (2 * d), std::fabs(p.cl - m.cl) / (2 * d)};
}

struct GeometryCase {
  const char* name;
  Grid g;
};

const GeometryCase kGeometryCases[] = {
    {"regional mid-latitude", {65, 91, 0.15f, 0.14f, -97.5f, 40.5f}},
    {"near the pole", {41, 61, 0.25f, 0.25f, 10.0f, 82.0f}},
    {"over the pole", {41, 61, 0.25f, 0.25f, 170.0f, 86.3f}},
    {"southern, one row", {15, 1, 0.5f, 0.5f, -150.0f, -35.0f}},
    {"one column", {1, 15, 0.5f, 0.5f, 30.0f, 20.0f}},
    {"one point", {1, 1, 0.5f, 0.5f, 60.0f, 33.0f}},
    {"centre at 0, 0", {37, 37, 4.0f, 4.0f, 0.0f, 0.0f}},
};

TEST(TransformGeometry, MatchesDoublePrecisionRotation) {
  for (const auto& c : kGeometryCases) {
    SCOPED_TRACE(c.name);
    const Grid& g = c.g;
    const Fields f = transform(g);
    const double phi0 = g.TPH0D * rad, lam0 = g.TLM0D * rad;
    const double s0 = std::sin(phi0), c0 = std::cos(phi0), t0 = std::fabs(std::tan(phi0));
    const double dlm = g.DLMD * rad, dph = g.DPHD * rad;
    const double wb = -(g.IM - 1.0) * dlm, sb = -(g.JM - 1.0) * 0.5 * dph;
    const double d0 = 1.2 * u * std::fabs(phi0);  // TPH0 = DTR x TPH0D, DTR itself inexact
    int lon_checked = 0, side_checked = 0;
    for (int64_t j = 1; j <= g.JM; ++j) {
      const double start = wb - 2 * dlm + (j % 2 == 0 ? dlm : 0.0);
      // Error of the running TPH up to row j, and of the running TLM along the row.
      double dp = u * (3.2 * std::fabs(sb) + std::fabs(sb - dph)) + 1.2 * u * j * std::fabs(dph);
      for (int64_t k = 1; k <= j; ++k) dp += half_ulp(sb - dph + k * dph);
      double dl = u * (3.2 * std::fabs(wb) + std::fabs(wb - 2 * dlm) + std::fabs(start));
      const double phi = sb + (j - 1.0) * dph;
      for (int64_t i = 1; i <= g.IM; ++i) {
        const double lam = start + 2.0 * i * dlm;
        dl += half_ulp(lam) + 2.4 * u * std::fabs(dlm);
        const Geo r = rotate(lam, phi, phi0);
        const Slopes sl = slopes(lam, phi, phi0, 0), sp = slopes(lam, phi, phi0, 1),
                     s0p = slopes(lam, phi, phi0, 2);
        const double lat = f.GLAT(i, j);

        // SINPHI: nine roundings of values at most 1; then GLAT rounded by asinf.
        const double er = 9.0 * u;
        const double ez = sl.z * dl + sp.z * dp + s0p.z * d0 + er + r.h * 2.0 * u * std::fabs(lat);
        EXPECT_NEAR(std::sin(lat), r.z, 2.0 * ez) << "point " << i << ", " << j;

        if (r.h < 1e-6) continue;  // at the pole the longitude is undefined
        const double N = std::cos(lam) * std::cos(phi);
        const double Q = std::fabs(N) / (r.h * c0);
        const double T = std::sqrt(1.0 - r.h * r.h) / r.h * t0;
        const double dC_dphi = std::fabs(N * r.z - s0) / (c0 * r.h * r.h);
        const double ec = sl.cl * dl + sp.cl * dp + s0p.cl * d0 +
                          dC_dphi * (er / r.h + 2.0 * u * std::fabs(lat)) +
                          3.0 * u * std::fabs(N) / (r.h * c0) + 4.0 * u * Q + 3.0 * u * T + u +
                          4.0 * u * (std::fabs(lam0) + M_PI);
        const double dlam = -(static_cast<double>(f.GLON(i, j)) + lam0);
        if (std::isnan(dlam) && r.cl + 1.0 <= 2.0 * ec) continue;  // COSLAM rounded below -1
        EXPECT_NEAR(std::cos(dlam), r.cl, 2.0 * ec) << "point " << i << ", " << j;
        ++lon_checked;
        if (std::fabs(r.sl) > 4.0 * std::sqrt(2.0 * ec)) {
          EXPECT_EQ(std::sin(dlam) > 0.0, r.sl > 0.0) << "side, point " << i << ", " << j;
          ++side_checked;
        }
      }
    }
    EXPECT_GT(lon_checked, g.IM * g.JM / 2);
    if (g.IM > 1) {
      EXPECT_GT(side_checked, g.IM * g.JM / 4);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hand-worked points. DTR = m * 2^-29 with the odd 24-bit significand m = 0x8EFA35, so power
// of two multiples of DTR are exact, and a sum such as -3m * 2^k needs 25 bits: 3m = 0x1ACEE9F
// is odd, lies half-way between two floats and rounds to the even neighbour 3m + 1 (its half,
// 0xD67750, is even). Likewise 2m + 1 rounds to 2m + 2.
// ---------------------------------------------------------------------------------------------

// 90 x DTR: 90m = 0x3243F6A2 (30 bits) drops six bits 0b100010 (above half) and rounds up to
// 0xC90FDB * 2^-23, the float nearest pi/2.
constexpr uint32_t kHalfPi = 0x3FC90FDBu;

TEST(TransformHandWorked, NinetyDegreesIsFloatHalfPi) {
  volatile float d = 90.0f;
  EXPECT_EQ(bits(d * DTR), kHalfPi);
}

// IM = 3, JM = 3, DLMD = 64, DPHD = 1, TLM0D = 90, TPH0D = 0.
//   WBD = 0 - (2 x 64) = -128, WB = -128 DTR; DLM = 64 DTR, TDLM = 128 DTR (all exact).
//   SBD = 0 - ((2 x 0.5) x 1) = -1, SB = -DTR, DPH = DTR: TPH = -2 DTR, row 1 at -DTR, row 2
//   at +0 (exact).
//   TPH0 = 0: STPH0 = +0, CTPH0 = 1, tan(TPH0) = +0.
const Grid kHandGrid = {3, 3, 64.0f, 1.0f, 90.0f, 0.0f};

TEST(TransformHandWorked, FirstPointOfAnOddRow) {
  // Row 1 starts at (WB - TDLM) + 0 x DLM = -256 DTR; point 1 at -256 DTR + 128 DTR = -128 DTR,
  // which is 0x400EFA35 with the sign set (exponent of DTR raised by 7). FACT = 1.
  const float TLM = flt(0xC00EFA35u);
  ASSERT_EQ(TLM, -128.0f * DTR);
  // TPH = -DTR. SINPHI = cos(TLM) x (0 x CTPH) + 1 x STPH: cos(TLM) < 0 makes the first term
  // -0, and -0 + STPH = STPH.
  const float STPH = sin_f(-DTR);
  const float CTPH = cos_f(-DTR);
  const float PHI = std::asin(STPH);
  // COSLAM = (cos(TLM) x CTPH) / (cos(GLAT) x 1) - tan(GLAT) x (+0); GLAT < 0 makes the
  // product -0, and q - (-0) = q. The quotient is about -0.62: no clamp.
  volatile float num = cos_f(TLM) * CTPH;
  volatile float COSLAM = num / cos_f(PHI);
  ASSERT_LT(COSLAM, 0.0f);
  volatile float ac = std::acos(COSLAM);
  const float lon = ac - flt(kHalfPi);

  const Fields f = transform(kHandGrid);
  EXPECT_EQ(bits(f.GLAT(1, 1)), bits(PHI));
  EXPECT_EQ(bits(f.GLON(1, 1)), bits(lon));
}

TEST(TransformHandWorked, FirstPointOfAnEvenRow) {
  // Row 2 starts at -256 DTR + 1 x 64 DTR = -3m * 2^-23, which rounds to -(3m + 1) * 2^-23;
  // point 1 at -(3m + 1) * 2^-23 + 2m * 2^-23 = -(m + 1) * 2^-23 exactly: one unit in the last
  // place beyond -64 DTR (0xBF8EFA35), where the index formula WB + DLM would land.
  const float TLM = flt(0xBF8EFA36u);
  {
    volatile float start = -256.0f * DTR;
    volatile float dlm = 64.0f * DTR;
    volatile float s = start + dlm;
    volatile float t = s + 128.0f * DTR;
    ASSERT_EQ(bits(t), bits(TLM)) << "the derivation above";
  }
  // TPH = +0: STPH = +0, CTPH = 1, SINPHI = c x (0 x 1) + 1 x 0 = +0 (c > 0), GLAT = +0.
  // COSLAM = (c x 1) / (1 x 1) - 0 x 0 = c < 1. FACT = 1.
  const float c = cos_f(TLM);
  volatile float ac = std::acos(c);
  const float lon = ac - flt(kHalfPi);
  // The one unit in TLM shows in the result: cos is steep at 64 degrees.
  volatile float ac_index = std::acos(cos_f(flt(0xBF8EFA35u)));
  ASSERT_NE(bits(ac_index - flt(kHalfPi)), bits(lon));

  const Fields f = transform(kHandGrid);
  EXPECT_EQ(bits(f.GLAT(1, 2)), 0u);
  EXPECT_EQ(bits(f.GLON(1, 2)), bits(lon));
}

TEST(TransformHandWorked, CentreOfAnOddSizedGrid) {
  // IM = 5, JM = 5, DLMD = DPHD = 0.5, TLM0D = -90, TPH0D = 0; the centre is point (3, 3).
  // Along row 3 (odd), in units of 2^-29: WB = -2m, TDLM = m, start (WB - TDLM) + 0 = -3m ->
  // -(3m + 1); then -(2m + 1) -> -(2m + 2); -(m + 2); -2. So TLM = -2^-28, not 0.
  // Over the rows, in units of 2^-30: SB = -2m, DPH = m, TPH = -3m -> -(3m + 1); row 1
  // -(2m + 2), row 2 -(m + 2), row 3 -2. So TPH = -2^-29.
  // sin(-2^-29) = -2^-29 and cos(-2^-29) = cos(-2^-28) = 1 (the next terms are far below half
  // a unit). SINPHI = 1 x (0 x 1) + 1 x (-2^-29) = -2^-29, GLAT = asin(-2^-29) = -2^-29.
  // COSLAM = (1 x 1) / (1 x 1) - (-2^-29 x +0) = 1 - (-0) = 1, kept at 1.0; acos(1) = +0;
  // FACT = 1 (TLM < 0); GLON = +0 - (-90 x DTR) = pi/2 in float.
  const Fields f = transform({5, 5, 0.5f, 0.5f, -90.0f, 0.0f});
  EXPECT_EQ(bits(f.GLAT(3, 3)), 0xB1000000u);  // -2^-29
  EXPECT_EQ(bits(f.GLON(3, 3)), kHalfPi);
}

TEST(TransformHandWorked, SinglePointGridIsItsCentre) {
  // IM = JM = 1: TLM = (0 - TDLM) + 0 x DLM + TDLM = +0 and TPH = (0 - DPH) + DPH = +0, so
  // SINPHI = 1 x (STPH0 x 1) + CTPH0 x 0 = STPH0 and, when asin(STPH0) gives TPH0 back,
  // COSLAM = 1 / (CTPH0 x CTPH0) - tan(TPH0) x tan(TPH0): 1 in exact arithmetic, off by the
  // roundings in single precision. FACT = 1.
  struct Case {
    float TPH0D, TLM0D;
    uint32_t coslam;  // the rounded COSLAM before the clamp
    uint32_t glon;
  };
  const Case cases[] = {
      // TPH0 = 2 DTR: COSLAM = 1 - 2^-24 escapes the clamp; acos(1 - 2^-24) is sqrt(2^-23)
      // rounded, sqrt(2) x 2^-12 = 0x1.6a09e6p-12: the centre moves by 0.02 degrees.
      {2.0f, 0.0f, 0x3F7FFFFFu, 0x39B504F3u},
      // TPH0 = 20 DTR: COSLAM = 1 + 2^-23 is clamped to 1; GLON = +0 - (-90 x DTR).
      {20.0f, -90.0f, 0x3F800001u, kHalfPi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TPH0D);
    volatile float t = c.TPH0D;
    const float TPH0 = DTR * t;
    ASSERT_EQ(std::asin(sin_f(TPH0)), TPH0);
    const float c0 = cos_f(TPH0);
    const float t0 = tan_f(TPH0);
    volatile float d = c0 * c0;
    volatile float q = 1.0f / d;
    volatile float tt = t0 * t0;
    volatile float coslam = q - tt;
    ASSERT_EQ(bits(coslam), c.coslam) << "the library's cos and tan at TPH0";
    const Fields f = transform({1, 1, 1.0f, 1.0f, c.TLM0D, c.TPH0D});
    EXPECT_EQ(bits(f.GLAT(1, 1)), bits(TPH0));
    EXPECT_EQ(bits(f.GLON(1, 1)), c.glon);
  }
}

// ---------------------------------------------------------------------------------------------
// A direct evaluation of every point, each step one separately rounded operation in a volatile
// temporary, with the running sums kept point by point and nothing reused between rows. The
// transform reuses values across rows and works in blocks of columns; it must agree to the bit.
// ---------------------------------------------------------------------------------------------

void direct(const Grid& g, std::vector<float>& lat, std::vector<float>& lon) {
  volatile float im1 = static_cast<float>(g.IM) - 1.0f;
  volatile float jm1 = static_cast<float>(g.JM) - 1.0f;
  volatile float WBD = 0.0f - (im1 * g.DLMD);
  volatile float half = jm1 * 0.5f;
  volatile float SBD = 0.0f - (half * g.DPHD);
  volatile float TPH0 = DTR * g.TPH0D;
  volatile float WB = WBD * DTR, SB = SBD * DTR;
  volatile float DLM = g.DLMD * DTR, DPH = g.DPHD * DTR;
  volatile float TDLM = DLM + DLM;
  volatile float TPH = SB - DPH;
  const float STPH0 = sin_f(TPH0), CTPH0 = cos_f(TPH0);
  for (int64_t j = 1; j <= g.JM; ++j) {
    volatile float w = WB - TDLM;
    volatile float off = static_cast<float>((j + 1) % 2) * DLM;
    volatile float TLM = w + off;
    TPH = TPH + DPH;
    const float STPH = sin_f(TPH), CTPH = cos_f(TPH);
    for (int64_t i = 1; i <= g.IM; ++i) {
      TLM = TLM + TDLM;
      volatile float a = STPH0 * CTPH;
      volatile float b = cos_f(TLM) * a;
      volatile float e = CTPH0 * STPH;
      volatile float SINPHI = b + e;
      volatile float PHI = std::asin(static_cast<float>(SINPHI));
      volatile float n = cos_f(TLM) * CTPH;
      volatile float dd = cos_f(PHI) * CTPH0;
      volatile float qq = n / dd;
      volatile float tt = tan_f(PHI) * tan_f(TPH0);
      volatile float COSLAM = qq - tt;
      if (!(COSLAM < 1.0f)) COSLAM = 1.0f;
      volatile float FACT = TLM > 0.0f ? -1.0f : 1.0f;
      volatile float p1 = std::acos(static_cast<float>(COSLAM)) * FACT;
      volatile float p2 = g.TLM0D * DTR;
      const size_t k = static_cast<size_t>((j - 1) * g.IM + (i - 1));
      lat[k] = PHI;
      lon[k] = p1 - p2;
    }
  }
}

const Grid kDirectCases[] = {
    {2500, 5, 0.0371f, 0.0293f, -97.3f, 41.7f},  // three blocks of columns
    {1025, 4, 0.13f, 0.11f, 12.5f, -63.2f},      // two blocks
    {1024, 3, 0.3f, 0.7f, 179.9f, 10.1f},
    {3000, 1, 0.05f, 0.3f, -45.0f, 89.0f},  // one row only: odd parity alone
    {41, 61, 0.25f, 0.25f, 170.0f, 86.3f},  // over the pole, NaN longitudes included
    {1, 7, 0.7f, 0.9f, 5.0f, 5.0f},
    {7, 1, 0.7f, 0.9f, 5.0f, 5.0f},
    {2, 2, -1.5f, -2.5f, 300.0f, -30.0f},  // negative steps
    {5, 6, 1e-30f, 1e-30f, 0.0f, 45.0f},   // steps too small to move the sums
    {3, 3, 90.0f, 38.0f, 0.0f, 0.0f},      // COSLAM below -1 at the corners
};

TEST(TransformDirect, AgreesBitForBitWithPointByPointEvaluation) {
  for (const Grid& g : kDirectCases) {
    SCOPED_TRACE(testing::Message() << "IM " << g.IM << " JM " << g.JM << " DLMD " << g.DLMD);
    const Fields f = transform(g);
    std::vector<float> lat(f.lat.size()), lon(f.lon.size());
    direct(g, lat, lon);
    int64_t bad = 0;
    for (size_t k = 0; k < lat.size(); ++k) {
      if (bits(lat[k]) != bits(f.lat[k]) || bits(lon[k]) != bits(f.lon[k])) {
        if (++bad <= 5) {
          ADD_FAILURE() << "point " << k % g.IM + 1 << ", " << k / g.IM + 1 << ": " << f.lat[k]
                        << " " << f.lon[k] << " expected " << lat[k] << " " << lon[k];
        }
      }
    }
    EXPECT_EQ(bad, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Special values.
// ---------------------------------------------------------------------------------------------

TEST(TransformSpecial, EmptyGridWritesNothing) {
  const int32_t sizes[][2] = {{0, 5},         {5, 0},        {-1, 3},
                              {3, -1},        {0, 0},        {INT32_MIN, INT32_MIN},
                              {INT32_MIN, 4}, {4, INT32_MIN}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
    std::vector<float> lat(64, flt(kSentinel)), lon(64, flt(kSentinel));
    tavik::geometry::geographic(lat.data(), lon.data(), s[0], s[1], 1.0f, 1.0f, 0.0f, 45.0f);
    for (size_t k = 0; k < lat.size(); ++k) {
      ASSERT_EQ(bits(lat[k]), kSentinel);
      ASSERT_EQ(bits(lon[k]), kSentinel);
    }
  }
}

// A NaN or infinite parameter. On a 3 x 2 grid with DLMD = 1 the odd row lies at TLM = -2 DTR,
// +0, 2 DTR (FACT 1, 1, -1) and the even row at -DTR, DTR, 3 DTR (FACT 1, -1, -1). A NaN GLAT
// makes COSLAM NaN, clamped to 1, acos(1) = +0, so GLON = (+-0) - TLM0D x DTR with the sign of
// FACT; with TLM0D = 0 that is +0 or -0.
constexpr uint32_t kAnyNaN = 1;  // marks "a NaN" in the table
constexpr uint32_t kFinite = 2;  // marks "a finite value"
constexpr uint32_t P0 = 0x00000000u, M0 = 0x80000000u;
constexpr uint32_t kMinusHalfPi = 0xBFC90FDBu, kPlusInf = 0x7F800000u, kMinusInf = 0xFF800000u;

struct SpecialCase {
  const char* name;
  Grid g;
  uint32_t lat[6];  // points (1,1), (2,1), (3,1), (1,2), (2,2), (3,2)
  uint32_t lon[6];
};

const SpecialCase kSpecialCases[] = {
    {"TPH0D NaN",
     {3, 2, 1.0f, 1.0f, 0.0f, kNaN},
     {kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN},
     {P0, P0, M0, P0, M0, M0}},
    {"TPH0D NaN, TLM0D 90",
     {3, 2, 1.0f, 1.0f, 90.0f, kNaN},
     {kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN},
     {kMinusHalfPi, kMinusHalfPi, kMinusHalfPi, kMinusHalfPi, kMinusHalfPi, kMinusHalfPi}},
    {"TPH0D infinite",
     {3, 2, 1.0f, 1.0f, 0.0f, kInf},
     {kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN},
     {P0, P0, M0, P0, M0, M0}},
    {"DPHD NaN",
     {3, 2, 1.0f, kNaN, 0.0f, 30.0f},
     {kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN},
     {P0, P0, M0, P0, M0, M0}},
    // JM - 1 = 1: SBD = 0 - (0.5 x inf) = -inf, TPH = -inf - inf, then -inf + inf = NaN.
    {"DPHD infinite",
     {3, 2, 1.0f, kInf, 0.0f, 30.0f},
     {kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN},
     {P0, P0, M0, P0, M0, M0}},
    // A NaN TLM fails TLM > 0: FACT = 1 everywhere.
    {"DLMD NaN",
     {3, 2, kNaN, 1.0f, 0.0f, 30.0f},
     {kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN},
     {P0, P0, P0, P0, P0, P0}},
    // WB = TDLM = inf: odd rows -inf + 0 x inf = NaN, even rows -inf + inf = NaN.
    {"DLMD infinite",
     {3, 2, kInf, 1.0f, 0.0f, 30.0f},
     {kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN},
     {P0, P0, P0, P0, P0, P0}},
    {"TLM0D NaN",
     {3, 2, 1.0f, 1.0f, kNaN, 30.0f},
     {kFinite, kFinite, kFinite, kFinite, kFinite, kFinite},
     {kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN, kAnyNaN}},
    {"TLM0D +inf",
     {3, 2, 1.0f, 1.0f, kInf, 30.0f},
     {kFinite, kFinite, kFinite, kFinite, kFinite, kFinite},
     {kMinusInf, kMinusInf, kMinusInf, kMinusInf, kMinusInf, kMinusInf}},
    {"TLM0D -inf",
     {3, 2, 1.0f, 1.0f, -kInf, 30.0f},
     {kFinite, kFinite, kFinite, kFinite, kFinite, kFinite},
     {kPlusInf, kPlusInf, kPlusInf, kPlusInf, kPlusInf, kPlusInf}},
};

void expect_value(uint32_t want, float got, const char* what, int k) {
  SCOPED_TRACE(testing::Message() << what << " of point " << k % 3 + 1 << ", " << k / 3 + 1);
  if (want == kAnyNaN) {
    EXPECT_TRUE(std::isnan(got)) << got;
  } else if (want == kFinite) {
    EXPECT_TRUE(std::isfinite(got)) << got;
  } else {
    EXPECT_EQ(bits(got), want) << got;
  }
}

TEST(TransformSpecial, NaNAndInfiniteParameters) {
  for (const auto& c : kSpecialCases) {
    SCOPED_TRACE(c.name);
    const Fields f = transform(c.g);
    for (int k = 0; k < 6; ++k) {
      expect_value(c.lat[k], f.lat[k], "GLAT", k);
      expect_value(c.lon[k], f.lon[k], "GLON", k);
    }
  }
}

TEST(TransformSpecial, SinOfLatitudeAboveOneGivesNaNLatitude) {
  // IM = 1, JM = 3, DPHD = 4, TPH0D = 86, TLM0D = 90: TLM = +0 (cos 1, FACT 1), and row 3 at
  // TPH = ((-8 DTR + 4 DTR) + 4 DTR) + 4 DTR = 4 DTR (exact), 90 degrees from the pole side.
  volatile float t = 86.0f;
  const float TPH0 = DTR * t;
  const float TPH = 4.0f * DTR;
  volatile float a = sin_f(TPH0) * cos_f(TPH);
  volatile float b = 1.0f * a;
  volatile float e = cos_f(TPH0) * sin_f(TPH);
  volatile float SINPHI = b + e;
  ASSERT_GT(SINPHI, 1.0f) << "the rounding carries SINPHI past 1";
  const Fields f = transform({1, 3, 1.0f, 4.0f, 90.0f, 86.0f});
  EXPECT_TRUE(std::isnan(f.GLAT(1, 3)));
  EXPECT_EQ(bits(f.GLON(1, 3)), kMinusHalfPi);  // +0 - 90 x DTR
  EXPECT_TRUE(std::isfinite(f.GLAT(1, 2)));
}

TEST(TransformSpecial, CosineOfLongitudeBelowMinusOneGivesNaNLongitude) {
  // IM = 3, JM = 3, DLMD = 90, DPHD = 38, at the centre 0, 0. WB = -180 DTR = -pi (float),
  // TDLM = pi (float): row 1 at -2 pi + 0 + pi = -pi (exact), cos(-pi) = -1 in float. TPH =
  // ((-38 DTR) - 38 DTR) + 38 DTR = -38 DTR (exact). With TPH0 = 0, SINPHI = STPH and
  // COSLAM = (-1 x CTPH) / cos(asin(STPH)) - 0, which the roundings push below -1.
  volatile float d = 38.0f;
  const float TPH = 0.0f - d * DTR;
  const float TLM = flt(0xC0490FDBu);
  ASSERT_EQ(cos_f(TLM), -1.0f);
  const float PHI = std::asin(sin_f(TPH));
  volatile float n = -1.0f * cos_f(TPH);
  volatile float q = n / cos_f(PHI);
  ASSERT_LT(q, -1.0f);
  const Fields f = transform({3, 3, 90.0f, 38.0f, 0.0f, 0.0f});
  EXPECT_EQ(bits(f.GLAT(1, 1)), bits(PHI));
  EXPECT_TRUE(std::isnan(f.GLON(1, 1)));
  EXPECT_TRUE(std::isnan(f.GLON(3, 1)));  // at +pi, the other side
  EXPECT_TRUE(std::isfinite(f.GLON(2, 1)));
}

TEST(TransformSpecial, OneColumnSidesOfTheCentre) {
  // IM = 1: the odd rows' point lies at TLM = (0 - TDLM) + TDLM = +0 (FACT 1), the even rows'
  // at DLM > 0 (FACT -1). With TPH0D NaN every GLAT is NaN and GLON = +0 or -0 shows FACT.
  const Fields f = transform({1, 4, 0.5f, 0.5f, 0.0f, kNaN});
  EXPECT_EQ(bits(f.GLON(1, 1)), P0);
  EXPECT_EQ(bits(f.GLON(1, 2)), M0);
  EXPECT_EQ(bits(f.GLON(1, 3)), P0);
  EXPECT_EQ(bits(f.GLON(1, 4)), M0);
}

TEST(TransformSpecial, RepeatedCallGivesIdenticalFields) {
  const Grid g = {1500, 3, 0.07f, 0.05f, -100.0f, 50.0f};
  const Fields a = transform(g);
  const Fields b = transform(g);
  for (size_t k = 0; k < a.lat.size(); ++k) {
    ASSERT_EQ(bits(a.lat[k]), bits(b.lat[k]));
    ASSERT_EQ(bits(a.lon[k]), bits(b.lon[k]));
  }
}

}  // namespace
