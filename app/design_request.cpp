// The options of --design read into a DesignRequest: the area, the spacing or the steps, the
// margin and the output, each value checked, and the usage errors of the request as a whole.
#include "app/design_request.h"

#include <cmath>

#include "app/grid_program.h"
#include "geometry/design.h"

namespace tavik::app {

namespace {

[[noreturn]] void invalid(const std::string& option, const std::string& value) {
  invalid_argument(grid_program(), option, value);
}

// A step in degrees as the namelist keeps it: a positive single-precision value.
float step_of(double degrees) {
  const auto f = static_cast<float>(degrees);
  return std::isfinite(f) && f > 0.0f ? f : 0.0f;
}

void take_cover(const std::string& value, DesignRequest& d) {
  if (value.empty()) invalid("cover", value);
  products::GeoBox box;
  d.box.reset();
  if (products::box_numbers(value, box)) {
    const std::string problem = products::box_problem(box);
    if (!problem.empty()) {
      usage_error(grid_program(), "invalid argument '" + value + "' for '--cover': " + problem);
    }
    d.box = box;
  }
  d.cover = value;
}

void take_spacing(const std::string& value, DesignRequest& d) {
  double km;
  if (!products::finite_number(value, km) || !(km > 0.0)) invalid("spacing-km", value);
  const float step = step_of(geometry::step_for_spacing(km));
  if (step == 0.0f) invalid("spacing-km", value);
  d.DLMD = d.DPHD = step;
  d.spacing_given = true;
}

void take_steps(const std::string& value, DesignRequest& d) {
  const std::size_t comma = value.find(',');
  double dlmd, dphd;
  if (comma == std::string::npos || !products::finite_number(value.substr(0, comma), dlmd) ||
      !products::finite_number(value.substr(comma + 1), dphd) || step_of(dlmd) == 0.0f ||
      step_of(dphd) == 0.0f)
    invalid("steps", value);
  d.DLMD = step_of(dlmd), d.DPHD = step_of(dphd);
  d.steps_given = true;
}

// A margin: a count of points, 0 up to 100000.
void take_margin(const std::string& value, DesignRequest& d) {
  const int n = value == "0" ? 0 : count_of(value);
  if ((n == 0 && value != "0") || n > 100000) invalid("margin", value);
  d.margin = n;
}

void take_output(const std::string& value, DesignRequest& d) {
  if (value.empty()) invalid("design-output", value);
  d.output = value;
}

}  // namespace

bool take_design_option(const Given& g, DesignRequest& d) {
  // Each option with a value, and how the namelist's comment repeats it (not at all: nullptr).
  const struct {
    int id;
    void (*take)(const std::string&, DesignRequest&);
    const char* shown;
  } valued[] = {{cover_id, take_cover, "--cover="},
                {spacing_km_id, take_spacing, "--spacing-km="},
                {steps_id, take_steps, "--steps="},
                {margin_id, take_margin, "--margin="},
                {design_output_id, take_output, nullptr}};
  if (g.id == design_id) {
    d.wanted = true;
    return true;
  }
  if (g.id == force_id) {
    d.force = d.any_option = true;
    return true;
  }
  for (const auto& v : valued) {
    if (v.id != g.id) continue;
    v.take(g.value, d);
    if (v.shown != nullptr) d.how += (d.how.empty() ? "" : " ") + std::string(v.shown) + g.value;
    d.any_option = true;
    return true;
  }
  return false;
}

void check_design(const DesignRequest& d, bool products_named, bool namelist_named) {
  const Program& program = grid_program();
  if (!d.wanted) {
    if (d.any_option) {
      usage_error(program,
                  "--cover, --spacing-km, --steps, --margin, --design-output and --force are "
                  "options of --design");
    }
    return;
  }
  if (products_named) {
    usage_error(program,
                "--design writes only a namelist: run tavik-grid -n on it for the products");
  }
  if (namelist_named) usage_error(program, "--design reads no configuration file: leave out -n");
  if (d.cover.empty()) usage_error(program, "--design needs the area: --cover=W,S,E,N or FILE");
  if (d.spacing_given == d.steps_given) {
    usage_error(program, "--design needs one of --spacing-km=D and --steps=DLMD,DPHD");
  }
}

}  // namespace tavik::app
