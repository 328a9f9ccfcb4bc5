// The locate product: the stations read whole and checked, then each one located and its row
// written again with the columns it gains.
#include "products/locate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "geometry/lattice.h"
#include "geometry/locate.h"
#include "products/outline.h"
#include "products/outline_contains.h"
#include "products/output.h"
#include "products/stations.h"
#include "products/text_file.h"

namespace tavik::products {

namespace {

// The radius of the grid's sphere, the CRS's earth_radius, in kilometres.
constexpr double kEarthRadiusKm = 6371.229;

// The whole input and its name in messages: the file's bytes, standard input's, or for the
// points of --point a header and one row each.
bool read_stations(const Settings& settings, std::string& text, std::string& name) {
  if (settings.stations.empty()) {
    name = "--point";
    text = "lat,lon\n";
    for (const std::string& point : settings.points) text += point + "\n";
    return true;
  }
  const bool standard = settings.stations == "-";
  name = standard ? "standard input" : settings.stations;
  std::FILE* f = standard ? stdin : std::fopen(settings.stations.c_str(), "rb");
  if (f == nullptr) {
    print_failure(name, std::strerror(errno));
    return false;
  }
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const int error = std::ferror(f) ? errno : 0;
  if (!standard) std::fclose(f);
  if (error != 0) print_failure(name, std::strerror(error));
  return error == 0;
}

// Stations are located in chunks of this many, several chunks at a time on their own threads.
constexpr int64_t kChunk = 8192;

// How many stations the text holds, every row checked, and where every chunk of them starts;
// -1 after reporting the first row in error.
int64_t count_stations(std::string_view text, const std::string& name,
                       std::vector<StationReader::Mark>& chunks) {
  StationReader reader(text);
  std::string_view row;
  double lat, lon;
  int64_t n = 0;
  for (;; ++n) {
    if (n % kChunk == 0) chunks.push_back(reader.mark());
    if (!reader.next(row, lat, lon)) break;
  }
  if (reader.error().empty()) return n;
  print_failure(name, reader.error());
  return -1;
}

// Whether target is the stations file itself (by device and inode), which the output would
// replace; reported.
bool writes_over_stations(const Settings& settings, const std::string& target) {
  struct stat in, out;
  if (settings.stations.empty() || settings.stations == "-" || target == "-" ||
      ::stat(settings.stations.c_str(), &in) != 0 || ::stat(target.c_str(), &out) != 0 ||
      in.st_dev != out.st_dev || in.st_ino != out.st_ino || S_ISCHR(out.st_mode)) {
    return false;
  }
  print_failure(target, "is the stations file " + settings.stations +
                            "; the located stations must go to another file");
  return true;
}

// What locating a station needs: the grid, its nearest points and cells, and its outline.
class Locating {
 public:
  explicit Locating(const geometry::RotatedGrid& g)
      : g_(g), locator_(g), outline_(g, locator_.lattice()) {}

  // The columns a station at (lat, lon) gains, each after a comma, and the line's end.
  void append(std::string& out, double lat, double lon) const {
    const double east = geometry::normalise_degrees(lon);
    const geometry::Lattice& lattice = locator_.lattice();
    const geometry::RotatedPoint r = lattice.in_turn(g_.rotated(lat, east));
    const geometry::LatticePoint p = lattice.steps(r);
    const geometry::Nearest nearest = locator_.nearest(r);
    const bool inside = outline_.contains(lat, east, p);
    out += inside ? ",1," : ",0,";
    append_index(out, nearest.point.I);
    out += ',';
    append_index(out, nearest.point.J);
    for (double value : {nearest.angle * kEarthRadiusKm, r.tlm, r.tph}) {
      out += ',';
      append_number(out, value);
    }
    if (!inside) {
      out.append(12, ',');  // no cell outside the domain
    } else {
      const geometry::Stencil s = locator_.stencil(p, nearest);
      for (int k = 0; k < 4; ++k) {
        out += ',';
        append_index(out, s.corner[k].I);
        out += ',';
        append_index(out, s.corner[k].J);
        out += ',';
        append_number(out, s.weight[k]);
      }
    }
    out += '\n';
  }

 private:
  const geometry::RotatedGrid& g_;
  geometry::Locator locator_;
  OutlineContains outline_;
};

// The rows of stations first .. first + n - 1, from the chunk that starts at mark, located.
std::string locate_chunk(const Locating& locating, StationReader reader, StationReader::Mark mark,
                         int64_t n) {
  reader.resume(mark);
  std::string out;
  std::string_view row;
  double lat, lon;
  for (int64_t k = 0; k < n && reader.next(row, lat, lon); ++k) {
    out += row;
    locating.append(out, lat, lon);
  }
  return out;
}

// Each of texts[k] = job(k), on up to 8 threads; a thread that cannot be started leaves its job
// to the calling thread.
template <typename Job>
void in_parallel(std::vector<std::string>& texts, Job job) {
  std::vector<std::thread> pool;
  for (std::size_t k = 1; k < texts.size(); ++k) {
    try {
      pool.emplace_back([&texts, &job, k] { texts[k] = job(k); });
    } catch (const std::system_error&) {
      texts[k] = job(k);
    }
  }
  texts[0] = job(0);
  for (std::thread& t : pool) t.join();
}

}  // namespace

bool write_locate(const Grid& grid, const Settings& settings, const std::string& target) {
  std::string text, name;
  if (!read_stations(settings, text, name)) return false;
  const std::string problem = sphere_problem(grid.rotated, "locating stations");
  if (!problem.empty()) {
    print_failure(name, "cannot locate on this grid: " + problem);
    return false;
  }
  std::vector<StationReader::Mark> chunks;
  const int64_t total = count_stations(text, name, chunks);
  if (total < 0 || writes_over_stations(settings, target)) return false;
  TextFile file(target);
  if (!file.ok()) return file.close();
  const Locating locating(grid.rotated);
  const StationReader reader(text);
  std::string out(reader.header());
  out += ',';
  out += kLocateColumns;
  out += '\n';
  file.write(out, true);
  PointCount count(settings.progress, total);
  const auto hardware = static_cast<int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  const int64_t at_once = std::min<int64_t>(hardware, 8);
  for (int64_t c0 = 0; c0 * kChunk < total && file.ok(); c0 += at_once) {
    const int64_t c1 = std::min<int64_t>((total + kChunk - 1) / kChunk, c0 + at_once);
    std::vector<std::string> texts(static_cast<std::size_t>(c1 - c0));
    in_parallel(texts, [&](std::size_t k) {
      const auto c = static_cast<std::size_t>(c0) + k;
      return locate_chunk(locating, reader, chunks[c], kChunk);
    });
    for (std::size_t k = 0; k < texts.size(); ++k) {
      file.write(texts[k], true);
      count.written(std::min(total, (c0 + static_cast<int64_t>(k) + 1) * kChunk));
    }
  }
  return file.close();
}

}  // namespace tavik::products
