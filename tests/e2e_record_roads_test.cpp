// The record files' two roads, end to end. Every scenario of one table runs four ways: tavik
// (a record file's records collect in the record area and go to the file in large writes) and
// the stream-road driver (every record through the file's stream, which writes its buffer's
// size at a time, as the legacy run does), each with one and with four threads. All four must
// leave what the stream's road with one thread leaves: the exit status, standard output,
// standard error, the bytes of every file, those on a small file system and those a FIFO's
// reader took. On each road the write calls (as strace sees them: size, result, order, per
// file) are the same with one and four threads, and tavik's writes of fort.100 are large
// exactly where the scenario says the area takes the file, the driver's never.
//
// The scenarios: grid shapes (bands of the threaded run, several areas); full file systems at
// sizes stepping across blocks, records and the final flush of each unit (tmpfs, and ext4
// made with 1 KiB blocks, which gives the stream a 1 KiB buffer); file-size limits around the
// first block, an area's end, inside the last block and at an exact fill, with SIGXFSZ
// ignored and with its default action; full devices for each unit and for standard output;
// a FIFO whose reader leaves early; a record file that can only be read; the refusal of a
// file another unit has (207).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/run_tavik.h"
#include "support/write_calls.h"
#include "support/zero_grid.h"

namespace {

using tavik_test::have_strace;
using tavik_test::largest_write;
using tavik_test::parse_writes;
using tavik_test::RunOptions;
using tavik_test::RunResult;
using tavik_test::stepped_grid;
using tavik_test::Stream;
using tavik_test::TempDir;
using tavik_test::TraceReader;
using tavik_test::Writes;

constexpr unsigned long long kKiB = 1024;
constexpr unsigned long long kMiB = 1024 * kKiB;
// No stream buffer is larger (the C library's buffers are at most 8 KiB).
constexpr long kLargestBuffer = 8192;

// Runs a program and waits for it; true when it ended with status 0.
bool run_command(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where the record files go.
enum class Medium {
  run_dir,        // the run directory (the system's temporary directory's file system)
  tmpfs,          // a tmpfs of `size` bytes mounted inside the run directory
  ext4_1k,        // an ext4 image of 2 MiB with 1 KiB blocks inside the run directory, `size` free
  ext4_1k_roomy,  // the same of 80 MiB, empty: room for writes of the area's size
};

// An ext4 image with 1 KiB blocks holding a ballast file, written out, that leaves about
// `free` bytes. Every run mounts a copy of it, so each starts from the same blocks; its inode
// tables are written at once and it has no journal, so that nothing changes it after mounting
// and nothing of when the system gets round to its work decides where a write is refused (a
// journal's commit lets a refused allocation be tried again, on the stream's road as much as
// on the area's).
class Ext4Image {
 public:
  Ext4Image(const char* size, unsigned long long free) {
    const std::string mount_point = dir_ / "m";
    if (!run_command({"mke2fs", "-q", "-t", "ext4", "-b", "1024", "-N", "64", "-O", "^has_journal",
                      "-E", "lazy_itable_init=0,lazy_journal_init=0", "-F", path(), size}) ||
        ::mkdir(mount_point.c_str(), 0755) != 0 ||
        !run_command({"mount", "-o", "loop", path(), mount_point})) {
      return;
    }
    ::chmod(mount_point.c_str(), 0777);
    struct statfs st;
    const bool counted = ::statfs(mount_point.c_str(), &st) == 0;
    const unsigned long long have =
        counted ? static_cast<unsigned long long>(st.f_bfree) * st.f_bsize : 0;
    const std::string ballast = mount_point + "/ballast";
    const int fd = ::open(ballast.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string block(1024, 'b');
    for (unsigned long long left = have > free ? have - free : 0; fd >= 0 && left > 0;) {
      const std::size_t n = left < block.size() ? left : block.size();
      if (::write(fd, block.data(), n) <= 0) break;
      left -= n;
    }
    made_ = counted && fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    made_ = ::umount(mount_point.c_str()) == 0 && made_;
  }
  bool made() const { return made_; }
  std::string path() const { return dir_ / "ext4.img"; }

 private:
  TempDir dir_;
  bool made_ = false;
};

// A small file system for the record files, mounted at dir/small: a tmpfs of `size` bytes, or
// a copy of the image. Unmounted by release() or when the object goes away.
class SmallFileSystem {
 public:
  SmallFileSystem(Medium medium, unsigned long long size, const Ext4Image* image,
                  const std::string& dir)
      : mount_point_(dir + "/small") {
    if (::mkdir(mount_point_.c_str(), 0777) != 0) return;
    if (medium == Medium::tmpfs) {
      const std::string options = "size=" + std::to_string(size);
      mounted_ = ::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    } else if (image != nullptr && image->made()) {
      const std::string copy = image_dir_ / "ext4.img";
      mounted_ = run_command({"cp", image->path(), copy}) &&
                 run_command({"mount", "-o", "loop", copy, mount_point_});
    }
  }
  ~SmallFileSystem() { release(); }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }
  // Unmounts before the run directory goes.
  void release() {
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
    mounted_ = false;
  }

 private:
  std::string mount_point_;
  TempDir image_dir_;
  bool mounted_ = false;
};

// A reader of a FIFO that takes the first `bytes` bytes and leaves once the writer has filled
// the pipe again, so that the write that meets the reader's absence is the same in every run.
class EarlyReader {
 public:
  EarlyReader(std::string path, std::size_t bytes)
      : thread_([this, path = std::move(path), bytes] { read_from(path, bytes); }) {}
  ~EarlyReader() {
    if (thread_.joinable()) thread_.join();
  }
  const std::string& got() {
    if (thread_.joinable()) thread_.join();
    return got_;
  }

 private:
  void read_from(const std::string& path, std::size_t bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buf[4096];
    while (got_.size() < bytes && std::chrono::steady_clock::now() < deadline) {
      struct pollfd p = {fd, POLLIN, 0};
      ::poll(&p, 1, 10);
      const std::size_t want = std::min(sizeof buf, bytes - got_.size());
      const ssize_t n = ::read(fd, buf, want);
      if (n > 0) {
        got_.append(buf, static_cast<std::size_t>(n));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no writer yet
      }
    }
    // The writer refills what was read; then it waits in a write, or is about to.
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    int queued = 0;
    while (std::chrono::steady_clock::now() < deadline && ::ioctl(fd, FIONREAD, &queued) == 0 &&
           queued < capacity) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  }

  std::string got_;
  std::thread thread_;
};

struct Scenario {
  std::string name;
  int IM;
  int JM;
  Medium medium = Medium::run_dir;
  unsigned long long size = 0;  // of the small file system, or its free space
  std::optional<unsigned long long> file_size_limit = {};
  bool file_size_signal = false;  // SIGXFSZ keeps its default action
  std::vector<std::pair<std::string, std::string>> env = {};
  Stream stdout_mode = Stream::pipe;
  std::optional<std::size_t> fifo_reader_bytes = {};  // FOR100 is a FIFO whose reader leaves early
  std::optional<std::string> read_only_fort100 = {};  // fort.100 exists with this text, mode 0444
  int status = 0;      // the stream's road's status, so that a scenario never tests nothing
  bool large = false;  // tavik writes fort.100 in writes larger than any stream buffer
  bool trace = true;   // the write calls are traced (not where there are too many to be quick)
};

std::ostream& operator<<(std::ostream& os, const Scenario& s) {
  return os << s.name;
}

// One way of running: tavik or the stream-road driver, with a thread count.
struct Road {
  bool area;
  int threads;
};

std::string road_name(const Road& r) {
  return std::string(r.area ? "tavik" : "stream road") + ", " + std::to_string(r.threads) +
         (r.threads == 1 ? " thread" : " threads");
}

struct Outcome {
  RunResult run;
  std::map<std::string, std::string> record_files;  // those on the small file system
  std::string fifo_bytes;
  Writes writes;
  bool mounted = true;
};

bool traced(const Scenario& s) {
  return s.trace && have_strace() && !s.read_only_fort100;
}

Outcome run_with(const Scenario& s, const Road& road, const Ext4Image* image) {
  Outcome o;
  TempDir trace_dir;
  RunOptions options;
  options.namelist = stepped_grid(s.IM, s.JM);
  options.env = s.env;
  options.file_size_limit = s.file_size_limit;
  options.file_size_signal = s.file_size_signal;
  options.stdout_mode = s.stdout_mode;
  const bool small = s.medium != Medium::run_dir;
  // The small file system is mounted inside the run directory, so that the names the
  // reports print are the same on every road.
  if (small) {
    options.env.push_back({"FOR100", "small/fort.100"});
    options.env.push_back({"FOR110", "small/fort.110"});
  }
  std::optional<EarlyReader> reader;
  if (s.fifo_reader_bytes) options.env.push_back({"FOR100", "records.fifo"});
  std::optional<SmallFileSystem> file_system;
  options.prepare = [&](const std::string& dir) {
    if (small) {
      file_system.emplace(s.medium, s.size, image, dir);
      o.mounted = file_system->mounted();
    }
    if (s.fifo_reader_bytes) {
      ASSERT_EQ(::mkfifo((dir + "/records.fifo").c_str(), 0644), 0);
      reader.emplace(dir + "/records.fifo", *s.fifo_reader_bytes);
    }
    if (s.read_only_fort100) {
      tavik_test::write_file(dir + "/fort.100", *s.read_only_fort100);
      ASSERT_EQ(::chmod((dir + "/fort.100").c_str(), 0444), 0);
    }
  };
  options.unprivileged = s.read_only_fort100.has_value();
  const std::string program = road.area ? TAVIK_EXE : STREAM_ROAD_DRIVER;
  const std::string count = std::to_string(road.threads);
  std::vector<std::string> args{road.area ? "--threads=" + count : count};
  std::optional<TraceReader> trace;
  if (traced(s)) {
    trace.emplace(trace_dir / "trace");
    options.program = tavik_test::kStrace;
    options.args = tavik_test::strace_args(trace->path(), program, args);
  } else {
    options.program = program;
    options.args = args;
  }
  options.inspect = [&](const std::string& dir) {
    if (!small) return;
    for (const char* name : {"fort.100", "fort.110"}) {
      const std::string path = dir + "/small/" + name;
      struct stat st;
      if (::stat(path.c_str(), &st) == 0) o.record_files[name] = tavik_test::read_file(path);
    }
    if (file_system) file_system->release();
  };
  o.run = tavik_test::run_tavik(options);
  if (reader) o.fifo_bytes = reader->got();
  if (trace) o.writes = parse_writes(trace->text());
  return o;
}

std::string skip_reason(const Scenario& s) {
  if (s.medium != Medium::run_dir) {
    if (::geteuid() != 0) return "mounting a small file system needs root";
    if (s.medium != Medium::tmpfs && !run_command({"mke2fs", "-V"})) {
      return "mke2fs not installed (e2fsprogs)";
    }
  }
#ifdef TAVIK_THREAD_SANITIZED
  if (s.file_size_signal && s.file_size_limit == 0ULL) {
    return "ThreadSanitizer's runtime ends by SIGXFSZ at its start under a file-size limit of 0";
  }
#endif
  if (s.read_only_fort100 && !tavik_test::can_run_unprivileged()) {
    return "a file that can only be read needs an unprivileged run (as root)";
  }
  return "";
}

// The runs of a scenario on one processor (they inherit the test's affinity): ext4 takes small
// files' blocks from per-processor reserves, so a run that moves between processors may lay a
// file out in more pieces, and a piece more can cost a block of the space left.
class OneProcessor {
 public:
  OneProcessor() {
    if (::sched_getaffinity(0, sizeof before_, &before_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = ::sched_getcpu();
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    pinned_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneProcessor() {
    if (pinned_) ::sched_setaffinity(0, sizeof before_, &before_);
  }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

 private:
  cpu_set_t before_;
  bool pinned_ = false;
};

class RecordRoads : public testing::TestWithParam<Scenario> {};

TEST_P(RecordRoads, EveryRoadEndsAsTheStreamsRoad) {
  const Scenario& s = GetParam();
  if (const std::string why = skip_reason(s); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const Road roads[] = {{false, 1}, {false, 4}, {true, 1}, {true, 4}};
  std::optional<Ext4Image> image;
  std::optional<OneProcessor> pinned;
  if (s.medium == Medium::ext4_1k || s.medium == Medium::ext4_1k_roomy) {
    image.emplace(s.medium == Medium::ext4_1k ? "2M" : "80M",
                  s.medium == Medium::ext4_1k ? s.size : ~0ULL);
    pinned.emplace();
  }
  std::vector<Outcome> outcomes;
  for (const Road& road : roads) outcomes.push_back(run_with(s, road, image ? &*image : nullptr));
  const Outcome& reference = outcomes[0];
  if (!reference.mounted) GTEST_SKIP() << "the small file system could not be mounted";
  if (!reference.run.not_run.empty()) GTEST_SKIP() << reference.run.not_run;
  ASSERT_FALSE(reference.run.timed_out);
  EXPECT_EQ(reference.run.status, s.status) << reference.run.err;
  if (s.fifo_reader_bytes) {
    EXPECT_EQ(reference.fifo_bytes.size(), *s.fifo_reader_bytes);
  }
  for (std::size_t i = 1; i < outcomes.size(); ++i) {
    const Outcome& o = outcomes[i];
    const std::string road = road_name(roads[i]);
    ASSERT_FALSE(o.run.timed_out) << road;
    EXPECT_EQ(o.run.status, reference.run.status) << road;
    EXPECT_EQ(o.run.out, reference.run.out) << road;
    EXPECT_EQ(o.run.err, reference.run.err) << road;
    ASSERT_EQ(o.run.files.size(), reference.run.files.size()) << road;
    for (const auto& [name, bytes] : reference.run.files) {
      ASSERT_TRUE(o.run.has_file(name)) << road << ": " << name;
      EXPECT_TRUE(o.run.file(name) == bytes)
          << road << ": " << name << " " << o.run.file(name).size() << " bytes against "
          << bytes.size();
    }
    for (const auto& [name, bytes] : reference.record_files) {
      ASSERT_EQ(o.record_files.count(name), 1u) << road << ": " << name;
      EXPECT_TRUE(o.record_files.at(name) == bytes)
          << road << ": " << name << " " << o.record_files.at(name).size() << " bytes against "
          << bytes.size();
    }
    EXPECT_EQ(o.record_files.size(), reference.record_files.size()) << road;
    EXPECT_EQ(o.fifo_bytes, reference.fifo_bytes) << road;
  }
  if (!traced(s)) return;
  EXPECT_FALSE(outcomes[0].writes.empty());
  EXPECT_EQ(outcomes[1].writes, outcomes[0].writes) << "the stream's road, 4 threads against 1";
  EXPECT_EQ(outcomes[3].writes, outcomes[2].writes) << "tavik, 4 threads against 1";
  EXPECT_LE(largest_write(outcomes[0].writes, "fort.100"), kLargestBuffer);
  EXPECT_EQ(largest_write(outcomes[2].writes, "fort.100") > kLargestBuffer, s.large)
      << "tavik's largest write of fort.100: " << largest_write(outcomes[2].writes, "fort.100");
}

// fort.100 of a 60 x 50 grid is 177000 bytes (its last 4 KiB block starts at 176128),
// fort.110 12744; of a 300 x 200 grid 3540000 bytes, past three areas of 1 MiB, and 58764; of
// an 800 x 720 grid 33984000.
std::vector<Scenario> scenarios() {
  std::vector<Scenario> v = {
      // Grid shapes: one point, two columns, one row longer than a band, one column over many
      // bands, widths that divide the band of 4096 records and widths that do not, more columns
      // than the threaded run's tables take, several areas.
      {.name = "one_point", .IM = 1, .JM = 1},
      {.name = "two_columns_few_rows", .IM = 2, .JM = 7},
      {.name = "two_columns_many_rows", .IM = 2, .JM = 3001, .large = true},
      {.name = "one_row", .IM = 5000, .JM = 1, .large = true},
      {.name = "one_column", .IM = 1, .JM = 9000, .large = true},
      {.name = "width_divides_band", .IM = 64, .JM = 130, .large = true},
      {.name = "width_not_dividing", .IM = 333, .JM = 37, .large = true},
      {.name = "wider_than_band", .IM = 4097, .JM = 3, .large = true},
      {.name = "columns_beyond_tables", .IM = 262145, .JM = 1, .large = true},
      {.name = "several_areas", .IM = 300, .JM = 200, .large = true},
      // Past 32 MB (34 MB), where a helper starts the writeback of what is written; and a
      // failing write after it started.
      {.name = "writeback_started", .IM = 800, .JM = 720, .trace = false},
      {.name = "writeback_started_limit",
       .IM = 800,
       .JM = 720,
       .file_size_limit = 33800001,
       .status = 127,
       .trace = false},
      // Full devices, the null device, a FIFO whose reader takes 16 KiB and leaves while the
      // writer waits on a full pipe (the next write ends the run by the broken-pipe signal).
      {.name = "full_device_unit_100",
       .IM = 60,
       .JM = 50,
       .env = {{"FOR100", "/dev/full"}},
       .status = 127},
      {.name = "full_device_unit_110",
       .IM = 60,
       .JM = 50,
       .env = {{"FOR110", "/dev/full"}},
       .status = 127,
       .large = true},
      {.name = "full_device_both",
       .IM = 60,
       .JM = 50,
       .env = {{"FOR100", "/dev/full"}, {"FOR110", "/dev/full"}},
       .status = 127},
      {.name = "full_standard_output",
       .IM = 60,
       .JM = 50,
       .stdout_mode = Stream::dev_full,
       .status = 127,
       .large = true},
      {.name = "null_device", .IM = 60, .JM = 50, .env = {{"FOR100", "/dev/null"}}},
      {.name = "fifo_reader_leaves",
       .IM = 300,
       .JM = 100,
       .fifo_reader_bytes = std::size_t{16384},
       .status = 128 + SIGPIPE},
      // A record file that can only be read: empty (the first write fails) and with an older
      // run's records (cutting it fails).
      {.name = "read_only_empty", .IM = 60, .JM = 50, .read_only_fort100 = "", .status = 127},
      {.name = "read_only_older_records",
       .IM = 60,
       .JM = 50,
       .read_only_fort100 = std::string(5000, 'r'),
       .status = 127},
      // The ring's file is unit 100's: refused (207) after unit 100's records are written.
      {.name = "ring_file_is_unit_100s",
       .IM = 60,
       .JM = 50,
       .env = {{"FOR110", "fort.100"}},
       .status = 127,
       .large = true},
  };
  // A full tmpfs, by pages (its blocks): within the first blocks, across the file, at the last
  // block of fort.100 (written only by the final flush), during the ring, at the ring's final
  // flush, and just enough.
  for (const unsigned long long pages : {1, 2, 3, 6, 12, 25, 42, 43, 44, 45, 46, 47, 48}) {
    v.push_back({.name = "tmpfs_" + std::to_string(pages * 4) + "k",
                 .IM = 60,
                 .JM = 50,
                 .medium = Medium::tmpfs,
                 .size = pages * 4 * kKiB,
                 .status = pages >= 48 ? 0 : 127,
                 .large = true});
  }
  // A fort.100 of whole blocks (64 x 64: 241664 bytes, 59 pages): its last block, full, is
  // written by the final flush, and a full tmpfs refuses it there.
  for (const unsigned long long pages : {58, 59, 62, 63}) {
    v.push_back({.name = "tmpfs_whole_blocks_" + std::to_string(pages * 4) + "k",
                 .IM = 64,
                 .JM = 64,
                 .medium = Medium::tmpfs,
                 .size = pages * 4 * kKiB,
                 .status = pages >= 63 ? 0 : 127,
                 .large = true});
  }
  // The same across several areas: inside the second, at an area's end, at fort.100's last
  // blocks and its final flush, during the ring.
  for (const unsigned long long k : {1024, 1028, 2600, 3456, 3460, 3464, 3500, 3520}) {
    v.push_back({.name = "tmpfs_several_areas_" + std::to_string(k) + "k",
                 .IM = 300,
                 .JM = 200,
                 .medium = Medium::tmpfs,
                 .size = k * kKiB,
                 .status = k >= 3520 ? 0 : 127,
                 .large = true});
  }
  // ext4 with 1 KiB blocks, by its free space: near full, where the area writes block by block.
  for (const unsigned long long k : {0, 8, 64, 150, 172, 174, 176, 178, 180, 186, 188, 190, 200}) {
    v.push_back({.name = "ext4_1k_free_" + std::to_string(k) + "k",
                 .IM = 60,
                 .JM = 50,
                 .medium = Medium::ext4_1k,
                 .size = k * kKiB,
                 .status = 127});
  }
  // ext4 with 1 KiB blocks and room: the area's large writes on a file of 1 KiB blocks, under
  // file-size limits around its first block, inside its last and around the first area's end.
  struct Roomy {
    const char* name;
    int IM, JM;
    std::optional<unsigned long long> limit;
    int status;
  };
  const Roomy roomy[] = {
      {"ext4_1k_roomy", 300, 200, {}, 0},
      {"ext4_1k_roomy_limit_block_less_1", 60, 50, 1023, 127},
      {"ext4_1k_roomy_limit_block", 60, 50, 1024, 127},
      {"ext4_1k_roomy_limit_block_and_1", 60, 50, 1025, 127},
      {"ext4_1k_roomy_limit_inside_last_block", 60, 50, 176500, 127},
      {"ext4_1k_roomy_limit_area_less_1", 300, 200, kMiB - 1, 127},
      {"ext4_1k_roomy_limit_area_and_1", 300, 200, kMiB + 1, 127},
  };
  for (const Roomy& r : roomy) {
    v.push_back({.name = r.name,
                 .IM = r.IM,
                 .JM = r.JM,
                 .medium = Medium::ext4_1k_roomy,
                 .file_size_limit = r.limit,
                 .status = r.status,
                 .large = true});
  }
  // A file-size limit (both files): nothing, one byte, around the first block, inside a block,
  // inside fort.100's last block (its final flush), just short of it and an exact fill; then
  // around the first area's end, and past everything.
  struct Limit {
    const char* name;
    int IM, JM;
    unsigned long long bytes;
    int status;
  };
  const Limit limits[] = {
      {"limit_0", 60, 50, 0, 127},
      {"limit_1", 60, 50, 1, 127},
      {"limit_block_less_1", 60, 50, 4095, 127},
      {"limit_block", 60, 50, 4096, 127},
      {"limit_block_and_1", 60, 50, 4097, 127},
      {"limit_inside_block", 60, 50, 10000, 127},
      {"limit_inside_last_block", 60, 50, 176500, 127},
      {"limit_exact_fill_less_1", 60, 50, 176999, 127},
      {"limit_exact_fill", 60, 50, 177000, 0},
      {"limit_area_less_1", 300, 200, kMiB - 1, 127},
      {"limit_area", 300, 200, kMiB, 127},
      {"limit_area_and_1", 300, 200, kMiB + 1, 127},
      {"limit_past_all", 300, 200, 4 * kMiB, 0},
      {"limit_whole_blocks_last_block", 64, 64, 237568, 127},
      {"limit_whole_blocks_less_1", 64, 64, 241663, 127},
  };
  for (const Limit& l : limits) {
    for (const bool signal : {false, true}) {
      v.push_back({.name = std::string(l.name) + (signal ? "_signal" : "_ignored"),
                   .IM = l.IM,
                   .JM = l.JM,
                   .file_size_limit = l.bytes,
                   .file_size_signal = signal,
                   .status = l.status == 0 ? 0
                             : signal      ? 128 + SIGXFSZ
                                           : l.status,
                   .large = true});
    }
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RecordRoads, testing::ValuesIn(scenarios()),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return info.param.name;
                         });

}  // namespace
