#include "products/plot_gmt.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "grid/transform_double.h"
#include "products/outline.h"
#include "products/output.h"
#include "products/text_file.h"

#ifdef TAVIK_HAVE_GMT
#include <gmt.h>
#endif

namespace products {

namespace {

using grid::kDegree;

// Largest angular distance from the centre, degrees, up to which the map is stereographic;
// wider domains get the Lambert azimuthal equal-area projection, which shows up to the whole
// sphere.
constexpr double kStereographicReach = 60.0;

// The azimuthal projection about the centre, on the unit sphere. About the rotated origin it
// is the equatorial aspect in rotated coordinates, since the rotated and geographic north
// agree at the centre.
struct Azimuthal {
  bool stereographic;
  void forward(grid::RotatedPoint r, double& x, double& y) const {
    double s_lm, c_lm, s_ph, c_ph;
    grid::sincos_degrees(r.tlm, s_lm, c_lm);
    grid::sincos_degrees(r.tph, s_ph, c_ph);
    const double cos_c = c_ph * c_lm;
    const double k = stereographic ? 2.0 / (1.0 + cos_c) : std::sqrt(2.0 / (1.0 + cos_c));
    x = k * c_ph * s_lm;
    y = k * s_ph;
  }
  grid::RotatedPoint inverse(double x, double y) const {
    const double rho = std::hypot(x, y);
    if (rho == 0.0) return {0.0, 0.0};
    const double c = stereographic ? 2.0 * std::atan(rho / 2.0) : 2.0 * std::asin(rho / 2.0);
    return {std::atan2(x * std::sin(c), rho * std::cos(c)) / kDegree,
            std::asin(y * std::sin(c) / rho) / kDegree};
  }
};

// The smallest round step of at least the given size, degrees.
double round_step(double at_least) {
  for (double step : {0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 2.5, 5.0, 10.0, 15.0, 20.0, 30.0, 45.0, 60.0})
    if (step >= at_least) return step;
  return 90.0;
}

std::string number(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.10f", v);
  // Trailing zeros say nothing.
  std::string s = text;
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

}  // namespace

MapLayout map_layout(const Grid& grid, const Settings& settings) {
  const grid::RotatedGrid& g = grid.rotated;
  const std::vector<grid::RotatedPoint> ring = outline_ring(g);
  double reach = 0.0;
  for (const grid::RotatedPoint& r : ring) {
    double s_lm, c_lm, s_ph, c_ph;
    grid::sincos_degrees(r.tlm, s_lm, c_lm);
    grid::sincos_degrees(r.tph, s_ph, c_ph);
    reach = std::max(reach, std::acos(std::clamp(c_ph * c_lm, -1.0, 1.0)) / kDegree);
  }
  const Azimuthal projection{reach <= kStereographicReach};

  // The box of the outline in the projection, with a margin, neither too flat nor too tall.
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
  for (const grid::RotatedPoint& r : ring) {
    double x, y;
    projection.forward(r, x, y);
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  const double pad = 0.08 * std::max(x1 - x0, y1 - y0);
  x0 -= pad, x1 += pad, y0 -= pad, y1 += pad;
  const double flattest = 0.6, tallest = 1.25;
  if (y1 - y0 < flattest * (x1 - x0)) {
    const double grow = 0.5 * (flattest * (x1 - x0) - (y1 - y0));
    y0 -= grow, y1 += grow;
  } else if (y1 - y0 > tallest * (x1 - x0)) {
    const double grow = 0.5 * ((y1 - y0) / tallest - (x1 - x0));
    x0 -= grow, x1 += grow;
  }
  // The equal-area projection maps the sphere into a disc of radius 2: a box reaching past it
  // becomes the whole disc.
  const bool global =
      !projection.stereographic && std::max({std::hypot(x0, y0), std::hypot(x1, y1),
                                             std::hypot(x0, y1), std::hypot(x1, y0)}) > 1.98;

  MapLayout m;
  m.width_px = settings.plot_width > 0 ? settings.plot_width : kDefaultPlotWidth;
  m.width = static_cast<double>(m.width_px) / m.dpi;
  m.scale = m.width / 6.0;
  const double left = 0.7 * m.scale, right = 0.35 * m.scale, bottom = 0.5 * m.scale,
               top = 0.65 * m.scale;
  m.map_x = left;
  m.map_y = bottom;
  m.map_width = m.width - left - right;
  m.map_height = global ? m.map_width : m.map_width * (y1 - y0) / (x1 - x0);
  m.height_px = static_cast<int>(std::ceil((m.map_height + bottom + top) * m.dpi));
  m.height = static_cast<double>(m.height_px) / m.dpi;
  m.coarse_coast = reach > 40.0;

  // About five graticule lines across the domain each way; over a pole, a meridian every 30
  // degrees.
  const bool north = contains_pole(g, ring, true), south = contains_pole(g, ring, false);
  double lat0 = south ? -90.0 : 90.0, lat1 = north ? 90.0 : -90.0, lon0 = 180.0, lon1 = -180.0;
  for (const grid::RotatedPoint& r : ring) {
    const grid::GeoPoint p = g.geographic(r);
    lat0 = std::min(lat0, p.lat), lat1 = std::max(lat1, p.lat);
    const double east = grid::normalise_degrees(p.lon - g.TLM0D());
    lon0 = std::min(lon0, east), lon1 = std::max(lon1, east);
  }
  m.lat_step = round_step((lat1 - lat0) / 5.0);
  m.lon_step = north || south ? 30.0 : round_step((lon1 - lon0) / 5.0);

  const std::string centre = number(g.TLM0D()) + "/" + number(g.TPH0D()) + "/";
  if (global) {
    m.projection = "A" + centre + "180/" + number(m.map_width) + "i";
    m.region = "g";
  } else {
    m.projection = (projection.stereographic ? "S" : "A") + centre +
                   (projection.stereographic ? "" : "180/") + number(m.map_width) + "i";
    const grid::GeoPoint ll = g.geographic(projection.inverse(x0, y0));
    const grid::GeoPoint ur = g.geographic(projection.inverse(x1, y1));
    m.region =
        number(ll.lon) + "/" + number(ll.lat) + "/" + number(ur.lon) + "/" + number(ur.lat) + "+r";
  }
  return m;
}

namespace {

// Whether s ends in tail, a lower-case suffix, in either case.
bool ends_with(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t k = 0; k < n; ++k) {
    char c = s[s.size() - n + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[k]) return false;
  }
  return true;
}

}  // namespace

bool plot_name_ok(const std::string& target) {
  return target == "-" || ends_with(target, ".png") || ends_with(target, ".pdf");
}

#ifndef TAVIK_HAVE_GMT

bool plot_available() {
  return false;
}

bool write_plot(const Grid&, const Settings&, const std::string& target) {
  report_failure(target, "pictures are not available: built without GMT");
  return false;
}

#else

namespace {

// The messages GMT gives during one picture, shown only when it fails.
std::string gmt_messages;
int keep_message(FILE*, const char* message) {
  gmt_messages += message;
  return 0;
}

// A private directory for GMT's session and the picture, under TMPDIR when its name is plain
// (GMT hands its files' names on to Ghostscript), else under /tmp.
std::string make_work_directory() {
  std::string base = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t != nullptr && t[0] == '/') {
    const std::string s = t;
    if (s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-") ==
        std::string::npos)
      base = s;
  }
  std::string name = base + "/tavik-grid-plot.XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) return "";
  return name;
}

// One module with its arguments as they stand (GMT splits nothing), each in a session of its
// own: like the gmt program, every module then reads the settings the modern-mode session
// keeps on disk (within one API session, what set changes is lost for later modules).
bool call(const char* module, const std::vector<std::string>& args) {
  void* api = GMT_Create_Session("tavik-grid", 2U, GMT_SESSION_NOEXIT, keep_message);
  if (api == nullptr) return false;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  char none[] = "";
  const int status = argv.empty()
                         ? GMT_Call_Module(api, module, GMT_MODULE_CMD, none)
                         : GMT_Call_Module(api, module, static_cast<int>(argv.size()), argv.data());
  GMT_Destroy_Session(api);
  return status == GMT_NOERROR;
}

struct Lines {
  std::string text;
  void point(grid::GeoPoint p) {
    text += number(p.lon);
    text += ' ';
    text += number(p.lat);
    text += '\n';
  }
  void segment() { text += ">\n"; }
};

bool save(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// The title: size, spacing and centre, in GMT's text escapes (@. is the degree sign).
std::string title(const grid::GridParameters& p) {
  auto shortest = [](float v) {
    std::string s;
    append_float(s, v);
    return s;
  };
  const std::string lon = shortest(std::fabs(p.TLM0D)) + "@." + (p.TLM0D < 0 ? "W" : "E");
  const std::string lat = shortest(std::fabs(p.TPH0D)) + "@." + (p.TPH0D < 0 ? "S" : "N");
  return std::to_string(p.IM) + " x " + std::to_string(p.JM) + " mass points, " + shortest(p.DLMD) +
         "@. x " + shortest(p.DPHD) + "@., centre " + lon + " " + lat;
}

// Copies the finished picture to target ("-": standard output), as a text product's file is
// written: a failure is reported and what it left of a regular file removed.
bool deliver(const std::string& picture, const std::string& target) {
  std::FILE* in = std::fopen(picture.c_str(), "rb");
  if (in == nullptr) {
    report_failure(target, "GMT made no picture");
    return false;
  }
  std::string bytes;
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
  std::fclose(in);
  TextFile file(target);
  file.write(bytes, true);
  return file.close();
}

bool draw(const Grid& grid, const MapLayout& m, const std::string& dir, bool pdf) {
  const grid::RotatedGrid& g = grid.rotated;
  const int64_t IM = g.IM(), JM = g.JM();

  // The data, as text files GMT reads: the picture's background, the lines of mass points,
  // the outline and the centre.
  const std::string canvas = dir + "/canvas.txt", lines = dir + "/lines.txt",
                    outline = dir + "/outline.txt", centre = dir + "/centre.txt";
  const std::string W = number(m.width), H = number(m.height);
  Lines c;
  c.text = "0 0\n" + W + " 0\n" + W + " " + H + "\n0 " + H + "\n";
  // Every n-th row and column, n chosen so that about 20 of each show; a long line keeps at
  // most about 400 of its points. A column runs along the rotated meridian of its mass points
  // in the odd rows.
  Lines l;
  const int64_t row_step = std::max<int64_t>(1, std::llround(JM / 20.0));
  const int64_t column_step = std::max<int64_t>(1, std::llround(IM / 20.0));
  const int64_t along_row = std::max<int64_t>(1, IM / 400),
                along_column = std::max<int64_t>(1, JM / 400);
  for (int64_t J = 1; J <= JM; J += row_step) {
    l.segment();
    for (int64_t I = 1; I <= IM; I += along_row) l.point(g.mass_point_geographic(I, J));
    if ((IM - 1) % along_row != 0) l.point(g.mass_point_geographic(IM, J));
  }
  for (int64_t I = 1; I <= IM; I += column_step) {
    l.segment();
    const double tlm = g.mass_point(I, 1).tlm;
    for (int64_t J = 1; J <= JM; J += along_column)
      l.point(g.geographic({tlm, g.mass_point(I, J).tph}));
    if ((JM - 1) % along_column != 0) l.point(g.geographic({tlm, g.mass_point(I, JM).tph}));
  }
  Lines o;
  const std::vector<grid::RotatedPoint> ring = outline_ring(g);
  for (const grid::RotatedPoint& r : ring) o.point(g.geographic(r));
  o.point(g.geographic(ring.front()));
  Lines x;
  x.point({g.TPH0D(), g.TLM0D()});
  if (!save(canvas, c.text) || !save(lines, l.text) || !save(outline, o.text) ||
      !save(centre, x.text)) {
    gmt_messages = std::string("cannot write in ") + dir + ": " + std::strerror(errno) + "\n";
    return false;
  }

  gmt_messages.clear();
  auto points = [&](double p) { return number(p * m.scale) + "p"; };
  const std::string R = "-R" + m.region, J = "-J" + m.projection;
  const std::string dpi = std::to_string(m.dpi);
  // The title at 13 points on a picture 6 inches wide, smaller when it would pass the
  // picture's edges (and so widen it): Helvetica-Bold needs about 0.62 em a character.
  const std::string heading = title(grid.parameters);
  std::size_t characters = 0;
  for (std::size_t k = 0; k < heading.size(); ++k) {
    if (heading[k] == '@') ++k;  // "@." is one degree sign
    ++characters;
  }
  const double title_points =
      std::min(13.0 * m.scale, 0.92 * m.width * 72.0 / (0.62 * static_cast<double>(characters)));
  // A tight crop to what is drawn, rounded, and the resolution: the near-white canvas under
  // everything fixes the crop to the picture's size (pure white would not count as drawn).
  if (!call("begin", {dir + "/map", pdf ? "pdf" : "png", "A+r,E" + dpi, "-C"})) return false;
  if (!call("set", {"PS_CONVERT",
                    "A+r,E" + dpi,
                    "PROJ_ELLIPSOID",
                    "Sphere",
                    "GMT_VERBOSE",
                    "e",
                    "FORMAT_GEO_MAP",
                    "dddF",
                    "FONT_TITLE",
                    number(title_points) + "p,Helvetica-Bold,black",
                    "FONT_ANNOT_PRIMARY",
                    points(8) + ",Helvetica,black",
                    "MAP_FRAME_PEN",
                    points(1),
                    "MAP_TICK_LENGTH_PRIMARY",
                    points(4),
                    "MAP_TICK_PEN_PRIMARY",
                    points(0.6),
                    "MAP_ANNOT_OFFSET_PRIMARY",
                    points(3),
                    "MAP_TITLE_OFFSET",
                    points(6),
                    "MAP_GRID_PEN_PRIMARY",
                    points(0.35) + ",150/150/150",
                    "MAP_FRAME_TYPE",
                    "plain"}))
    return false;
  const std::string page = "-R0/" + W + "/0/" + H;
  if (!call("plot", {page, "-Jx1i", "-G254", "-X0", "-Y0", canvas}) ||
      !call("plot", {page, "-Jx1i", "-Gwhite", canvas}))
    return false;
  if (!call("coast", {R, J, m.coarse_coast ? "-Dc" : "-Dl", "-A0/0/1", "-G236/232/220",
                      "-S214/228/240", "-W" + points(0.35) + ",90/90/90",
                      "-N1/" + points(0.5) + ",110/110/110", "-N2/" + points(0.25) + ",160/160/160",
                      "-X" + number(m.map_x) + "i", "-Y" + number(m.map_y) + "i"}))
    return false;
  if (!call("basemap", {R, J, "-Bxa" + number(m.lon_step) + "g" + number(m.lon_step),
                        "-Bya" + number(m.lat_step) + "g" + number(m.lat_step), "-B+t" + heading}))
    return false;
  if (!call("plot", {R, J, "-W" + points(0.4) + ",120/150/205", lines}) ||
      !call("plot", {R, J, "-W" + points(1.3) + ",255/0/0", outline}) ||
      !call("plot", {R, J, "-Sa" + number(0.2 * m.scale) + "i", "-G0/60/220",
                     "-W" + points(0.5) + ",black", centre}))
    return false;
  return call("end", {});
}

}  // namespace

bool plot_available() {
  return true;
}

#if defined(__SANITIZE_ADDRESS__)
// GMT and its PostScript library keep allocations they never release; in a sanitizer build the
// leak check leaves them out, quietly, so that it reports this program's own.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgmt.so\nleak:libpostscriptlight.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

bool write_plot(const Grid& grid, const Settings& settings, const std::string& target) {
  const std::string problem = outline_problem(grid.rotated);
  if (!problem.empty()) {
    report_failure(target, "the domain has no outline to draw: " + problem);
    return false;
  }
  const bool pdf = ends_with(target, ".pdf");
  const std::string dir = make_work_directory();
  if (dir.empty()) {
    report_failure(target, std::string("no temporary directory for GMT: ") + std::strerror(errno));
    return false;
  }
  // GMT keeps its session (settings, the picture in the making) and the cache it would make in
  // the home directory in this directory, away from the user's own GMT files and from any
  // other run. The coastlines and borders come from GMT's installed data. The variables get
  // their former values back afterwards.
  const char* const names[] = {"GMT_TMPDIR", "GMT_SESSIONDIR", "GMT_USERDIR", "GMT_SESSION_NAME"};
  struct Former {
    std::string value;
    bool set;
  };
  std::vector<Former> former;
  for (const char* name : names) {
    const char* v = std::getenv(name);
    former.push_back({v != nullptr ? v : "", v != nullptr});
    ::setenv(name, std::strcmp(name, "GMT_SESSION_NAME") == 0 ? "tavik" : dir.c_str(), 1);
  }
  const MapLayout m = map_layout(grid, settings);
  bool ok = draw(grid, m, dir, pdf);
  if (!ok) {
    report_failure(target, "GMT could not draw the map");
    std::fputs(gmt_messages.c_str(), stderr);
  } else {
    ok = deliver(dir + (pdf ? "/map.pdf" : "/map.png"), target);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  for (std::size_t k = 0; k < former.size(); ++k) {
    if (former[k].set) {
      ::setenv(names[k], former[k].value.c_str(), 1);
    } else {
      ::unsetenv(names[k]);
    }
  }
  return ok;
}

#endif

}  // namespace products
