// The map picture through GMT's C API, the picture module's one source: the data files GMT
// reads, the modules that draw them in a private session directory, and the finished picture
// copied to its target.
#include "products/plot.h"

#include <gmt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geometry/rotated_grid.h"
#include "geometry/velocity_points.h"
#include "products/map_layout.h"
#include "products/outline.h"
#include "products/output.h"
#include "products/plot_module.h"
#include "products/text_file.h"
#include "products/whole_file.h"

namespace tavik::products {

namespace {

// The messages GMT gives during one picture, shown only when it fails.
std::string gmt_messages;
int keep_message(FILE*, const char* message) {
  gmt_messages += message;
  return 0;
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
std::string title(const geometry::GridParameters& p, geometry::PointKind kind) {
  auto shortest = [](float v) {
    std::string s;
    append_float(s, v);
    return s;
  };
  const std::string lon = shortest(std::fabs(p.TLM0D)) + "@." + (p.TLM0D < 0 ? "W" : "E");
  const std::string lat = shortest(std::fabs(p.TPH0D)) + "@." + (p.TPH0D < 0 ? "S" : "N");
  return std::to_string(p.IM) + " x " + std::to_string(p.JM) + " " + point_name(kind) + "s, " +
         shortest(p.DLMD) + "@. x " + shortest(p.DPHD) + "@., centre " + lon + " " + lat;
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
  const std::string why = read_whole(in, bytes);
  std::fclose(in);
  if (!why.empty()) {
    print_failure(target, "the picture GMT made cannot be read: " + why);
    return false;
  }
  TextFile file(target);
  file.write(bytes, true);
  return file.close();
}

// How one domain is drawn: the colours of its lines of mass points, its outline and its centre.
struct Style {
  std::string lines, outline, centre;
};

// One domain in the colours of today's picture; several each in a colour of their own, their
// lines of mass points in a lighter shade of it, every one in the first again after the last.
Style style_of(std::size_t k, std::size_t domains) {
  if (domains == 1) return {"120/150/205", "255/0/0", "0/60/220"};
  static const int colours[][3] = {{255, 0, 0},   {0, 150, 0},   {0, 0, 230},  {220, 0, 220},
                                   {255, 140, 0}, {0, 170, 170}, {140, 70, 0}, {110, 0, 180}};
  const int* c = colours[k % (sizeof colours / sizeof colours[0])];
  auto rgb = [](int r, int g, int b) {
    return std::to_string(r) + "/" + std::to_string(g) + "/" + std::to_string(b);
  };
  auto lighter = [](int v) { return v + (255 - v) * 6 / 10; };
  return {rgb(lighter(c[0]), lighter(c[1]), lighter(c[2])), rgb(c[0], c[1], c[2]),
          rgb(c[0], c[1], c[2])};
}

// The files GMT reads, in dir: the picture's background, and for each domain its lines of mass
// points, its outline, its centre and (of several domains) its name.
struct DataFiles {
  std::string canvas;
  std::vector<std::string> lines, outline, centre, label;
  DataFiles(const std::string& dir, std::size_t domains) : canvas(dir + "/canvas.txt") {
    for (std::size_t k = 0; k < domains; ++k) {
      const std::string n = domains == 1 ? "" : std::to_string(k);
      lines.push_back(dir + "/lines" + n + ".txt");
      outline.push_back(dir + "/outline" + n + ".txt");
      centre.push_back(dir + "/centre" + n + ".txt");
      label.push_back(dir + "/label" + n + ".txt");
    }
  }
};

// Every n-th row and column of the points asked for, n chosen so that about 20 of each show; a
// long line keeps at most about 400 of its points. A column runs along the rotated meridian of
// its points in the odd rows.
std::string grid_lines(const geometry::RotatedGrid& g, geometry::PointKind kind) {
  const int64_t IM = g.IM(), JM = g.JM();
  const auto at = [&g, kind](int64_t I, int64_t J) { return geometry::grid_point(g, kind, I, J); };
  Lines l;
  const int64_t row_step = std::max<int64_t>(1, std::llround(JM / 20.0));
  const int64_t column_step = std::max<int64_t>(1, std::llround(IM / 20.0));
  const int64_t along_row = std::max<int64_t>(1, IM / 400),
                along_column = std::max<int64_t>(1, JM / 400);
  for (int64_t J = 1; J <= JM; J += row_step) {
    l.segment();
    for (int64_t I = 1; I <= IM; I += along_row) l.point(g.geographic(at(I, J)));
    if ((IM - 1) % along_row != 0) l.point(g.geographic(at(IM, J)));
  }
  for (int64_t I = 1; I <= IM; I += column_step) {
    l.segment();
    const double tlm = at(I, 1).tlm;
    for (int64_t J = 1; J <= JM; J += along_column) l.point(g.geographic({tlm, at(I, J).tph}));
    if ((JM - 1) % along_column != 0) l.point(g.geographic({tlm, at(I, JM).tph}));
  }
  return l.text;
}

// A name as GMT's text draws it as it stands: '@' (its escape) doubled, control characters
// shown as '?'.
std::string gmt_text(const std::string& name) {
  std::string t;
  for (const char c : name) {
    if (c == '@') t += '@';
    t += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  return t;
}

// The data, as text files GMT reads: the picture's background, and each domain's lines of
// points, outline, centre and name.
bool write_data(const std::vector<Domain>& domains, const Settings& settings, const MapLayout& m,
                const DataFiles& files) {
  const std::string W = map_number(m.width), H = map_number(m.height);
  const std::string canvas = "0 0\n" + W + " 0\n" + W + " " + H + "\n0 " + H + "\n";
  if (!save(files.canvas, canvas)) return false;
  for (std::size_t k = 0; k < domains.size(); ++k) {
    const geometry::RotatedGrid& g = domains[k].grid.rotated;
    Lines o;
    const std::vector<geometry::RotatedPoint> ring =
        outline_ring(g, settings.outline, settings.points);
    for (const geometry::RotatedPoint& r : ring) o.point(g.geographic(r));
    o.point(g.geographic(ring.front()));
    Lines x;
    x.point({g.TPH0D(), g.TLM0D()});
    if (!save(files.lines[k], grid_lines(g, settings.points)) || !save(files.outline[k], o.text) ||
        !save(files.centre[k], x.text))
      return false;
    if (k < m.labels.size()) {
      Lines at;
      at.point(m.labels[k]);
      at.text.back() = ' ';
      if (!save(files.label[k], at.text + gmt_text(domains[k].name) + "\n")) return false;
    }
  }
  return true;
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

// A length of the picture in points, at its scale.
std::string points_of(const MapLayout& m, double p) {
  return map_number(p * m.scale) + "p";
}

// GMT's settings of the picture: a tight crop to what is drawn at the resolution, the sphere,
// the fonts, pens and lengths of the frame, its annotations and its graticule.
std::vector<std::string> picture_settings(const std::string& heading, const MapLayout& m) {
  auto points = [&m](double p) { return points_of(m, p); };
  return {"PS_CONVERT",
          "A+r,E" + std::to_string(m.dpi),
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
          "plain"};
}

// The page and the map under the domains: the near-white canvas under everything (it fixes
// the crop to the picture's size; pure white would not count as drawn), the coasts and
// borders, and the frame with its graticule and title.
bool draw_background(const std::string& heading, const MapLayout& m, const DataFiles& files) {
  auto points = [&m](double p) { return points_of(m, p); };
  const std::string R = "-R" + m.region, J = "-J" + m.projection;
  const std::string page = "-R0/" + map_number(m.width) + "/0/" + map_number(m.height);
  return call("plot", {page, "-Jx1i", "-G254", "-X0", "-Y0", files.canvas}) &&
         call("plot", {page, "-Jx1i", "-Gwhite", files.canvas}) &&
         call("coast",
              {R, J, m.coarse_coast ? "-Dc" : "-Dl", "-A0/0/1", "-G236/232/220", "-S214/228/240",
               "-W" + points(0.35) + ",90/90/90", "-N1/" + points(0.5) + ",110/110/110",
               "-N2/" + points(0.25) + ",160/160/160", "-X" + map_number(m.map_x) + "i",
               "-Y" + map_number(m.map_y) + "i"}) &&
         call("basemap",
              {R, J, "-Bxa" + map_number(m.lon_step) + "g" + map_number(m.lon_step),
               "-Bya" + map_number(m.lat_step) + "g" + map_number(m.lat_step), "-B+t" + heading});
}

// Every domain's layers, each layer of all domains before the next: the lines of points, the
// outlines, the centres, the names.
bool draw_domains(const MapLayout& m, const DataFiles& files) {
  auto points = [&m](double p) { return points_of(m, p); };
  const std::string R = "-R" + m.region, J = "-J" + m.projection;
  const std::size_t n = files.lines.size();
  for (std::size_t k = 0; k < n; ++k)
    if (!call("plot", {R, J, "-W" + points(0.4) + "," + style_of(k, n).lines, files.lines[k]}))
      return false;
  for (std::size_t k = 0; k < n; ++k)
    if (!call("plot", {R, J, "-W" + points(1.3) + "," + style_of(k, n).outline, files.outline[k]}))
      return false;
  for (std::size_t k = 0; k < n; ++k)
    if (!call("plot", {R, J, "-Sa" + map_number(0.2 * m.scale) + "i", "-G" + style_of(k, n).centre,
                       "-W" + points(0.5) + ",black", files.centre[k]}))
      return false;
  for (std::size_t k = 0; k < m.labels.size(); ++k)
    if (!call("text",
              {R, J, "-F+f" + points(9) + ",Helvetica-Bold," + style_of(k, n).outline + "+jTL",
               "-D" + points(4) + "/-" + points(4), files.label[k]}))
      return false;
  return true;
}

// The modules that draw the picture from the data files into dir/map.png or dir/map.pdf, in a
// session begun with a tight crop to what is drawn, rounded, at the picture's resolution.
bool draw_map(const std::string& heading, const MapLayout& m, const std::string& dir,
              const DataFiles& files, bool pdf) {
  const std::string dpi = std::to_string(m.dpi);
  const std::vector<std::string> settings = picture_settings(heading, m);
  return call("begin", {dir + "/map", pdf ? "pdf" : "png", "A+r,E" + dpi, "-C"}) &&
         call("set", settings) && draw_background(heading, m, files) && draw_domains(m, files) &&
         call("end", {});
}

// GMT keeps its session (settings, the picture in the making) and the cache it would make in
// the home directory in the given directory while this object lives, away from the user's own
// GMT files and from any other run; the coastlines and borders come from GMT's installed data.
// The variables get their former values back afterwards.
class SessionDirectory {
 public:
  explicit SessionDirectory(const std::string& dir) {
    for (std::size_t k = 0; k < kCount; ++k) {
      const char* v = std::getenv(kNames[k]);
      former_[k] = {v != nullptr ? v : "", v != nullptr};
      ::setenv(kNames[k], std::strcmp(kNames[k], "GMT_SESSION_NAME") == 0 ? "tavik" : dir.c_str(),
               1);
    }
  }
  ~SessionDirectory() {
    for (std::size_t k = 0; k < kCount; ++k) {
      if (former_[k].set) {
        ::setenv(kNames[k], former_[k].value.c_str(), 1);
      } else {
        ::unsetenv(kNames[k]);
      }
    }
  }
  SessionDirectory(const SessionDirectory&) = delete;
  SessionDirectory& operator=(const SessionDirectory&) = delete;

 private:
  static constexpr std::size_t kCount = 4;
  static constexpr const char* kNames[kCount] = {"GMT_TMPDIR", "GMT_SESSIONDIR", "GMT_USERDIR",
                                                 "GMT_SESSION_NAME"};
  struct Former {
    std::string value;
    bool set;
  } former_[kCount];
};

bool draw(const std::vector<Domain>& domains, const Settings& settings, const MapLayout& m,
          const std::string& dir, bool pdf) {
  const DataFiles files(dir, domains.size());
  if (!write_data(domains, settings, m, files)) {
    gmt_messages = std::string("cannot write in ") + dir + ": " + std::strerror(errno) + "\n";
    return false;
  }
  gmt_messages.clear();
  const std::string heading = domains.size() == 1
                                  ? title(domains.front().grid.parameters, settings.points)
                                  : std::to_string(domains.size()) + " domains";
  return draw_map(heading, m, dir, files, pdf);
}

}  // namespace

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

bool write_plot_domains(const std::vector<Domain>& domains, const Settings& settings,
                        const std::string& target, const std::string& dir) {
  for (const Domain& d : domains) {
    const std::string problem = outline_problem(d.grid.rotated, settings.outline, settings.points);
    if (!problem.empty()) {
      print_failure(target, (domains.size() > 1 ? "the domain of " + d.name : "the domain") +
                                " has no outline to draw: " + problem);
      return false;
    }
  }
  const bool pdf = plot_is_pdf(target);
  // GMT keeps its session (settings, the picture in the making) and the cache it would make in
  // the home directory in dir, which tavik-grid made and removes however the drawing ends.
  const SessionDirectory session(dir);
  const MapLayout m = map_layout(domains, settings);
  bool ok = draw(domains, settings, m, dir, pdf);
  if (!ok) {
    print_failure(target, "GMT could not draw the map");
    std::fputs(gmt_messages.c_str(), stderr);
  } else {
    ok = deliver(dir + (pdf ? "/map.pdf" : "/map.png"), target);
  }
  return ok;
}

}  // namespace tavik::products

// The module's entry, which tavik-grid looks up by this name (products::kPlotEntry).
extern "C" tavik::products::PlotWriter tavik_plot_writer() {
  return &tavik::products::write_plot_domains;
}
