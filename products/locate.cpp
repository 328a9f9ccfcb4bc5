// The locate product: the stations read whole and checked, then each one located and its row
// written again with the columns it gains.
#include "products/locate.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "geometry/lattice.h"
#include "geometry/locate.h"
#include "products/outline.h"
#include "products/outline_contains.h"
#include "products/output.h"
#include "products/parameter_check.h"
#include "products/stations.h"
#include "products/text_file.h"
#include "products/whole_file.h"

namespace tavik::products {

namespace {

// The radius of the grid's sphere, the CRS's earth_radius, in kilometres.
constexpr double kEarthRadiusKm = 6371.229;

// The whole of a stream's bytes into text; "" or why they could not be read.
std::string read_all(std::FILE* f, std::string& text) {
  try {
    return read_whole(f, text);
  } catch (const std::bad_alloc&) {
    return "not enough memory to hold the stations";
  }
}

// The whole input and its name in messages: the file's bytes, standard input's, or for the
// points of --point a header and one row each.
bool read_stations(const Settings& settings, std::string& text, std::string& name) {
  if (settings.stations.empty()) {
    name = "--point";
    text = "lat,lon\n";
    for (const std::string& point : settings.station_points) text += point + "\n";
    return true;
  }
  const bool standard = settings.stations == "-";
  name = standard ? "standard input" : settings.stations;
  std::FILE* f = standard ? stdin : std::fopen(settings.stations.c_str(), "rb");
  if (f == nullptr) {
    print_failure(name, std::strerror(errno));
    return false;
  }
  const std::string why = read_all(f, text);
  if (!standard) std::fclose(f);
  if (!why.empty()) print_failure(name, why);
  return why.empty();
}

// Stations are checked and located in chunks of this many, several chunks at a time on their
// own threads.
constexpr int64_t kChunk = 8192;

// Each of results[k] = job(k), on up to 8 threads; a thread that cannot be started leaves its
// jobs to the calling thread.
template <typename Job>
void in_parallel(std::vector<std::string>& results, Job job) {
  const auto hardware = static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency()));
  const std::size_t threads = std::min<std::size_t>({hardware, 8, results.size()});
  const auto jobs = [&](std::size_t first) {
    for (std::size_t k = first; k < results.size(); k += threads) results[k] = job(k);
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(jobs, t);
    } catch (const std::system_error&) {
      jobs(t);
    }
  }
  if (threads > 0) jobs(0);
  for (std::thread& t : pool) t.join();
}

// Where the stations' chunks start and how many each holds, every row checked; false after
// reporting the first row in error. The chunks are found by a pass that only finds where the
// records end; their rows are then checked on several threads.
struct Chunks {
  std::vector<StationReader::Mark> starts;
  std::vector<int64_t> sizes;
  int64_t total = 0;
};
bool find_chunks(const StationReader& reader, const std::string& name, Chunks& chunks) {
  if (!reader.error().empty()) {
    print_failure(name, reader.error());
    return false;
  }
  StationReader scan = reader;
  for (int64_t n = kChunk; n == kChunk;) {
    const StationReader::Mark start = scan.mark();
    n = scan.skip(kChunk);
    if (n == 0) break;
    chunks.starts.push_back(start);
    chunks.sizes.push_back(n);
    chunks.total += n;
  }
  std::vector<std::string> errors(chunks.starts.size());
  in_parallel(errors, [&](std::size_t k) {
    StationReader check = reader;
    check.resume(chunks.starts[k]);
    std::string_view row;
    double lat, lon;
    for (int64_t n = 0; n < chunks.sizes[k] && check.next(row, lat, lon);) ++n;
    return check.error();
  });
  errors.push_back(scan.error());  // a quoted field left open, after all the rows before it
  for (const std::string& e : errors) {
    if (e.empty()) continue;
    print_failure(name, e);
    return false;
  }
  return true;
}

// A comma and a number's text (the shortest that reads back as the same double) at `at`; the
// end of what was written.
template <typename Number>
char* put(char* at, Number value) {
  *at++ = ',';
  return std::to_chars(at, at + 24, value).ptr;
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
    // The line's columns in a buffer of their own: 19 numbers of at most 24 characters each.
    char line[512];
    char* at = line;
    *at++ = ',';
    *at++ = inside ? '1' : '0';
    at = put(at, nearest.point.I);
    at = put(at, nearest.point.J);
    at = put(at, nearest.angle * kEarthRadiusKm);
    at = put(at, r.tlm);
    at = put(at, r.tph);
    if (!inside) {
      at = std::fill_n(at, 12, ',');  // no cell outside the domain
    } else {
      const geometry::Stencil s = locator_.stencil(p, nearest);
      for (int k = 0; k < 4; ++k) {
        at = put(at, s.corner[k].I);
        at = put(at, s.corner[k].J);
        at = put(at, s.weight[k]);
      }
    }
    *at++ = '\n';
    out.append(line, at);
  }

 private:
  const geometry::RotatedGrid& g_;
  geometry::Locator locator_;
  OutlineContains outline_;
};

// The n rows of the chunk that starts at mark, located.
std::string locate_chunk(const Locating& locating, StationReader reader, StationReader::Mark mark,
                         int64_t n) {
  reader.resume(mark);
  std::string out;
  out.reserve(static_cast<std::size_t>(n) * 160);
  std::string_view row;
  double lat, lon;
  for (int64_t k = 0; k < n && reader.next(row, lat, lon); ++k) {
    out += row;
    locating.append(out, lat, lon);
  }
  return out;
}

}  // namespace

bool write_locate(const Grid& grid, const Settings& settings, const std::string& target) {
  std::string text, name;
  if (!read_stations(settings, text, name)) return false;
  const std::string problem = parameter_problem(grid.rotated);
  if (!problem.empty()) {
    print_failure(name, "cannot locate on this grid: " + problem);
    return false;
  }
  const StationReader reader(text);
  Chunks chunks;
  if (!find_chunks(reader, name, chunks)) return false;
  TextFile file(target);
  if (!file.ok()) return file.close();
  const Locating locating(grid.rotated);
  std::string out(reader.header());
  out += ',';
  out += kLocateColumns;
  out += '\n';
  file.write(out, true);
  // Eight chunks at a time, written in order.
  PointCount count(settings.progress, chunks.total);
  int64_t written = 0;
  for (std::size_t c0 = 0; c0 < chunks.starts.size() && file.ok(); c0 += 8) {
    std::vector<std::string> texts(std::min<std::size_t>(8, chunks.starts.size() - c0));
    in_parallel(texts, [&](std::size_t k) {
      return locate_chunk(locating, reader, chunks.starts[c0 + k], chunks.sizes[c0 + k]);
    });
    for (std::size_t k = 0; k < texts.size(); ++k) {
      file.write(texts[k], true);
      count.written(written += chunks.sizes[c0 + k]);
    }
  }
  return file.close();
}

}  // namespace tavik::products
