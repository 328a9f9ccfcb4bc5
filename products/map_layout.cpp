// The map picture's layout: the azimuthal projection about the centre (stereographic, or
// Lambert's equal-area one for wide domains), the box in it of the ring the outline follows,
// with a margin, the picture's and the frame's size, the graticule's steps, and GMT's -J and
// -R arguments.
#include "products/map_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "geometry/design.h"
#include "geometry/rotated_grid.h"
#include "products/outline.h"

namespace tavik::products {

namespace {

using geometry::kDegree;

// Largest angular distance from the centre, degrees, up to which the map is stereographic;
// wider domains get the Lambert azimuthal equal-area projection, which shows up to the whole
// sphere.
constexpr double kStereographicReach = 60.0;

// The azimuthal projection about the centre, on the unit sphere. About the rotated origin it
// is the equatorial aspect in rotated coordinates, since the rotated and geographic north
// agree at the centre.
struct Azimuthal {
  bool stereographic;
  void forward(geometry::RotatedPoint r, double& x, double& y) const {
    double s_lm, c_lm, s_ph, c_ph;
    geometry::sincos_degrees(r.tlm, s_lm, c_lm);
    geometry::sincos_degrees(r.tph, s_ph, c_ph);
    const double cos_c = c_ph * c_lm;
    const double k = stereographic ? 2.0 / (1.0 + cos_c) : std::sqrt(2.0 / (1.0 + cos_c));
    x = k * c_ph * s_lm;
    y = k * s_ph;
  }
  geometry::RotatedPoint inverse(double x, double y) const {
    const double rho = std::hypot(x, y);
    if (rho == 0.0) return {0.0, 0.0};
    const double c = stereographic ? 2.0 * std::atan(rho / 2.0) : 2.0 * std::asin(rho / 2.0);
    return {std::atan2(x * std::sin(c), rho * std::cos(c)) / kDegree,
            std::asin(y * std::sin(c) / rho) / kDegree};
  }
};

// The largest angular distance of the outline from the centre, degrees.
double reach_of(const std::vector<geometry::RotatedPoint>& ring) {
  double reach = 0.0;
  for (const geometry::RotatedPoint& r : ring) {
    double s_lm, c_lm, s_ph, c_ph;
    geometry::sincos_degrees(r.tlm, s_lm, c_lm);
    geometry::sincos_degrees(r.tph, s_ph, c_ph);
    reach = std::max(reach, std::acos(std::clamp(c_ph * c_lm, -1.0, 1.0)) / kDegree);
  }
  return reach;
}

// The box of the map in the projection's plane.
struct Box {
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
};

// The box of the outline in the projection, with a margin, neither too flat nor too tall.
Box map_box(const Azimuthal& projection, const std::vector<geometry::RotatedPoint>& ring) {
  Box b;
  for (const geometry::RotatedPoint& r : ring) {
    double x, y;
    projection.forward(r, x, y);
    b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
    b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
  }
  const double pad = 0.08 * std::max(b.x1 - b.x0, b.y1 - b.y0);
  b.x0 -= pad, b.x1 += pad, b.y0 -= pad, b.y1 += pad;
  const double flattest = 0.6, tallest = 1.25;
  if (b.y1 - b.y0 < flattest * (b.x1 - b.x0)) {
    const double grow = 0.5 * (flattest * (b.x1 - b.x0) - (b.y1 - b.y0));
    b.y0 -= grow, b.y1 += grow;
  } else if (b.y1 - b.y0 > tallest * (b.x1 - b.x0)) {
    const double grow = 0.5 * ((b.y1 - b.y0) / tallest - (b.x1 - b.x0));
    b.x0 -= grow, b.x1 += grow;
  }
  return b;
}

// The picture's size in pixels and inches and the map frame in it, for a map of the given
// aspect (height over width; a global map is square).
void size_page(MapLayout& m, const Settings& settings, double aspect) {
  m.width_px = settings.plot_width > 0 ? settings.plot_width : kDefaultPlotWidth;
  m.width = static_cast<double>(m.width_px) / m.dpi;
  m.scale = m.width / 6.0;
  const double left = 0.7 * m.scale, right = 0.35 * m.scale, bottom = 0.5 * m.scale,
               top = 0.65 * m.scale;
  m.map_x = left;
  m.map_y = bottom;
  m.map_width = m.width - left - right;
  m.map_height = m.map_width * aspect;
  m.height_px = static_cast<int>(std::ceil((m.map_height + bottom + top) * m.dpi));
  m.height = static_cast<double>(m.height_px) / m.dpi;
}

// The smallest round step of at least the given size, degrees.
double round_step(double at_least) {
  for (double step : {0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 2.5, 5.0, 10.0, 15.0, 20.0, 30.0, 45.0, 60.0})
    if (step >= at_least) return step;
  return 90.0;
}

// About five graticule lines across the domain each way; over a pole, a meridian every 30
// degrees.
void graticule(MapLayout& m, const geometry::RotatedGrid& g,
               const std::vector<geometry::RotatedPoint>& ring, bool north, bool south) {
  double lat0 = south ? -90.0 : 90.0, lat1 = north ? 90.0 : -90.0, lon0 = 180.0, lon1 = -180.0;
  for (const geometry::RotatedPoint& r : ring) {
    const geometry::GeoPoint p = g.geographic(r);
    lat0 = std::min(lat0, p.lat), lat1 = std::max(lat1, p.lat);
    const double east = geometry::normalise_degrees(p.lon - g.TLM0D());
    lon0 = std::min(lon0, east), lon1 = std::max(lon1, east);
  }
  m.lat_step = round_step((lat1 - lat0) / 5.0);
  m.lon_step = north || south ? 30.0 : round_step((lon1 - lon0) / 5.0);
}

}  // namespace

std::string map_number(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.10f", v);
  // Trailing zeros say nothing.
  std::string s = text;
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

namespace {

// The layout about the rotated origin of frame (the grid's own, or the frame about several
// domains), for the outline ring (or rings) in that frame, holding the poles as said.
MapLayout layout_about(const geometry::RotatedGrid& g,
                       const std::vector<geometry::RotatedPoint>& ring, bool north, bool south,
                       const Settings& settings) {
  const double reach = reach_of(ring);
  const Azimuthal projection{reach <= kStereographicReach};
  const Box b = map_box(projection, ring);
  // The equal-area projection maps the sphere into a disc of radius 2: a box reaching past it
  // becomes the whole disc.
  const bool global = !projection.stereographic &&
                      std::max({std::hypot(b.x0, b.y0), std::hypot(b.x1, b.y1),
                                std::hypot(b.x0, b.y1), std::hypot(b.x1, b.y0)}) > 1.98;

  MapLayout m;
  size_page(m, settings, global ? 1.0 : (b.y1 - b.y0) / (b.x1 - b.x0));
  m.coarse_coast = reach > 40.0;
  graticule(m, g, ring, north, south);

  const std::string centre = map_number(g.TLM0D()) + "/" + map_number(g.TPH0D()) + "/";
  if (global) {
    m.projection = "A" + centre + "180/" + map_number(m.map_width) + "i";
    m.region = "g";
  } else {
    m.projection = (projection.stereographic ? "S" : "A") + centre +
                   (projection.stereographic ? "" : "180/") + map_number(m.map_width) + "i";
    const geometry::GeoPoint ll = g.geographic(projection.inverse(b.x0, b.y0));
    const geometry::GeoPoint ur = g.geographic(projection.inverse(b.x1, b.y1));
    m.region = map_number(ll.lon) + "/" + map_number(ll.lat) + "/" + map_number(ur.lon) + "/" +
               map_number(ur.lat) + "+r";
  }
  return m;
}

}  // namespace

MapLayout map_layout(const Grid& grid, const Settings& settings) {
  const geometry::RotatedGrid& g = grid.rotated;
  const std::vector<geometry::RotatedPoint> ring =
      outline_ring(g, settings.outline, settings.points);
  return layout_about(g, ring, contains_pole(g, ring, true), contains_pole(g, ring, false),
                      settings);
}

MapLayout map_layout(const std::vector<Domain>& domains, const Settings& settings) {
  if (domains.size() == 1) return map_layout(domains.front().grid, settings);
  // Every outline in geographic coordinates; the map is drawn about the frame that has them
  // all in its middle, as a designed grid's frame has its area.
  std::vector<geometry::GeoPoint> all;
  bool north = false, south = false;
  for (const Domain& d : domains) {
    const geometry::RotatedGrid& g = d.grid.rotated;
    const std::vector<geometry::RotatedPoint> ring =
        outline_ring(g, settings.outline, settings.points);
    north = north || contains_pole(g, ring, true);
    south = south || contains_pole(g, ring, false);
    for (const geometry::RotatedPoint& r : ring) all.push_back(g.geographic(r));
  }
  geometry::GridParameters p = domains.front().grid.parameters;
  geometry::centre_of(all, 0.0, p.TLM0D, p.TPH0D);
  const geometry::RotatedGrid frame(p);
  std::vector<geometry::RotatedPoint> ring;
  for (const geometry::GeoPoint& q : all) ring.push_back(frame.rotated(q.lat, q.lon));
  MapLayout m = layout_about(frame, ring, north, south, settings);
  for (const Domain& d : domains)
    m.labels.push_back(d.grid.rotated.mass_point_geographic(1, d.grid.parameters.JM));
  return m;
}

}  // namespace tavik::products
