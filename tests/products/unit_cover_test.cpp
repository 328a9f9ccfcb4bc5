// The area --design reads from a file: the GeoJSON forms that hold polygons (and those that do
// not), JSON that is not well formed (nested past any stack, too), and CSV headers and lines;
// the edges walked in pieces no longer than asked, every piece's end on the edge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "products/cover.h"
#include "products/json.h"
#include "support/run_tavik.h"

namespace {

using tavik::geometry::GeoPoint;

struct FileCase {
  const char* name;
  std::string text;
  std::size_t points;  // 0: refused
  std::string error;   // the reason, when refused
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

// The unit square's ring (anticlockwise, closed) as GeoJSON coordinates.
const std::string kSquare = "[[[0,0],[1,0],[1,1],[0,1],[0,0]]]";

// At pieces of a quarter degree: 4 edges of 4 pieces, and the ring's last position.
constexpr std::size_t kSquarePoints = 17;

class CoverFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(CoverFile, PointsOrTheReason) {
  const FileCase& c = GetParam();
  tavik_test::TempDir dir;
  tavik_test::write_file(dir / "cover", c.text);
  std::vector<GeoPoint> points;
  std::string error;
  const bool ok = tavik::products::read_cover(dir / "cover", 0.25, points, error);
  EXPECT_EQ(ok, c.points != 0) << error;
  EXPECT_EQ(error, c.error);
  if (ok) {
    EXPECT_EQ(points.size(), c.points);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CoverFile,
    ::testing::Values(
        FileCase{"polygon", "{\"type\":\"Polygon\",\"coordinates\":" + kSquare + "}", kSquarePoints,
                 ""},
        FileCase{
            "feature_with_properties",
            " \n{\"type\": \"Feature\", \"properties\": {\"name\": \"caf\\u00e9 \\ud83d\\ude00 "
            "\\\"q\\\"\", \"n\": [1, -2.5e3, true, null]},\n \"geometry\": {\"type\": "
            "\"Polygon\", \"coordinates\": " +
                kSquare + "}}",
            kSquarePoints, ""},
        FileCase{"collection_of_polygon_and_multipolygon",
                 "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                 "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":" +
                     kSquare +
                     "}},{\"type\":\"Feature\",\"geometry\":null},{\"type\":\"Feature\","
                     "\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":[" +
                     kSquare + "," + kSquare + "]}}]}",
                 3 * kSquarePoints, ""},
        FileCase{"geometry_collection",
                 "{\"type\":\"GeometryCollection\",\"geometries\":[{\"type\":\"Polygon\","
                 "\"coordinates\":" +
                     kSquare + "}]}",
                 kSquarePoints, ""},
        FileCase{"a_line_string", "{\"type\":\"LineString\",\"coordinates\":[[0,0],[1,1]]}", 0,
                 "a LineString: the area must be a Polygon or MultiPolygon"},
        FileCase{"no_type", "{\"coordinates\":[]}", 0, "an object without a GeoJSON type"},
        FileCase{"empty_collection", "{\"type\":\"FeatureCollection\",\"features\":[]}", 0,
                 "no Polygon or MultiPolygon with positions"},
        FileCase{"latitude_beyond_the_pole",
                 "{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[1,91],[0,0]]]}", 0,
                 "a position lies outside latitudes -90 to 90 or longitudes -360 to 360"},
        FileCase{"position_of_one_number",
                 "{\"type\":\"Polygon\",\"coordinates\":[[[0],[1,1],[0,0]]]}", 0,
                 "a position is not [longitude, latitude]"},
        FileCase{"trailing_comma", "{\"type\":\"Polygon\",\n\"coordinates\":[1,],}", 0,
                 "line 2: not a JSON value"},
        FileCase{"unterminated_string", "{\"type\":\"Poly", 0,
                 "line 1: the text ends inside a string"},
        FileCase{"text_after_the_value", "{\"type\":\"Polygon\",\"coordinates\":[]} x", 0,
                 "line 1: text after the end of the value"},
        FileCase{"bad_number", "{\"type\":\"Polygon\",\"coordinates\":[[[0.,1]]]}", 0,
                 "line 1: a bad number"},
        FileCase{"nested_past_any_stack", "{\"a\":" + std::string(100000, '[') + "}", 0,
                 "line 1: arrays and objects nest too deep"},
        FileCase{"csv_latitude_longitude", "Latitude,Longitude\r\n45,7\r\n\r\n46,8.5\r\n", 2, ""},
        FileCase{"csv_quoted_other_columns", "\"id\",\"lon\",\"lat\"\na,7,45\nb,8,46\nc,9,47\n", 3,
                 ""},
        // A quoted field holds its commas: the columns after it are where the header says.
        FileCase{"csv_quoted_field_with_a_comma",
                 "name,lat,lon\n\"Oslo, Blindern\",59.94,10.72\n\"Bergen\",60.38,5.33\n", 2, ""},
        FileCase{"csv_without_lat_lon", "x,y\n1,2\n", 0,
                 "line 1: the header names no lat (or latitude) and lon (or longitude)"},
        FileCase{"csv_bad_number", "lat,lon\n45,7\n45;8\n", 0,
                 "line 3: no latitude within -90 to 90 and longitude within -360 to 360"},
        FileCase{"csv_latitude_beyond_the_pole", "lat,lon\n95,7\n", 0,
                 "line 2: no latitude within -90 to 90 and longitude within -360 to 360"},
        FileCase{"csv_header_only", "lat,lon\n", 0, "no point below the header"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoverFile, MissingFileSaysWhy) {
  std::vector<GeoPoint> points;
  std::string error;
  EXPECT_FALSE(tavik::products::read_cover("/nonexistent/cover.geojson", 0.25, points, error));
  EXPECT_EQ(error, "No such file or directory");
}

// A box across the antimeridian: its boundary east from W through 180 to E, every piece at most
// as long as asked and every point on one of the four edges.
TEST(CoverBox, BoundaryInShortPiecesOnTheEdges) {
  tavik::products::GeoBox box;
  ASSERT_TRUE(tavik::products::box_numbers("170, -50,-170,-30", box));
  EXPECT_EQ(tavik::products::box_problem(box), "");
  const std::vector<GeoPoint> points = tavik::products::box_points(box, 0.3);
  ASSERT_GT(points.size(), 4u);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const GeoPoint& p = points[k];
    const double lon = std::remainder(p.lon, 360.0);
    const bool on_parallel = (p.lat == -50.0 || p.lat == -30.0) && std::fabs(lon) >= 170.0;
    const bool on_meridian = (lon == 170.0 || lon == -170.0) && p.lat >= -50.0 && p.lat <= -30.0;
    EXPECT_TRUE(on_parallel || on_meridian) << p.lon << " " << p.lat;
    if (k > 0) {
      const GeoPoint& q = points[k - 1];
      EXPECT_LE(std::hypot(p.lon - q.lon, p.lat - q.lat), 0.3 + 1e-12) << k;
    }
  }
  EXPECT_FALSE(tavik::products::box_numbers("1,2,3", box));
  EXPECT_FALSE(tavik::products::box_numbers("1,2,3,4,", box));
  EXPECT_FALSE(tavik::products::box_numbers("1,2,3,inf", box));
  EXPECT_FALSE(tavik::products::box_numbers("cover.csv", box));
}

}  // namespace
