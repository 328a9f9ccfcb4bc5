// The check of the grid parameters every product relies on, each failure naming its items.
#include "products/parameter_check.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "products/output.h"

namespace tavik::products {

namespace {

// "NAME = VALUE: why", the value as the namelist's single-precision number.
std::string item(const char* name, double value, const char* why) {
  std::string s = std::string(name) + " = ";
  // Narrowed to float first, or a step of 0.1 held as a double would print as 0.10000000149011612.
  append_float(s, static_cast<float>(value));
  return s + ": " + why;
}

// "N1 = V1 and N2 = V2: why", why holding one %.9g for the extent found.
std::string items(const char* count_name, int count, const char* step_name, double step,
                  const char* why, double extent) {
  char text[256];
  // why is the format itself: it must take exactly one double, and a literal percent sign in it
  // must be doubled. Text beyond 255 characters is cut off.
  std::snprintf(text, sizeof text, why, extent);
  std::string s =
      std::string(count_name) + " = " + std::to_string(count) + " and " + step_name + " = ";
  append_float(s, static_cast<float>(step));
  return s + ": " + text;
}

std::string value_problem(const geometry::RotatedGrid& g) {
  const std::pair<const char*, double> values[] = {
      {"DLMD", g.DLMD()}, {"DPHD", g.DPHD()}, {"TLM0D", g.TLM0D()}, {"TPH0D", g.TPH0D()}};
  // Finiteness comes first because a NaN makes every comparison below false and would pass as a
  // good value.
  for (const auto& [name, value] : values) {
    if (!std::isfinite(value)) return item(name, value, "the parameters must be finite numbers");
  }
  if (g.DLMD() <= 0.0) return item("DLMD", g.DLMD(), "the steps must be positive");
  if (g.DPHD() <= 0.0) return item("DPHD", g.DPHD(), "the steps must be positive");
  if (std::fabs(g.TPH0D()) > 90.0)
    return item("TPH0D", g.TPH0D(), "a latitude must lie between -90 and 90");
  return "";
}

// Rows J = 0 and JM + 1 hold the cells' outer corners; columns -1 .. 2 IM those of a row.
std::string extent_problem(const geometry::RotatedGrid& g) {
  // Only the last row is tested, though the message speaks of +-90: this relies on the rows lying
  // evenly about rotated latitude 0.
  const double rows = g.mass_point(1, g.JM()).tph;
  if (rows >= 90.0)
    return items("JM", g.JM(), "DPHD", g.DPHD(),
                 "the rows reach rotated latitude %.9g: they must lie within +-90", rows);
  // Corners exactly at the pole are allowed, unlike points: a last row at 89.5 with corners at 90
  // passes.
  const double cells = g.mass_point(1, g.JM() + 1).tph;
  if (cells > 90.0)
    return items("JM", g.JM(), "DPHD", g.DPHD(),
                 "the cells reach rotated latitude %.9g, past the rotated pole, and overlap there",
                 cells);
  // Even rows are shifted east against odd ones, so the domain's easternmost point is sought in
  // row 2; a grid of one row has only row 1 to measure.
  const int64_t last_row = g.JM() >= 2 ? 2 : 1;
  const double span = g.mass_point(g.IM(), last_row).tlm - g.mass_point(1, 1).tlm;
  if (span >= 360.0)
    return items("IM", g.IM(), "DLMD", g.DLMD(),
                 "the rows span %.9g degrees of rotated longitude: they must span less than 360",
                 span);
  // Each cell is 2 DLMD wide. IM = 180 with DLMD = 1 gives exactly 360, where the row's two ends
  // just touch, and passes; DLMD = 1.001 gives 360.36 and is refused.
  const double row_cells = 2.0 * g.IM() * g.DLMD();
  if (row_cells > 360.0)
    return items("IM", g.IM(), "DLMD", g.DLMD(),
                 "the cells of a row span %.9g degrees of rotated longitude and overlap: they "
                 "may span 360 at most",
                 row_cells);
  return "";
}

}  // namespace

std::string parameter_problem(const geometry::RotatedGrid& g) {
  // The counts are checked first because the extent check asks for points in row JM and column IM.
  if (g.IM() < 1 || g.JM() < 1) {
    return "IM = " + std::to_string(g.IM()) + " and JM = " + std::to_string(g.JM()) +
           ": the grid has no points; IM and JM must be at least 1";
  }
  const std::string problem = value_problem(g);
  // Extents are computed only from values that passed, since a NaN extent would fail no comparison
  // and the grid would be accepted.
  return problem.empty() ? extent_problem(g) : problem;
}

}  // namespace tavik::products
