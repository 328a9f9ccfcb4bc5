// The map picture looked at the way a person would, automated: it is a PNG of the asked
// width, and where GMT's own projection puts the points of the outline's ring (the cells' outer
// corners, or the outer mass points) and the centre, the picture shows the outline's red and the
// centre's blue; of several domains, each outline in its own colour where GMT puts its points.
// Also the PDF form, names that a shell or GMT would split, that GMT leaves nothing behind, a
// name or width that is no picture's (usage errors), and the refusal of a build without GMT.
#include <png.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/parameters.h"
#include "grid_support.h"
#include "outline_clients.h"
#include "products/map_layout.h"
#include "products/plot_module.h"

using outline_test::Case;
using outline_test::LonLat;
using tavik_test::grid_options;
using tavik_test::run_grid;
using tavik_test::run_tavik;
using tavik_test::RunOptions;
using tavik_test::RunResult;

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const {
    return &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
  }
};

// The size from the IHDR chunk, then every pixel through libpng.
bool read_png(const std::string& bytes, Picture& p) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), signature, 8) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0)
    return false;
  auto u32 = [&](std::size_t at) {
    return (static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3]));
  };
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGB;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  EXPECT_EQ(u32(16), image.width);
  EXPECT_EQ(u32(20), image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) != 0;
}

// Whether a pixel within radius of (x, y) has the colour.
template <typename Colour>
bool near(const Picture& p, double x, double y, int radius, Colour is) {
  const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = cx + dx, py = cy + dy;
      if (px >= 0 && py >= 0 && px < p.width && py < p.height && is(p.at(px, py))) return true;
    }
  return false;
}
bool red(const unsigned char* c) {
  return c[0] > 200 && c[1] < 90 && c[2] < 90;
}
bool blue(const unsigned char* c) {
  return c[2] > 150 && c[0] < 80 && c[1] < 130;
}

tavik::products::Grid grid_of(const Case& c) {
  tavik::geometry::GridParameters p;
  p.IM = c.IM, p.JM = c.JM;
  p.DLMD = static_cast<float>(c.DLMD), p.DPHD = static_cast<float>(c.DPHD);
  p.TLM0D = static_cast<float>(c.TLM0D), p.TPH0D = static_cast<float>(c.TPH0D);
  return tavik::products::Grid(p);
}

// Where GMT's mapproject puts geographic points on the map: inches from its lower-left
// corner, in the projection and region the picture was drawn with.
std::vector<LonLat> map_inches(const tavik::products::MapLayout& m,
                               const std::vector<LonLat>& points, const std::string& dir) {
  const std::string in = dir + "/project.txt";
  std::FILE* f = std::fopen(in.c_str(), "w");
  for (const LonLat& q : points) std::fprintf(f, "%.15f %.15f\n", q.lon, q.lat);
  std::fclose(f);
  std::istringstream out(outline_test::capture(
      "cd '" + dir + "' && gmt mapproject -R" + m.region + " -J" + m.projection +
      " -Di --PROJ_ELLIPSOID=Sphere --FORMAT_FLOAT_OUT=%.10f project.txt"));
  std::vector<LonLat> xy;
  LonLat q;
  while (out >> q.lon >> q.lat) xy.push_back(q);
  EXPECT_EQ(xy.size(), points.size());
  return xy;
}

struct PlotCase {
  const char* name;
  int width;              // 0: the default
  bool cells;             // the outline of the cells (the default) or, with --outline=points, of
                          // the points
  bool velocity = false;  // the velocity points' outline
};

void PrintTo(const PlotCase& c, std::ostream* os) {
  *os << c.name << " at " << c.width << (c.cells ? ", cells" : ", points")
      << (c.velocity ? " (velocity points)" : "");
}

class PlotPicture : public ::testing::TestWithParam<PlotCase> {};

TEST_P(PlotPicture, OutlineAndCentreWhereTheProjectionPutsThem) {
  if (!tavik::products::plot_available()) GTEST_SKIP() << "built without GMT";
  TAVIK_NEED_TOOL("gmt");    // its mapproject places the points to look at
  TAVIK_NEED_TOOL("cs2cs");  // and PROJ finds them
  const PlotCase& pc = GetParam();
  const Case* found = nullptr;
  for (const Case& c : outline_test::cases())
    if (std::strcmp(c.name, pc.name) == 0) found = &c;
  ASSERT_NE(found, nullptr);
  const Case& c = *found;
  const tavik::products::Grid grid = grid_of(c);
  tavik::products::Settings settings;
  settings.plot_width = pc.width;
  settings.outline = pc.cells ? tavik::products::Outline::cells : tavik::products::Outline::points;
  if (pc.velocity) settings.points = tavik::geometry::PointKind::velocity;
  const tavik::products::MapLayout m = tavik::products::map_layout(grid, settings);

  // Sixteen points around the ring (the cells' outer corners or the outer points), the centre,
  // and points halfway from the centre to each, which lie inside the domain and off the outline.
  const std::vector<LonLat> rotated = pc.cells ? outline_test::cell_ring_rotated(c, pc.velocity)
                                               : outline_test::point_ring_rotated(c, pc.velocity);
  std::vector<LonLat> samples;
  for (std::size_t k = 0; k < 16; ++k) samples.push_back(rotated[k * rotated.size() / 16]);
  std::vector<LonLat> geo, xy;
  RunOptions o = grid_options({"--plot=map.png"}, c.namelist());
  if (pc.width != 0) o.args.push_back("--plot-width=" + std::to_string(pc.width));
  if (!pc.cells) o.args.push_back("--outline=points");
  if (pc.velocity) o.args.push_back("--points=velocity");
  o.inspect = [&](const std::string& dir) {
    geo = outline_test::proj_geographic(c, samples, dir);
    geo.push_back({c.TLM0D, c.TPH0D});
    xy = map_inches(m, geo, dir);
  };
  const RunResult r = run_tavik(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(r.has_file("map.png"));
  Picture p;
  ASSERT_TRUE(read_png(r.file("map.png"), p));
  EXPECT_EQ(p.width, pc.width != 0 ? pc.width : tavik::products::kDefaultPlotWidth);
  EXPECT_EQ(p.height, m.height_px);
  ASSERT_EQ(xy.size(), samples.size() + 1);

  auto pixel = [&](const LonLat& inches) {
    return LonLat{(m.map_x + inches.lon) * m.dpi, p.height - (m.map_y + inches.lat) * m.dpi};
  };
  const LonLat centre = pixel(xy.back());
  EXPECT_TRUE(near(p, centre.lon, centre.lat, 3, blue))
      << "no centre mark at " << centre.lon << ", " << centre.lat;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const LonLat at = pixel(xy[k]);
    EXPECT_TRUE(near(p, at.lon, at.lat, 2, red))
        << "no outline at pixel " << at.lon << ", " << at.lat << " (" << geo[k].lon << ", "
        << geo[k].lat << ")";
    const LonLat inside{0.5 * (at.lon + centre.lon), 0.5 * (at.lat + centre.lat)};
    EXPECT_FALSE(near(p, inside.lon, inside.lat, 2, red))
        << "outline colour inside the domain at " << inside.lon << ", " << inside.lat;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Domains, PlotPicture,
    ::testing::Values(PlotCase{"example", 0, true}, PlotCase{"example", 641, false},
                      PlotCase{"antimeridian_10N", 800, true}, PlotCase{"east_175_60N", 700, true},
                      PlotCase{"north_pole", 600, true}, PlotCase{"north_pole", 600, false},
                      PlotCase{"south_pole", 900, true},
                      PlotCase{"centre_at_north_pole", 500, true},
                      PlotCase{"wide_to_the_north_pole", 700, true},
                      PlotCase{"half_the_globe", 700, false},
                      // Steps of 1.5 degrees: the velocity points' outline lies pixels away from
                      // the mass points'.
                      PlotCase{"wide_to_the_north_pole", 700, false, true}),
    [](const auto& info) {
      return std::string(info.param.name) + "_" + std::to_string(info.param.width) +
             (info.param.cells ? "_cells" : "_points") + (info.param.velocity ? "_velocity" : "");
    });

// Several domains on one map: each outline in its own colour where GMT's mapproject places its
// mass points (an inner domain nested in the example, one beside it), the picture as wide as
// asked.
TEST(Plot, SeveralDomainsEachInItsColour) {
  if (!tavik::products::plot_available()) GTEST_SKIP() << "built without GMT";
  TAVIK_NEED_TOOL("gmt");
  TAVIK_NEED_TOOL("cs2cs");
  const Case domains[] = {
      outline_test::cases().front(),
      {"inner", 41, 81, 0.04, 0.04, -97.5, 39.0, 1, 1, 0},
      {"beside", 61, 61, 0.1, 0.1, -80.0, 33.0, 1, 1, 0},
  };
  bool (*const colour[])(const unsigned char*) = {
      red,
      [](const unsigned char* c) { return c[1] > 110 && c[0] < 80 && c[2] < 80; },
      [](const unsigned char* c) { return c[2] > 170 && c[0] < 70 && c[1] < 70; },
  };
  std::vector<tavik::products::Domain> grids;
  RunOptions o = grid_options({"--plot=map.png", "--plot-width=800"}, std::nullopt);
  for (const Case& c : domains) {
    grids.push_back({grid_of(c), std::string(c.name) + ".nl"});
    o.args.push_back("-n");
    o.args.push_back(std::string(c.name) + ".nl");
  }
  tavik::products::Settings settings;
  settings.plot_width = 800;
  const tavik::products::MapLayout m = tavik::products::map_layout(grids, settings);
  ASSERT_EQ(m.labels.size(), 3u);
  std::vector<std::vector<LonLat>> xy(3);
  o.prepare = [&](const std::string& dir) {
    for (const Case& c : domains) tavik_test::write_file(dir + "/" + c.name + ".nl", c.namelist());
  };
  o.inspect = [&](const std::string& dir) {
    for (std::size_t d = 0; d < 3; ++d) {
      const std::vector<LonLat> ring = outline_test::point_ring_rotated(domains[d]);
      std::vector<LonLat> samples;
      for (std::size_t k = 0; k < 16; ++k) samples.push_back(ring[k * ring.size() / 16]);
      xy[d] = map_inches(m, outline_test::proj_geographic(domains[d], samples, dir), dir);
    }
  };
  const RunResult r = run_tavik(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Picture p;
  ASSERT_TRUE(read_png(r.file("map.png"), p));
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.height, m.height_px);
  for (std::size_t d = 0; d < 3; ++d) {
    ASSERT_EQ(xy[d].size(), 16u);
    for (const LonLat& inches : xy[d]) {
      const double x = (m.map_x + inches.lon) * m.dpi,
                   y = p.height - (m.map_y + inches.lat) * m.dpi;
      EXPECT_TRUE(near(p, x, y, 2, colour[d]))
          << domains[d].name << ": not its colour at pixel " << x << ", " << y;
    }
  }
}

TEST(Plot, PdfPage) {
  if (!tavik::products::plot_available()) GTEST_SKIP() << "built without GMT";
  const RunResult r = run_grid({"--plot=map.pdf"}, outline_test::cases().front().namelist());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(r.has_file("map.pdf"));
  EXPECT_EQ(r.file("map.pdf").compare(0, 5, "%PDF-"), 0);
}

// The name reaches neither GMT nor a shell: blanks, quotes, a command substitution, a comma
// and a plus sign stay part of it; and GMT keeps nothing in TMPDIR or HOME.
TEST(Plot, AnyNameAndNothingLeftBehind) {
  if (!tavik::products::plot_available()) GTEST_SKIP() << "built without GMT";
  tavik_test::TempDir tmp, home;
  const std::string name = "my map 'x' \"y\" $(touch pwned);+r,A.png";
  RunOptions o = grid_options({"--plot=" + name}, outline_test::cases().front().namelist());
  o.env = {{"TMPDIR", tmp.path()}, {"HOME", home.path()}};
  bool tmp_empty = false, home_empty = false;
  o.inspect = [&](const std::string&) {
    tmp_empty = outline_test::capture("ls -A '" + tmp.path() + "'").empty();
    home_empty = outline_test::capture("ls -A '" + home.path() + "'").empty();
  };
  const RunResult r = run_tavik(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(r.has_file(name));
  EXPECT_EQ(r.file(name).compare(1, 3, "PNG"), 0);
  EXPECT_FALSE(r.has_file("pwned"));
  EXPECT_EQ(r.files.size(), 2u);  // NAMELIST_CONF and the picture
  EXPECT_TRUE(tmp_empty);
  EXPECT_TRUE(home_empty);
}

// A picture's name that says neither form is a usage error, in any build: nothing read or
// written, not even the other products.
TEST(Plot, NameMustSayTheForm) {
  for (const char* name : {"map.gif", "map", "png", "map.png.txt"}) {
    const RunResult r = run_grid({"--geojson=outline.geojson", std::string("--plot=") + name},
                                 outline_test::cases().front().namelist());
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.err, std::string("tavik-grid: --plot needs a name ending in .png or .pdf, not '") +
                         name + "'\nTry 'tavik-grid --help' for more information.\n");
    EXPECT_EQ(r.files.size(), 1u) << name;  // NAMELIST_CONF only
  }
}

// A width out of range is a usage error: nothing read or written, status 2.
TEST(Plot, WidthOutOfRange) {
  for (const char* width : {"99", "10001", "0", "wide", ""}) {
    const RunResult r = run_grid({"--plot=map.png", std::string("--plot-width=") + width},
                                 outline_test::cases().front().namelist());
    EXPECT_EQ(r.status, 2) << width;
    EXPECT_EQ(r.err, std::string("tavik-grid: invalid argument '") + width +
                         "' for '--plot-width'\nTry 'tavik-grid --help' for more information.\n");
    EXPECT_EQ(r.files.size(), 1u);  // NAMELIST_CONF only
  }
}

// A build without GMT refuses the picture before it reads anything.
TEST(Plot, RefusedWithoutGmt) {
  if (tavik::products::plot_available()) GTEST_SKIP() << "built with GMT";
  // No NAMELIST_CONF: not even looked for.
  const RunResult r = run_grid({"--geojson=outline.geojson", "--plot=map.png"}, std::nullopt);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tavik-grid: --plot is not available: tavik-grid was built without GMT\n");
  EXPECT_TRUE(r.files.empty());
}

}  // namespace
