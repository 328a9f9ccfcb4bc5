// Setting up a domain: the centre that puts an area in the middle of the rotated frame, the
// least IM and JM that cover it, and the spacing of mass points on the grid's sphere.
#include "geometry/design.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tavik::geometry {

namespace {

struct Vector {
  double x, y, z;
};

Vector unit_vector(GeoPoint p) {
  double s_ph, c_ph, s_lm, c_lm;
  sincos_degrees(p.lat, s_ph, c_ph);
  sincos_degrees(p.lon, s_lm, c_lm);
  return {c_ph * c_lm, c_ph * s_lm, s_ph};
}

// The frame of a centre: a grid of that centre, whose other parameters play no part.
RotatedGrid frame_of(float TLM0D, float TPH0D) {
  GridParameters p;
  p.IM = 1, p.JM = 1, p.DLMD = 1.0f, p.DPHD = 1.0f, p.TLM0D = TLM0D, p.TPH0D = TPH0D;
  return RotatedGrid(p);
}

// How far the middle of the points' rotated extent lies from (middle, 0), degrees.
double off_centre(const RotatedBox& b, double middle) {
  return std::max(std::fabs(b.west + b.east - 2.0 * middle), std::fabs(b.south + b.north)) / 2.0;
}

// The least count n >= least with (n - offset) steps reaching `reach` degrees and kCoverSlack
// of a step more; in double, so that a count far beyond any grid's stays a number.
double least_count(double reach, double step, double offset, double least) {
  return std::max(least, offset + std::ceil(reach / step + kCoverSlack));
}

std::string text(const char* format, double a, double b = 0.0) {
  char s[200];
  std::snprintf(s, sizeof s, format, a, b);
  return s;
}

}  // namespace

double angle_between(GeoPoint a, GeoPoint b) {
  const Vector u = unit_vector(a), v = unit_vector(b);
  const double cx = u.y * v.z - u.z * v.y, cy = u.z * v.x - u.x * v.z, cz = u.x * v.y - u.y * v.x;
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), u.x * v.x + u.y * v.y + u.z * v.z) /
         kDegree;
}

RotatedBox rotated_box(const RotatedGrid& frame, const std::vector<GeoPoint>& points) {
  const double inf = std::numeric_limits<double>::infinity();
  RotatedBox b{inf, -inf, inf, -inf};
  for (const GeoPoint& g : points) {
    const RotatedPoint r = frame.rotated(g.lat, g.lon);
    b.south = std::min(b.south, r.tph), b.north = std::max(b.north, r.tph);
    // At a rotated pole every rotated longitude is the point's: none counts.
    if (std::fabs(r.tph) > 90.0 - 1e-9) continue;
    b.west = std::min(b.west, r.tlm), b.east = std::max(b.east, r.tlm);
  }
  return b;
}

namespace {

// Moves the centre to the middle of the points' rotated extent until it stays (in single
// precision), at most `steps` times: the frame turns with the centre, so one move is not quite
// the whole way. Keeps the centre that put the points nearest the middle.
void centre_on(const std::vector<GeoPoint>& points, double middle_tlm, int steps, float& TLM0D,
               float& TPH0D) {
  float lon = TLM0D, lat = TPH0D;
  double best = std::numeric_limits<double>::infinity();
  for (int step = 0; step < steps; ++step) {
    const RotatedGrid frame = frame_of(lon, lat);
    const RotatedBox b = rotated_box(frame, points);
    const double off = off_centre(b, middle_tlm);
    if (off < best) best = off, TLM0D = lon, TPH0D = lat;
    const GeoPoint middle =
        frame.geographic({(b.west + b.east) / 2.0 - middle_tlm, (b.south + b.north) / 2.0});
    const float next_lon = static_cast<float>(middle.lon),
                next_lat = static_cast<float>(middle.lat);
    if (next_lon == lon && next_lat == lat) break;
    lon = next_lon, lat = next_lat;
  }
}

}  // namespace

bool centre_of(const std::vector<GeoPoint>& points, double middle_tlm, float& TLM0D, float& TPH0D) {
  // A first guess: the direction of the points' mean. Points that surround the sphere have
  // none.
  Vector sum{0.0, 0.0, 0.0};
  for (const GeoPoint& p : points) {
    const Vector u = unit_vector(p);
    sum.x += u.x, sum.y += u.y, sum.z += u.z;
  }
  const double norm = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
  if (!(norm > 1e-9 * static_cast<double>(points.size()))) return false;
  TLM0D = static_cast<float>(std::atan2(sum.y, sum.x) / kDegree);
  TPH0D = static_cast<float>(std::atan2(sum.z, std::hypot(sum.x, sum.y)) / kDegree);
  // Of many points, every k-th (the edges walked in longer pieces) takes the centre most of the
  // way, all of them the rest.
  constexpr std::size_t most = 1 << 15;
  if (points.size() > most) {
    std::vector<GeoPoint> some;
    const std::size_t k = (points.size() + most - 1) / most;
    for (std::size_t i = 0; i < points.size(); i += k) some.push_back(points[i]);
    centre_on(some, middle_tlm, 100, TLM0D, TPH0D);
    centre_on(points, middle_tlm, 4, TLM0D, TPH0D);
  } else {
    centre_on(points, middle_tlm, 100, TLM0D, TPH0D);
  }
  return true;
}

Design design_grid(const std::vector<GeoPoint>& points, float DLMD, float DPHD, int64_t margin) {
  Design d;
  if (points.empty()) {
    d.error = "there is no point to cover";
    return d;
  }
  // The rectangle every row spans has its middle half a step east of the rotated origin.
  float TLM0D, TPH0D;
  if (!centre_of(points, DLMD / 2.0, TLM0D, TPH0D)) {
    d.error = "the area surrounds the sphere: no rotated frame has it on one side";
    return d;
  }
  const RotatedBox b = rotated_box(frame_of(TLM0D, TPH0D), points);
  const double dlmd = DLMD, dphd = DPHD, extra = 2.0 * static_cast<double>(margin);
  // Every row spans [-(IM - 2) DLMD, (IM - 1) DLMD]; the rows reach (JM - 1) / 2 DPHD north and
  // south.
  const double IM =
      extra + std::max(least_count(-b.west, dlmd, 2.0, 2.0), least_count(b.east, dlmd, 1.0, 2.0));
  const double JM =
      extra +
      std::max(2.0, 1.0 + std::ceil(2.0 * (std::max(-b.south, b.north) / dphd + kCoverSlack)));
  // The limits every product checks: rows within the rotated poles, spanning less than a turn.
  const double reach = (JM - 1.0) / 2.0 * dphd, span = (2.0 * IM - 1.0) * dlmd;
  if (!(reach < 90.0)) {
    d.error = text("the area needs rows reaching rotated latitude %.9g; they must stay within +-90",
                   reach);
    return d;
  }
  if (!(span < 360.0)) {
    d.error = text(
        "the area needs rows spanning %.9g degrees of rotated longitude; they must "
        "span less than 360",
        span);
    return d;
  }
  const double most = std::numeric_limits<int32_t>::max();
  if (IM > most || JM > most || IM * JM > most) {
    d.error =
        text("the area needs IM x JM = %.17g x %.17g mass points, more than 2147483647", IM, JM);
    return d;
  }
  d.p.IM = static_cast<int32_t>(IM), d.p.JM = static_cast<int32_t>(JM);
  d.p.DLMD = DLMD, d.p.DPHD = DPHD, d.p.TLM0D = TLM0D, d.p.TPH0D = TPH0D;
  return d;
}

double step_for_spacing(double km) {
  // The nearest neighbours at the centre, (0, 0) and (d, d) in rotated coordinates, lie c apart
  // with cos c = cos^2 d, that is sin d = sqrt(2) sin(c / 2): exact also for small c, and a
  // solution up to c = 90 degrees.
  const double c = km * 1000.0 / kSphereRadius;
  const double s = std::sqrt(2.0) * std::sin(c / 2.0);
  if (!(c > 0.0) || !(s <= 1.0)) return 0.0;
  return std::asin(s) / kDegree;
}

Spacing spacing_at(double DLMD, double DPHD, double tph) {
  const double km = kSphereRadius / 1000.0;
  return {km * angle_between({tph, 0.0}, {tph + DPHD, DLMD}) * kDegree,
          km * angle_between({tph, 0.0}, {tph, 2.0 * DLMD}) * kDegree,
          km * angle_between({tph, 0.0}, {tph + 2.0 * DPHD, 0.0}) * kDegree};
}

}  // namespace tavik::geometry
