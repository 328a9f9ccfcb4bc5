// Threaded all-points records. Every observable of the single-threaded run is kept:
// - the values: the workers run the transform's own row kernel over the same running sums, and
//   the conversion and the record text of the single-threaded statements;
// - the write calls: the main thread feeds unit 100's own stream with the records' bytes in
//   file order, in pieces that never pass the free space of the stream's buffer, so the C
//   library fills and hands over its buffer exactly as it does for the single-threaded
//   statements (a buffer is handed to the system when it is full and more text comes);
// - the failures: a piece that makes the stream hand its buffer over starts where that buffer
//   ended, so the record holding the piece's first byte is the statement that met the same
//   failing write in the single-threaded run (every record is 59 bytes); that statement's
//   report is then written, with its record number;
// - the first record is the single-threaded statement itself (it connects unit 100 and cuts
//   the old file); when its stream turns out not to be fully buffered (a terminal, say), every
//   later record is a single-threaded statement too, only its values computed by the workers;
// - a helper thread starts the writeback of what is already written (no write of its own).
#include "run/run_threaded.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "geometry/longitude.h"
#include "geometry/transform.h"
#include "run/records.h"
#include "run/source.h"
#include "textio/list_record.h"
#include "textio/report.h"
#include "textio/units.h"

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

// A stream buffer smaller than this is not taken for a fully buffered file's.
constexpr std::size_t kMinBuffer = 512;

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

// Starts the writeback of what the stream has handed to the system, every few tens of MB,
// from a thread of its own: closing a file that replaced an older one starts the writeback of
// everything still dirty, and this finds most of it started already. It writes nothing and
// its outcome is ignored, so nothing of the run changes but where the time goes.
class Writeback {
 public:
  static constexpr off_t kStep = off_t{32} << 20;

  explicit Writeback(int fd) : fd_(fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
  }
  ~Writeback() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Writeback(const Writeback&) = delete;
  Writeback& operator=(const Writeback&) = delete;

  // The stream has handed bytes 0 .. end - 1 to the system.
  void handed(off_t end) {
    if (!thread_.joinable() || end - asked_ < kStep) return;
    asked_ = end;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      target_ = end;
    }
    wake_.notify_one();
  }

 private:
  void run() {
    off_t done = 0;
    for (;;) {
      off_t target;
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this, done] { return stop_ || target_ > done; });
        if (stop_) return;
        target = target_;
      }
      sync_file_range(fd_, done, target - done, SYNC_FILE_RANGE_WRITE);
      done = target;
    }
  }

  int fd_;
  off_t asked_ = 0;  // the writer's side
  std::mutex lock_;
  std::condition_variable wake_;
  off_t target_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

// Unit 100's stream as the statements have left it, with the record number of its first
// record: the statement of point k (from 0) has record number first + k.
struct Stream {
  std::FILE* f;
  std::size_t size;  // its buffer
  int64_t first;
};

// The report of the single-threaded statement that met this failing write: the statement of
// point k begun on unit 100 at line 120, the connection at its record number.
[[noreturn]] void fail(const Stream& s, int64_t k) {
  const int error = errno;
  at_line(kLine);
  textio::begin_statement("list-directed write", kUnit);
  textio::find_unit(kUnit)->record_number = s.first + k;
  errno = error;
  textio::report_host_error();
}

// Hands the records of points k0 .. k0 + n / 59 - 1 to the stream. The buffer's write area
// starts at its beginning (the stream only ever writes), so its free space is its size less
// what is pending; a piece given to a full buffer makes the stream hand the buffer over and
// then keep the piece, which is shorter than the buffer.
void feed(const Stream& s, const char* text, std::size_t n, int64_t k0) {
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t room = s.size - __fpending(s.f);
    const std::size_t piece = std::min(n - pos, room != 0 ? room : s.size - 1);
    errno = 0;  // a failing write that names no error is reported as an input/output error
    if (fwrite_unlocked(text + pos, 1, piece, s.f) != piece) {
      fail(s, k0 + static_cast<int64_t>(pos / kRecord));
    }
    pos += piece;
  }
}

// Whether the stream, after its first record, is a fully buffered one this writer can feed:
// not line buffered, a buffer of a file's size, and that record still pending in it.
bool fully_buffered(std::FILE* f) {
  const std::size_t size = __fbufsize(f);
  return __flbf(f) == 0 && size >= kMinBuffer && __fpending(f) == kRecord;
}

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
  textio::Connection* connection = textio::find_unit(kUnit);
  const Stream s = {connection->stream, __fbufsize(connection->stream), connection->record_number};
  const bool whole = fully_buffered(s.f);
  if (next <= 1) next = progress.reached(progress.context, 1, count);
  std::optional<Writeback> writeback;
  if (whole && bands > 0) writeback.emplace(fileno(s.f));

  for (int64_t b = 0; b < bands; ++b) {
    const char* band = ring.wait_for(b);
    const int64_t k0 = band_set.start(b);
    const int64_t k1 = band_set.end(b);
    if (whole) {
      const std::size_t n = static_cast<std::size_t>(k1 - k0) * kRecord;
      feed(s, band, n, k0);
      // The stream, cut to nothing before the first record, has been given the records of
      // points 0 .. k1 - 1; what it still holds is not yet the system's.
      writeback->handed(static_cast<off_t>(k1 * int64_t{kRecord}) -
                        static_cast<off_t>(__fpending(s.f)));
    } else {
      for (int64_t k = k0; k < k1; ++k) {
        write_point(kLine, kUnit, static_cast<int32_t>(k % p.IM + 1),
                    static_cast<int32_t>(k / p.IM + 1), GLAT[k], GLON[k]);
      }
    }
    ring.release(b);
    if (k1 >= next) next = progress.reached(progress.context, k1, count);
  }
  writeback.reset();
  for (std::thread& t : pool) t.join();
  // As after the last single-threaded statement: its record number on the connection.
  connection->record_number = s.first + (count - 1);
  return true;
}

}  // namespace tavik::run
