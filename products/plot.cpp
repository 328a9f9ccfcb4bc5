// The map picture through GMT's C API: the data files GMT reads, the modules that draw them in a
// private session directory, and the finished picture copied to its target.
#include "products/plot.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "geometry/rotated_grid.h"
#include "products/map_layout.h"
#include "products/outline.h"
#include "products/output.h"
#include "products/text_file.h"
#include "textio/ascii.h"

#ifdef TAVIK_HAVE_GMT
#include <gmt.h>
#endif

namespace tavik::products {

namespace {

// Whether s ends in tail, in either case.
bool ends_with(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && textio::ascii::equal_ignoring_case(s.data() + s.size() - n, n, tail);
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
  print_failure(target, "pictures are not available: built without GMT");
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
  std::string name = base + "/" + program_name() + "-plot.XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) return "";
  return name;
}

// One module with its arguments as they stand (GMT splits nothing), each in a session of its
// own: like the gmt program, every module then reads the settings the modern-mode session
// keeps on disk (within one API session, what set changes is lost for later modules).
bool call(const char* module, const std::vector<std::string>& args) {
  void* api = GMT_Create_Session(program_name(), 2U, GMT_SESSION_NOEXIT, keep_message);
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
  void point(geometry::GeoPoint p) {
    text += map_number(p.lon);
    text += ' ';
    text += map_number(p.lat);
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
std::string title(const geometry::GridParameters& p) {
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
    print_failure(target, "GMT made no picture");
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

// The files GMT reads, in dir.
struct DataFiles {
  std::string canvas, lines, outline, centre;
  explicit DataFiles(const std::string& dir)
      : canvas(dir + "/canvas.txt"),
        lines(dir + "/lines.txt"),
        outline(dir + "/outline.txt"),
        centre(dir + "/centre.txt") {}
};

// Every n-th row and column, n chosen so that about 20 of each show; a long line keeps at most
// about 400 of its points. A column runs along the rotated meridian of its mass points in the
// odd rows.
std::string grid_lines(const geometry::RotatedGrid& g) {
  const int64_t IM = g.IM(), JM = g.JM();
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
  return l.text;
}

// The data, as text files GMT reads: the picture's background, the lines of mass points, the
// outline and the centre.
bool write_data(const geometry::RotatedGrid& g, const MapLayout& m, const DataFiles& files) {
  const std::string W = map_number(m.width), H = map_number(m.height);
  const std::string canvas = "0 0\n" + W + " 0\n" + W + " " + H + "\n0 " + H + "\n";
  Lines o;
  const std::vector<geometry::RotatedPoint> ring = outline_ring(g);
  for (const geometry::RotatedPoint& r : ring) o.point(g.geographic(r));
  o.point(g.geographic(ring.front()));
  Lines x;
  x.point({g.TPH0D(), g.TLM0D()});
  return save(files.canvas, canvas) && save(files.lines, grid_lines(g)) &&
         save(files.outline, o.text) && save(files.centre, x.text);
}

// The title's size in points: 13 on a picture 6 inches wide, smaller when it would pass the
// picture's edges (and so widen it): Helvetica-Bold needs about 0.62 em a character.
double title_size(const std::string& heading, const MapLayout& m) {
  std::size_t characters = 0;
  for (std::size_t k = 0; k < heading.size(); ++k) {
    if (heading[k] == '@') ++k;  // "@." is one degree sign
    ++characters;
  }
  return std::min(13.0 * m.scale, 0.92 * m.width * 72.0 / (0.62 * static_cast<double>(characters)));
}

// The modules that draw the picture from the data files into dir/map.png or dir/map.pdf.
bool draw_map(const std::string& heading, const MapLayout& m, const std::string& dir,
              const DataFiles& files, bool pdf) {
  auto points = [&](double p) { return map_number(p * m.scale) + "p"; };
  const std::string R = "-R" + m.region, J = "-J" + m.projection;
  const std::string dpi = std::to_string(m.dpi);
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
                    map_number(title_size(heading, m)) + "p,Helvetica-Bold,black",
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
  const std::string page = "-R0/" + map_number(m.width) + "/0/" + map_number(m.height);
  if (!call("plot", {page, "-Jx1i", "-G254", "-X0", "-Y0", files.canvas}) ||
      !call("plot", {page, "-Jx1i", "-Gwhite", files.canvas}))
    return false;
  if (!call("coast", {R, J, m.coarse_coast ? "-Dc" : "-Dl", "-A0/0/1", "-G236/232/220",
                      "-S214/228/240", "-W" + points(0.35) + ",90/90/90",
                      "-N1/" + points(0.5) + ",110/110/110", "-N2/" + points(0.25) + ",160/160/160",
                      "-X" + map_number(m.map_x) + "i", "-Y" + map_number(m.map_y) + "i"}))
    return false;
  if (!call("basemap",
            {R, J, "-Bxa" + map_number(m.lon_step) + "g" + map_number(m.lon_step),
             "-Bya" + map_number(m.lat_step) + "g" + map_number(m.lat_step), "-B+t" + heading}))
    return false;
  if (!call("plot", {R, J, "-W" + points(0.4) + ",120/150/205", files.lines}) ||
      !call("plot", {R, J, "-W" + points(1.3) + ",255/0/0", files.outline}) ||
      !call("plot", {R, J, "-Sa" + map_number(0.2 * m.scale) + "i", "-G0/60/220",
                     "-W" + points(0.5) + ",black", files.centre}))
    return false;
  return call("end", {});
}

bool draw(const Grid& grid, const MapLayout& m, const std::string& dir, bool pdf) {
  const DataFiles files(dir);
  if (!write_data(grid.rotated, m, files)) {
    gmt_messages = std::string("cannot write in ") + dir + ": " + std::strerror(errno) + "\n";
    return false;
  }
  gmt_messages.clear();
  return draw_map(title(grid.parameters), m, dir, files, pdf);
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
    print_failure(target, "the domain has no outline to draw: " + problem);
    return false;
  }
  const bool pdf = ends_with(target, ".pdf");
  const std::string dir = make_work_directory();
  if (dir.empty()) {
    print_failure(target, std::string("no temporary directory for GMT: ") + std::strerror(errno));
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
    print_failure(target, "GMT could not draw the map");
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

}  // namespace tavik::products
