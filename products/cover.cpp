// The area to cover: a box from its four numbers, the rings of the polygons of a GeoJSON file
// or the points of a CSV file, each edge walked in pieces no longer than asked.
#include "products/cover.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "products/json.h"
#include "products/stations.h"
#include "products/whole_file.h"

namespace tavik::products {

namespace {

using geometry::GeoPoint;
using Ring = std::vector<GeoPoint>;

// The most points the edges are cut into: the pieces grow beyond the length asked when the
// edges are longer than this many of them.
constexpr double kMostPieces = 1 << 22;

// The rings' edges, each from a position to the next, in pieces of at most piece degrees.
std::vector<GeoPoint> walk(const std::vector<Ring>& rings, double piece) {
  // Lengths are plain map distances in degrees, with no shrinking of longitude towards the poles,
  // to match edges that are straight on a longitude-latitude map.
  double length = 0.0;
  for (const Ring& r : rings)
    for (std::size_t k = 0; k + 1 < r.size(); ++k)
      length += std::hypot(r[k + 1].lon - r[k].lon, r[k + 1].lat - r[k].lat);
  // With 4194304 pieces at most, edges totalling 8388608 degrees raise a piece of 0.5 to 2.
  // Rounding up per edge below can still add up to one piece for each edge.
  piece = std::max(piece, length / kMostPieces);
  std::vector<GeoPoint> points;
  for (const Ring& r : rings) {
    // Written as k + 1 < size because size - 1 would wrap around for an empty ring.
    for (std::size_t k = 0; k + 1 < r.size(); ++k) {
      const GeoPoint a = r[k], b = r[k + 1];
      // An edge of 2.5 degrees with piece 1 gives n = 3, so points at 0, 1/3 and 2/3 of it; its
      // end is left to the next edge as that edge's start. The floor of 1 keeps the position of an
      // edge of no length.
      const double n = std::max(1.0, std::ceil(std::hypot(b.lon - a.lon, b.lat - a.lat) / piece));
      for (double i = 0; i < n; ++i)
        points.push_back({a.lat + i / n * (b.lat - a.lat), a.lon + i / n * (b.lon - a.lon)});
    }
    // The last position starts no edge and is added here. A ring of a single position yields just
    // that point, and a closed ring yields its first position twice.
    if (!r.empty()) points.push_back(r.back());
  }
  return points;
}

// Returns false in every case, so that a caller can set the reason and give up in one expression,
// also after a ||.
bool fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// A position [lon, lat, ...] of a GeoJSON ring.
bool position(const json::Value& v, GeoPoint& p, std::string& error) {
  // The size is tested first, so that both items exist when their kinds are read. Further items,
  // such as a height, are ignored.
  if (v.kind != json::Value::Kind::array || v.items.size() < 2 ||
      v.items[0].kind != json::Value::Kind::number || v.items[1].kind != json::Value::Kind::number)
    return fail(error, "a position is not [longitude, latitude]");
  // GeoJSON puts longitude first, GeoPoint latitude first.
  p = {v.items[1].number, v.items[0].number};
  // The negated comparisons also refuse NaN. Longitudes beyond 180 let a ring cross the
  // antimeridian: walk takes the numbers as they stand, so 170 to 190 spans 20 degrees but 170 to
  // -170 spans 340.
  if (!(std::fabs(p.lat) <= 90.0) || !(std::fabs(p.lon) <= 360.0))
    return fail(error, "a position lies outside latitudes -90 to 90 or longitudes -360 to 360");
  return true;
}

// The rings of a Polygon's coordinates.
bool polygon(const json::Value& coordinates, std::vector<Ring>& rings, std::string& error) {
  if (coordinates.kind != json::Value::Kind::array)
    return fail(error, "a Polygon's coordinates are not an array of rings");
  // Rings of holes are kept like outer ones, so their edges are walked too.
  for (const json::Value& ring : coordinates.items) {
    if (ring.kind != json::Value::Kind::array)
      return fail(error, "a Polygon's ring is not an array of positions");
    // The ring is added before its positions are read, so a failure leaves a partial one behind;
    // read_geojson then drops the whole list.
    rings.emplace_back();
    for (const json::Value& v : ring.items) {
      rings.back().emplace_back();
      if (!position(v, rings.back().back(), error)) return false;
    }
  }
  return true;
}

// The rings of a GeoJSON object: a geometry, a Feature, or a collection of either.
bool rings_of(const json::Value& v, std::vector<Ring>& rings, std::string& error) {
  const std::string type = v.text_of("type");
  const json::Value* c = v.member("coordinates");
  if (type == "Polygon" && c != nullptr) return polygon(*c, rings, error);
  if (type == "MultiPolygon" && c != nullptr && c->kind == json::Value::Kind::array) {
    for (const json::Value& p : c->items)
      if (!polygon(p, rings, error)) return false;
    return true;
  }
  // Both collections differ only in the member that holds their list. Their elements come back
  // through this function, so collections may be nested.
  const char* list = type == "FeatureCollection"    ? "features"
                     : type == "GeometryCollection" ? "geometries"
                                                    : nullptr;
  if (list != nullptr && v.member(list) != nullptr &&
      v.member(list)->kind == json::Value::Kind::array) {
    for (const json::Value& each : v.member(list)->items)
      if (!rings_of(each, rings, error)) return false;
    return true;
  }
  if (type == "Feature") {
    const json::Value* g = v.member("geometry");
    // A Feature without a geometry adds no rings and does not fail the collection around it.
    return g == nullptr || g->kind == json::Value::Kind::null || rings_of(*g, rings, error);
  }
  // One unsupported geometry, such as a Point within a collection, refuses the whole file.
  return fail(error, type.empty() ? "an object without a GeoJSON type"
                                  : "a " + type + ": the area must be a Polygon or MultiPolygon");
}

bool read_geojson(const std::string& text, double piece, std::vector<GeoPoint>& points,
                  std::string& error) {
  json::Value root;
  if (!json::parse(text, root, error)) return false;
  std::vector<Ring> rings;
  if (!rings_of(root, rings, error)) return false;
  points = walk(rings, piece);
  // Empty coordinates and Features without geometry pass the steps above, so a file that yields no
  // point is caught only here.
  return !points.empty() || fail(error, "no Polygon or MultiPolygon with positions");
}

// The points of a CSV file, read as --locate reads its stations (products/stations.h), each
// longitude also within -360 to 360.
bool read_csv(const std::string& text, std::vector<GeoPoint>& points, std::string& error) {
  StationReader reader(text);
  // An error already set before the first call of next concerns the header.
  if (!reader.error().empty())
    return fail(error, "line 1: the header names no lat (or latitude) and lon (or longitude)");
  // A lambda, so that the line number is read from the reader at the moment of failure.
  const auto bad_line = [&] {
    return fail(error, "line " + std::to_string(reader.line()) +
                           ": no latitude within -90 to 90 and longitude within -360 to 360");
  };
  std::string_view row;
  for (GeoPoint p; reader.next(row, p.lat, p.lon);) {
    if (std::fabs(p.lon) > 360.0) return bad_line();
    points.push_back(p);
  }
  // The loop ends both at the end of the text and at a row the reader refuses; its error tells the
  // two apart.
  if (!reader.error().empty()) return bad_line();
  return !points.empty() || fail(error, "no point below the header");
}

}  // namespace

bool finite_number(const std::string& text, double& value) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  const std::string t = text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
  char* stop = nullptr;
  value = std::strtod(t.c_str(), &stop);
  // The number must reach the end of the trimmed text, so "12x" is refused, and so are "inf",
  // "nan" and an overflowing "1e999". By then value has been overwritten, even when the result is
  // false.
  return stop == t.c_str() + t.size() && std::isfinite(value);
}

bool box_numbers(const std::string& text, GeoBox& box) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string p; std::getline(in, p, ',');) parts.push_back(p);
  // getline yields no empty part after a final comma, so "1,2,3,4," would pass as four without the
  // second test. The count comes first because back() needs a text that is not empty.
  if (parts.size() != 4 || text.back() == ',') return false;
  return finite_number(parts[0], box.west) && finite_number(parts[1], box.south) &&
         finite_number(parts[2], box.east) && finite_number(parts[3], box.north);
}

std::string box_problem(const GeoBox& b) {
  if (std::fabs(b.west) > 180.0 || std::fabs(b.east) > 180.0)
    return "W and E must lie within -180 to 180";
  if (std::fabs(b.south) > 90.0 || std::fabs(b.north) > 90.0)
    return "S and N must lie within -90 to 90";
  if (b.south >= b.north) return "S must lie south of N";
  // West greater than east is let through: 170 to -170 is a box 20 degrees wide.
  if (b.west == b.east) return "W and E must differ (W > E goes across the antimeridian)";
  return "";
}

std::vector<GeoPoint> box_points(const GeoBox& b, double piece) {
  // For west 170 and east -170 this gives 190, so the edges run the short way across the
  // antimeridian; the points' longitudes may then exceed 180.
  const double east = b.west > b.east ? b.east + 360.0 : b.east;
  // The first corner is repeated at the end because walk does not close a ring itself, and the
  // west edge would be missing.
  const Ring ring = {
      {b.south, b.west}, {b.south, east}, {b.north, east}, {b.north, b.west}, {b.south, b.west}};
  return walk({ring}, piece);
}

bool read_cover(const std::string& path, double piece, std::vector<GeoPoint>& points,
                std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return fail(error, std::strerror(errno));
  std::string text;
  const std::string why = read_whole(f, text);
  std::fclose(f);
  // Checked after the close, so that the file is closed on a failed read too.
  if (!why.empty()) return fail(error, why);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{')
    return read_geojson(text, piece, points, error);
  // CSV points are taken singly, with no edges between them, so piece plays no part.
  return read_csv(text, points, error);
}

}  // namespace tavik::products
