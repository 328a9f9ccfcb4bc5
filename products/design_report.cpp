// The designed grid's namelist with its comment lines, and the warnings about it.
#include "products/design_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "geometry/design.h"
#include "geometry/rotated_grid.h"
#include "products/output.h"

namespace tavik::products {

namespace {

// A tavik run's records and memory, as measured (README, Requirements): 59 bytes a record of
// fort.100; 8 bytes a point (two single-precision fields) and 3.3 MB besides.
constexpr double kRecordBytes = 59.0;
constexpr double kBytesPerPoint = 8.0;
constexpr double kFixedBytes = 3.3e6;

std::string format(const char* f, double a, double b = 0.0, double c = 0.0) {
  char s[256];
  std::snprintf(s, sizeof s, f, a, b, c);
  return s;
}

// The rotated latitude of the first row; the last lies as far north.
double first_row(const geometry::GridParameters& p) {
  return -((static_cast<double>(p.JM) - 1.0) / 2.0) * static_cast<double>(p.DPHD);
}

}  // namespace

std::string namelist_real(float value) {
  std::string s;
  append_float(s, value);
  // The reader rounds the text to double and then to single precision: the shortest text of
  // the float could, in principle, lie where that second rounding goes the other way.
  if (static_cast<float>(std::strtod(s.c_str(), nullptr)) != value) s = format("%.9g", value);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string design_namelist(const geometry::GridParameters& p, const std::string& how) {
  const double D = p.DLMD, P = p.DPHD;
  const geometry::Spacing s = geometry::spacing_at(D, P, 0.0);
  const double points = static_cast<double>(p.IM) * static_cast<double>(p.JM);
  std::string shown = how;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  std::string t = "! designed by tavik-grid --design " + shown + "\n";
  t +=
      format("! spacing at the centre, on the sphere of radius %.0f m:\n", geometry::kSphereRadius);
  t += format("!   %.9g km to the nearest neighbours (DLMD east and DPHD north)\n", s.nearest);
  t += format("!   %.9g km along a row (2 DLMD), %.9g km along a column (2 DPHD)\n", s.along_row,
              s.along_column);
  t += format("! %.0f x %.0f = %.0f mass points\n", p.IM, p.JM, points);
  t += format("! fort.100: %.0f bytes; a tavik run takes about %.1f MB of memory\n",
              kRecordBytes * points, (kBytesPerPoint * points + kFixedBytes) / 1e6);
  t += "&parmconf\n";
  t += "  im = " + std::to_string(p.IM) + ", jm = " + std::to_string(p.JM) + ",\n";
  t += "  dlmd = " + namelist_real(p.DLMD) + ", dphd = " + namelist_real(p.DPHD) + ",\n";
  t += "  tlm0d = " + namelist_real(p.TLM0D) + ", tph0d = " + namelist_real(p.TPH0D) + "\n";
  t += "/\n";
  return t;
}

std::vector<std::string> design_warnings(const geometry::GridParameters& p) {
  std::vector<std::string> w;
  if (p.IM < 100 || p.JM < 100)
    w.push_back(format("IM = %.0f and JM = %.0f: fewer than 100 points on a side", p.IM, p.JM));
  // The poles' rotated positions within the span of the rows.
  const geometry::RotatedGrid g(p);
  const double D = p.DLMD, south = first_row(p);
  for (const auto& [lat, name] : {std::pair{90.0, "North"}, std::pair{-90.0, "South"}}) {
    const geometry::RotatedPoint r = g.rotated(lat, 0.0);
    if (r.tph >= south && r.tph <= -south && r.tlm >= -(p.IM - 1.0) * D && r.tlm <= p.IM * D)
      w.push_back(std::string("the domain holds the ") + name + " Pole");
  }
  // Along a rotated parallel the spacing stays the same; it changes with the rotated latitude,
  // most between the centre and the first and last rows.
  const geometry::Spacing c = geometry::spacing_at(D, p.DPHD, 0.0);
  const geometry::Spacing e = geometry::spacing_at(D, p.DPHD, south);
  for (const auto& [at_centre, at_edge, what] :
       {std::tuple{c.nearest, e.nearest, "to the nearest neighbours"},
        std::tuple{c.along_row, e.along_row, "along a row"}}) {
    const double ratio = std::max(at_centre, at_edge) / std::min(at_centre, at_edge);
    if (ratio > 1.1)
      w.push_back(std::string("the spacing ") + what +
                  format(" is %.4g km at the centre and %.4g km at the first and last rows: "
                         "they differ by more than 10%%",
                         at_centre, at_edge));
  }
  return w;
}

}  // namespace tavik::products
