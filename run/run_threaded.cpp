// Threaded all-points records. Every observable of the single-threaded run is kept:
// - the values: the workers run the transform's own row kernel over the same running sums, and
//   the conversion and the record text of the single-threaded statements;
// - the records: the first one is the single-threaded statement itself (it connects unit 100,
//   cuts the old file and lets the text layer take the unit's record area); the main thread
//   then hands unit 100 whole bands of the workers' records in file order, which the text layer
//   takes as the statements that would have written them, failures and record numbers
//   included. When the unit's file keeps the stream's road (a terminal, a FIFO, a device),
//   every later record is a single-threaded statement too, only its values computed by the
//   workers.
#include "run/run_threaded.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "geometry/longitude.h"
#include "geometry/transform.h"
#include "run/records.h"
#include "run/source.h"
#include "textio/list_record.h"
#include "textio/textio.h"

namespace tavik::run {
namespace {

constexpr int32_t kUnit = 100;
constexpr int32_t kLine = line::all_points;
constexpr std::size_t kRecord = textio::kPointRecordSize;

// Memory beyond the fields stays below 16 MB whatever the thread count: the column tables
// (16 bytes a column, at most 4 MB) and a ring of at most 32 bands of 4096 records (7.7 MB).
constexpr int32_t kMaxColumns = 1 << 18;
constexpr int64_t kBandPoints = 4096;
constexpr int kMaxWorkers = 64;
constexpr int64_t kMaxSlots = 32;

struct FreeText {
  void operator()(char* text) const { std::free(text); }
};

// The bands cover points 1 .. count - 1 (point 0 is the first record, the main thread's).
struct Bands {
  const geometry::GridParameters& p;
  float* GLAT;
  float* GLON;
  const geometry::RowTransform& transform;
  int64_t count;  // points of the grid
  int64_t bands;
  int64_t slots;
  char* text;  // slots x kBandPoints records

  int64_t start(int64_t b) const { return 1 + b * kBandPoints; }
  int64_t end(int64_t b) const { return std::min(count, start(b) + kBandPoints); }
  char* slot(int64_t b) const {
    return text + static_cast<std::size_t>(b % slots) * kBandPoints * kRecord;
  }

  // Transform, degrees, longitude convention and record text of band b, whose first point
  // lies in row J with the running TPH given.
  void compute(int64_t b, int32_t J, float TPH) const {
    const int64_t k1 = end(b);
    int64_t k = start(b);
    int64_t i = k - (int64_t{J} - 1) * p.IM;
    char* out = slot(b);
    for (;;) {
      const int64_t n = std::min(int64_t{p.IM} - i, k1 - k);
      transform.row_segment(J, TPH, i, n, GLAT + k, GLON + k);
      for (int64_t m = 0; m < n; ++m, out += kRecord) {
        geometry::record_degrees(GLAT[k + m], GLON[k + m]);
        textio::list_record_text(out, static_cast<int32_t>(i + m + 1), J, GLAT[k + m], GLON[k + m]);
      }
      k += n;
      if (k == k1) return;
      i = 0;
      ++J;
      TPH = transform.next_TPH(TPH);
    }
  }
};

// The hand-over between the workers and the writer. A worker takes the next band once its
// slot is free (the writer is done with the band slots earlier), together with the TPH of the
// band's first row, carried row by row as the bands are taken in order.
class Ring {
 public:
  explicit Ring(const Bands& bands)
      : bands_(bands),
        ready_(static_cast<std::size_t>(bands.slots), -1),
        TPH_(bands.transform.first_TPH()) {}

  void work() {
    for (;;) {
      int64_t b;
      int32_t J;
      float TPH;
      {
        std::unique_lock<std::mutex> hold(lock_);
        space_.wait(hold, [this] { return next_ >= bands_.bands || next_ < done_ + bands_.slots; });
        if (next_ >= bands_.bands) return;
        b = next_++;
        // The last band taken: the workers still waiting for a slot have nothing left to take.
        if (next_ == bands_.bands) space_.notify_all();
        const int64_t first_row = bands_.start(b) / bands_.p.IM + 1;
        while (row_ < first_row) {
          TPH_ = bands_.transform.next_TPH(TPH_);
          ++row_;
        }
        J = static_cast<int32_t>(row_);
        TPH = TPH_;
      }
      bands_.compute(b, J, TPH);
      {
        const std::lock_guard<std::mutex> hold(lock_);
        ready_[static_cast<std::size_t>(b % bands_.slots)] = b;
      }
      filled_.notify_one();
    }
  }

  // The text of band b, once computed.
  const char* wait_for(int64_t b) {
    std::unique_lock<std::mutex> hold(lock_);
    filled_.wait(hold,
                 [this, b] { return ready_[static_cast<std::size_t>(b % bands_.slots)] == b; });
    return bands_.slot(b);
  }

  // The writer is done with band b: its slot takes a later band, for one waiting worker.
  void release(int64_t b) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      done_ = b + 1;
    }
    space_.notify_one();
  }

 private:
  const Bands& bands_;
  std::mutex lock_;
  std::condition_variable space_;
  std::condition_variable filled_;
  std::vector<int64_t> ready_;  // per slot: the band whose text it holds, -1 before the first
  int64_t next_ = 0;            // the next band to take
  int64_t done_ = 0;            // bands the writer is done with
  int64_t row_ = 1;             // row of the last band taken, and its TPH
  float TPH_;
};

}  // namespace

bool write_all_points_threaded(const geometry::GridParameters& p, float* GLAT, float* GLON,
                               int threads, const ProgressObserver& progress) {
  if (threads < 2 || p.IM < 1 || p.JM < 1 || p.IM > kMaxColumns) return false;
  const int64_t count = int64_t{p.IM} * p.JM;
  geometry::RowTransform transform;
  if (!transform.prepare(p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D, p.TPH0D)) return false;

  const int workers = std::min(threads - 1, kMaxWorkers);
  const int64_t bands = (count - 1 + kBandPoints - 1) / kBandPoints;
  const int64_t slots = std::max<int64_t>(1, std::min<int64_t>(2 * workers + 2, kMaxSlots));
  // From malloc: the run's new handler would end the run where storage lacking for the ring
  // means only that the grid is run the single-threaded way.
  const std::unique_ptr<char, FreeText> text(
      static_cast<char*>(std::malloc(static_cast<std::size_t>(slots * kBandPoints) * kRecord)));
  if (text == nullptr) return false;
  const Bands band_set = {p, GLAT, GLON, transform, count, bands, slots, text.get()};
  Ring ring(band_set);

  std::vector<std::thread> pool;
  if (bands > 0) {
    try {
      for (int w = 0; w < workers; ++w) pool.emplace_back([&ring] { ring.work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for still compute every band; none at all is no threaded run.
      if (pool.empty()) return false;
    }
  }

  const bool observed = progress.reached != nullptr;
  int64_t next = observed ? progress.reached(progress.context, 0, count) : INT64_MAX;

  // The first record, by the single-threaded statement: it connects the unit and cuts the file.
  transform.row_segment(1, transform.first_TPH(), 0, 1, GLAT, GLON);
  geometry::record_degrees(GLAT[0], GLON[0]);
  write_point(kLine, kUnit, 1, 1, GLAT[0], GLON[0]);
  if (next <= 1) next = progress.reached(progress.context, 1, count);

  for (int64_t b = 0; b < bands; ++b) {
    const char* band = ring.wait_for(b);
    const int64_t k0 = band_set.start(b);
    const int64_t k1 = band_set.end(b);
    at_line(kLine);
    if (!textio::list_write_records(kUnit, band, k1 - k0, kRecord)) {
      for (int64_t k = k0; k < k1; ++k) {
        write_point(kLine, kUnit, static_cast<int32_t>(k % p.IM + 1),
                    static_cast<int32_t>(k / p.IM + 1), GLAT[k], GLON[k]);
      }
    }
    ring.release(b);
    if (k1 >= next) next = progress.reached(progress.context, k1, count);
  }
  for (std::thread& t : pool) t.join();
  return true;
}

}  // namespace tavik::run
