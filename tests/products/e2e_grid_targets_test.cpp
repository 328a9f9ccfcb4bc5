// What a product target may be, end to end through the built tavik-grid: one table of cases,
// each the kind of target, the environment, limit or signal of the run, the status and report
// expected, and the files that must hold given bytes afterwards (an earlier product's, the new
// product's, or none); no run leaves a temporary file behind.
//
// A product (the namelist of --design and the outline or map of several domains too) goes to
// a new temporary file beside its target and is renamed over it once complete, so a failure,
// a full disk, a file-size limit, a storage limit or a signal leaves the target as it was, and a
// target the run may not write (read-only, in a directory it cannot write) keeps its bytes; GMT's
// working directory goes with the picture however it ends. Standard output, FIFOs and devices are
// written directly. Two files of one request that are one file (an input among them: a
// configuration file, the stations, the area of a design) are a usage error before anything is read
// or written; a grid no product can describe is refused before any file is made; a thread or
// process that cannot be started leaves the work to the calling thread; the progress line
// never raises SIGPIPE and never enters a product.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "grid_cases.h"
#include "grid_support.h"
#include "products/plot_module.h"
#include "support/run_check.h"

namespace {

using tavik_test::at;
using tavik_test::FileBefore;
using tavik_test::kExample;
using tavik_test::make_fifo;
using tavik_test::make_symlink;
using tavik_test::namelist_text;

const std::string kOld = "the bytes of an earlier product\n";
const std::string kTry = "Try 'tavik-grid --help' for more information.\n";

// The example's grid; a grid large enough for a run to be interrupted while it writes; one
// whose bands are shared by threads (corners: 3 x 44100 points a band).
const std::string kSmallGrid = namelist_text(kExample);
const std::string kLargeGrid = namelist_text({2000, 2000, 0.01f, 0.01f, 10.0f, 50.0f});
const std::string kThreadedGrid = namelist_text({210, 210, 0.05f, 0.05f, -20.0f, 60.0f});
// A CSV of 2.3 MB, for a reader of a FIFO that keeps the run going past the line's first
// interval.
const std::string kProgressGrid = namelist_text({300, 200, 0.04f, 0.03f, -97.0f, 40.0f});
// A polar grid of 600000 points, whose legacy values are counted in bands shared by threads:
// its fort.100 holds 31 NaN longitudes and no NaN latitude.
const std::string kLegacyBandsGrid = namelist_text({1000, 600, 0.04f, 0.1f, 20.0f, 80.0f});
// The area of a design (as a CSV of points) and the options that design a grid of some
// hundred points a side for it, so that no warning is given.
const std::string kArea = "lat,lon\n40,-10\n50,10\n";
const std::vector<std::string> kDesign = {"--design", "--cover=-10,40,10,50", "--spacing-km=5"};

// Stations spread over the example's domain, n of them: with more than 8192 their check and
// their location are shared by threads.
std::string stations(int n) {
  std::string text = "name,lat,lon\n";
  for (int k = 0; k < n; ++k) {
    text += "s" + std::to_string(k) + "," + std::to_string(33.0 + 13.0 * (k % 997) / 997.0) + "," +
            std::to_string(-107.0 + 20.0 * (k % 1009) / 1009.0) + "\n";
  }
  return text;
}

// The arguments of a design with more of them after.
std::vector<std::string> design(std::vector<std::string> more) {
  std::vector<std::string> args = kDesign;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// What a file must hold after the run.
struct Expect {
  enum Kind { absent, bytes, product } kind = absent;
  std::string text = "";  // the bytes, or the file of the reference run that holds them
};
Expect absent() {
  return {};
}
Expect bytes(std::string text) {
  return {Expect::bytes, std::move(text)};
}
// The bytes the same products make in a run of their own, unconstrained, where they go to
// `name` (by default the same name).
Expect product(std::string name) {
  return {Expect::product, std::move(name)};
}

struct TargetCase {
  std::string name;
  std::string kind;  // the target, and what the run meets, for the reader of the table
  std::vector<std::string> args = {};
  std::string grid = kSmallGrid;        // NAMELIST_CONF
  std::vector<FileBefore> before = {};  // files of the directory before the run
  std::function<void(const std::string&)> prepare = nullptr;  // links, FIFOs, mounts
  std::string reader = "";    // a background shell command (a FIFO's reader)
  std::string shell = "";     // starts the program ("$0"); "" the program alone
  bool unprivileged = false;  // as a user without root's permissions
  std::optional<mode_t> dir_mode = {};
  std::optional<unsigned long long> address_space = {};
  std::optional<unsigned long long> file_size = {};
  std::optional<unsigned long long> processes = {};  // RLIMIT_NPROC, with unprivileged
  int signal = 0;                                    // sent once a temporary file of the run exists
  bool needs_root = false;                           // mounts a file system
  bool needs_plot = false;                           // a build with GMT
  int status = 0;
  std::string err = "";  // a pattern: '*' stands for any text
  std::string out = "";  // a pattern
  std::map<std::string, Expect> files = {};
  // The arguments of the reference run, when its products are not those of args.
  std::vector<std::string> reference_args = {};
  std::function<void(const std::string& dir)> inspect = nullptr;
};

void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << c.name << " (" << c.kind << ")";
}

std::string clash(const std::string& a, const std::string& b) {
  return tavik_test::literal("tavik-grid: " + a + " and " + b + " are the same file\n" + kTry);
}

std::string report(const std::string& text) {
  return tavik_test::literal("tavik-grid: " + text + "\n");
}

// The run directory as a small file system of its own (32 KiB, so that every product of the
// example's grid fills it), holding NAMELIST_CONF and an earlier product.
std::function<void(const std::string&)> full_disk(const char* old_product) {
  return [old_product](const std::string& dir) {
    const std::string conf = tavik_test::read_file(at(dir, "NAMELIST_CONF"));
    ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=32k"), 0);
    tavik_test::write_file(at(dir, "NAMELIST_CONF"), conf);
    tavik_test::write_file(at(dir, old_product), kOld);
  };
}

void unmount(const std::string& dir) {
  ::umount(dir.c_str());
}

// The permissions of a file, the umask's for a new one.
std::function<void(const std::string&)> mode_is(const char* name, mode_t mode) {
  return [name, mode](const std::string& dir) {
    struct stat st;
    ASSERT_EQ(::lstat(at(dir, name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
  };
}

mode_t umask_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::vector<TargetCase> target_cases() {
  const mode_t kNewFile = umask_mode();
  return {
      // ---- Regular files: replaced whole, or left as they were ----
      {.name = "new_file_of_each_product",
       .kind = "names not yet taken",
       .args = {"--netcdf=g.nc", "--csv=g.csv", "--griddes=g.txt", "--geojson=g.json"},
       .files = {{"g.nc", product("g.nc")},
                 {"g.csv", product("g.csv")},
                 {"g.txt", product("g.txt")},
                 {"g.json", product("g.json")}},
       .inspect = mode_is("g.csv", kNewFile)},
      {.name = "new_files_of_the_lattice_the_cells_and_the_stations",
       .kind = "names not yet taken: the filled layout, SCRIP, located stations",
       .args = {"--netcdf=f.nc", "--layout=filled", "--scrip=g.scrip", "--point=40,-97",
                "--locate-output=g.loc"},
       .files = {{"f.nc", product("f.nc")},
                 {"g.scrip", product("g.scrip")},
                 {"g.loc", product("g.loc")}},
       .inspect = mode_is("g.loc", kNewFile)},
      {.name = "new_files_of_several_domains",
       .kind = "names not yet taken, two -n files",
       .args = {"-n", "NAMELIST_CONF", "-n", "b.nl", "--geojson=d.json", "--plot=d.png"},
       .before = {{"b.nl", kThreadedGrid}},
       .needs_plot = true,
       .files = {{"d.json", product("d.json")}, {"d.png", product("d.png")}}},
      {.name = "earlier_design_replaced_with_force",
       .kind = "regular file of mode 0640 for --design-output, --force",
       .args = design({"--design-output=d.nl", "--force"}),
       .before = {{"d.nl", kOld, 0640}},
       .files = {{"d.nl", product("d.nl")}},
       .inspect = mode_is("d.nl", 0640)},
      {.name = "earlier_products_replaced_keeping_their_permissions",
       .kind = "regular files of mode 0600 and 0640",
       .args = {"--netcdf=g.nc", "--csv=g.csv"},
       .before = {{"g.nc", kOld, 0600}, {"g.csv", kOld, 0640}},
       .files = {{"g.nc", product("g.nc")}, {"g.csv", product("g.csv")}},
       .inspect =
           [](const std::string& dir) {
             mode_is("g.nc", 0600)(dir);
             mode_is("g.csv", 0640)(dir);
           }},
      {.name = "symbolic_link_keeps_pointing_at_the_product",
       .kind = "symbolic link to an earlier product",
       .args = {"--csv=link.csv"},
       .before = {{"real.csv", kOld}},
       .prepare = make_symlink("real.csv", "link.csv"),
       .files = {{"real.csv", product("link.csv")}, {"link.csv", product("link.csv")}},
       .inspect =
           [](const std::string& dir) {
             struct stat st;
             ASSERT_EQ(::lstat(at(dir, "link.csv").c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
           }},
      {.name = "dangling_symbolic_link_gets_its_file",
       .kind = "symbolic link to a name not yet taken",
       .args = {"--griddes=link.txt"},
       .prepare = make_symlink("made.txt", "link.txt"),
       .files = {{"made.txt", product("link.txt")}}},
      {.name = "hard_link_keeps_the_earlier_bytes",
       // The product is a new file under the target's name; the other name keeps the old one.
       .kind = "regular file with a second hard link",
       .args = {"--csv=g.csv"},
       .before = {{"g.csv", kOld}},
       .prepare =
           [](const std::string& dir) {
             ::link(at(dir, "g.csv").c_str(), at(dir, "other").c_str());
           },
       .files = {{"g.csv", product("g.csv")}, {"other", bytes(kOld)}}},
      {.name = "two_runs_at_once_on_one_target",
       // Each run writes a temporary of its own; the last rename wins, whole.
       .kind = "regular file written by two runs at the same time",
       .args = {},
       .shell = "\"$0\" --csv=g.csv & \"$0\" --csv=g.csv; s=$?; wait $! && exit $s",
       .files = {{"g.csv", product("g.csv")}},
       .reference_args = {"--csv=g.csv"}},
      {.name = "read_only_earlier_product",
       .kind = "regular file of mode 0444, an unprivileged run",
       .args = {"--netcdf=g.nc", "--csv=g.csv"},
       .before = {{"g.nc", kOld, 0444}, {"g.csv", kOld, 0444}},
       .unprivileged = true,
       .status = 1,
       .err = report("g.nc: Permission denied") + report("g.csv: Permission denied"),
       .files = {{"g.nc", bytes(kOld)}, {"g.csv", bytes(kOld)}}},
      {.name = "directory_the_run_cannot_write",
       .kind = "writable file in a directory of mode 0555, an unprivileged run",
       .args = {"--csv=g.csv"},
       .before = {{"g.csv", kOld, 0666}},
       .unprivileged = true,
       .dir_mode = 0555,
       .status = 1,
       .err = report("g.csv: cannot create a file in .: Permission denied"),
       .files = {{"g.csv", bytes(kOld)}}},
      {.name = "directory_that_does_not_exist",
       .kind = "name in a missing directory",
       .args = {"--griddes=no/such/g.txt", "--crs"},
       .status = 1,
       .err = report("no/such/g.txt: cannot create a file in no/such: No such file or directory"),
       .out = "CF grid mapping*"},
      // ---- A full disk, a file-size limit, a signal: the earlier product stays ----
      {.name = "full_disk_netcdf",
       .kind = "full file system, earlier product",
       .args = {"--netcdf=g.nc"},
       .prepare = full_disk("g.nc"),
       .needs_root = true,
       .status = 1,
       .err = "tavik-grid: g.nc: *No space left on device*\n",
       .files = {{"g.nc", bytes(kOld)}},
       .inspect = unmount},
      {.name = "full_disk_text_products",
       .kind = "full file system, earlier products",
       .args = {"--csv=g.csv", "--griddes=g.txt", "--geojson=g.json"},
       .grid = namelist_text({200, 200, 0.05f, 0.05f, 10.0f, 50.0f}),
       .prepare =
           [](const std::string& dir) {
             full_disk("g.csv")(dir);
             tavik_test::write_file(at(dir, "g.txt"), kOld);
             tavik_test::write_file(at(dir, "g.json"), kOld);
           },
       .needs_root = true,
       .status = 1,
       .err = report("g.csv: No space left on device") + report("g.txt: No space left on device") +
              report("g.json: No space left on device"),
       .files = {{"g.csv", bytes(kOld)}, {"g.txt", bytes(kOld)}, {"g.json", bytes(kOld)}},
       .inspect = unmount},
      {.name = "full_disk_lattice_and_cells",
       .kind = "full file system, earlier products of the filled layout and SCRIP",
       .args = {"--netcdf=g.nc", "--layout=filled", "--scrip=g.scrip"},
       .prepare =
           [](const std::string& dir) {
             full_disk("g.nc")(dir);
             tavik_test::write_file(at(dir, "g.scrip"), kOld);
           },
       .needs_root = true,
       .status = 1,
       .err = "tavik-grid: g.nc: *No space left on device*tavik-grid: g.scrip: *No space left on "
              "device*\n",
       .files = {{"g.nc", bytes(kOld)}, {"g.scrip", bytes(kOld)}},
       .inspect = unmount},
      {.name = "full_disk_picture",
       .kind = "full file system, earlier picture",
       .args = {"--plot=g.png"},
       .prepare = full_disk("g.png"),
       .needs_root = true,
       .needs_plot = true,
       .status = 1,
       .err = report("g.png: No space left on device"),
       .files = {{"g.png", bytes(kOld)}},
       .inspect = unmount},
      {.name = "file_size_limit",
       .kind = "earlier products, a file-size limit of 100 kB",
       .args = {"--netcdf=g.nc", "--csv=g.csv", "--griddes=g.txt"},
       .before = {{"g.nc", kOld}, {"g.csv", kOld}, {"g.txt", kOld}},
       .file_size = 100000,
       .status = 1,
       .err = "tavik-grid: g.nc: *File too large*\n" + report("g.csv: File too large") +
              report("g.txt: File too large"),
       .files = {{"g.nc", bytes(kOld)}, {"g.csv", bytes(kOld)}, {"g.txt", bytes(kOld)}}},
      {.name = "file_size_limit_lattice_cells_and_stations",
       .kind = "earlier products, a file-size limit of 100 kB",
       .args = {"--netcdf=g.nc", "--layout=filled", "--scrip=g.scrip", "--locate=st.csv",
                "--locate-output=g.loc"},
       .before = {{"g.nc", kOld}, {"g.scrip", kOld}, {"g.loc", kOld}, {"st.csv", stations(1500)}},
       .file_size = 100000,
       .status = 1,
       .err = "tavik-grid: g.nc: *File too large*tavik-grid: g.scrip: *File too large*\n" +
              report("g.loc: File too large"),
       .files = {{"g.nc", bytes(kOld)}, {"g.scrip", bytes(kOld)}, {"g.loc", bytes(kOld)}}},
      {.name = "file_size_limit_design",
       .kind = "earlier namelist, --force, a file-size limit of 100 bytes",
       .args = design({"--design-output=d.nl", "--force"}),
       .before = {{"d.nl", kOld}},
       .file_size = 100,
       .status = 1,
       .err = report("d.nl: File too large"),
       .files = {{"d.nl", bytes(kOld)}}},
      {.name = "file_size_limit_several_domains",
       .kind = "earlier outline of two domains, a file-size limit of 10 kB",
       .args = {"-n", "NAMELIST_CONF", "-n", "b.nl", "--geojson=d.json"},
       .before = {{"b.nl", kThreadedGrid}, {"d.json", kOld}},
       .file_size = 10000,
       .status = 1,
       .err = report("d.json: File too large"),
       .files = {{"d.json", bytes(kOld)}}},
      {.name = "interrupted_netcdf",
       .kind = "earlier product, SIGINT while the file is written",
       .args = {"--netcdf=g.nc"},
       .grid = kLargeGrid,
       .before = {{"g.nc", kOld}},
       .signal = SIGINT,
       .status = 128 + SIGINT,
       .files = {{"g.nc", bytes(kOld)}}},
      {.name = "terminated_netcdf",
       .kind = "earlier product, SIGTERM while the file is written",
       .args = {"--netcdf=g.nc"},
       .grid = kLargeGrid,
       .before = {{"g.nc", kOld}},
       .signal = SIGTERM,
       .status = 128 + SIGTERM,
       .files = {{"g.nc", bytes(kOld)}}},
      {.name = "interrupted_csv",
       .kind = "earlier product, SIGINT while the file is written",
       .args = {"--csv=g.csv"},
       .grid = kLargeGrid,
       .before = {{"g.csv", kOld}},
       .signal = SIGINT,
       .status = 128 + SIGINT,
       .files = {{"g.csv", bytes(kOld)}}},
      {.name = "hung_up_grid_description",
       .kind = "no earlier product, SIGHUP while the file is written",
       .args = {"--griddes=g.txt"},
       .grid = kLargeGrid,
       .signal = SIGHUP,
       .status = 128 + SIGHUP,
       .files = {{"g.txt", absent()}}},
      {.name = "broken_pipe_signal_csv",
       .kind = "earlier product, SIGPIPE while the file is written",
       .args = {"--csv=g.csv"},
       .grid = kLargeGrid,
       .before = {{"g.csv", kOld}},
       .signal = SIGPIPE,
       .status = 128 + SIGPIPE,
       .files = {{"g.csv", bytes(kOld)}}},
      {.name = "terminated_scrip",
       .kind = "earlier product, SIGTERM while the SCRIP file is written",
       .args = {"--scrip=g.nc"},
       .grid = kLargeGrid,
       .before = {{"g.nc", kOld}},
       .signal = SIGTERM,
       .status = 128 + SIGTERM,
       .files = {{"g.nc", bytes(kOld)}}},
      {.name = "hung_up_filled_layout",
       .kind = "earlier product, SIGHUP while the filled layout is written",
       .args = {"--netcdf=g.nc", "--layout=filled"},
       .grid = kLargeGrid,
       .before = {{"g.nc", kOld}},
       .signal = SIGHUP,
       .status = 128 + SIGHUP,
       .files = {{"g.nc", bytes(kOld)}}},
      {.name = "terminated_picture",
       // GMT's working directory is in the run directory; Ghostscript, which GMT starts, may
       // still say something after the program has ended.
       .kind = "earlier picture, SIGTERM while GMT draws (TMPDIR the run directory)",
       .before = {{"g.png", kOld}},
       .shell = "export TMPDIR=\"$PWD\"; exec \"$0\" --plot=g.png --plot-width=3000",
       .signal = SIGTERM,
       .needs_plot = true,
       .status = 128 + SIGTERM,
       .err = "*",
       .out = "*",
       .files = {{"g.png", bytes(kOld)}}},
      // ---- Streams: written directly ----
      {.name = "standard_output",
       .kind = "'-', a pipe",
       .args = {"--csv=-", "--crs"},
       .out = "i,j,lat,lon\n1,1,32.70443384743852,*+proj=ob_tran*"},
      {.name = "fifo",
       .kind = "FIFO with a reader",
       .args = {"--griddes=g.fifo"},
       .prepare = make_fifo("g.fifo"),
       .reader = "cat g.fifo > taken",
       .files = {{"taken", product("g.fifo")}},
       .reference_args = {"--griddes=g.fifo"}},
      {.name = "null_device_for_two_products",
       .kind = "character device shared",
       .args = {"--csv=/dev/null", "--griddes=/dev/null"}},
      {.name = "full_device",
       .kind = "character device that is always full",
       .args = {"--csv=/dev/full", "--geojson=/dev/full"},
       .status = 1,
       .err = report("/dev/full: No space left on device") +
              report("/dev/full: No space left on device")},
      {.name = "design_to_a_fifo",
       .kind = "FIFO with a reader for --design-output, without --force",
       .args = design({"--design-output=g.fifo"}),
       .prepare = make_fifo("g.fifo"),
       .reader = "cat g.fifo > taken",
       .files = {{"taken", product("g.fifo")}}},
      {.name = "full_device_for_the_located_stations",
       .kind = "character device that is always full",
       .args = {"--point=40,-97", "--locate-output=/dev/full"},
       .status = 1,
       .err = report("/dev/full: No space left on device")},
      {.name = "full_device_for_a_design",
       .kind = "character device that is always full, without --force",
       .args = design({"--design-output=/dev/full"}),
       .status = 1,
       .err = report("/dev/full: No space left on device")},
      {.name = "full_device_for_several_domains",
       .kind = "character device that is always full",
       .args = {"-n", "NAMELIST_CONF", "-n", "b.nl", "--geojson=/dev/full"},
       .before = {{"b.nl", kThreadedGrid}},
       .status = 1,
       .err = report("/dev/full: No space left on device")},
      // ---- Two files of the request that are one: refused, nothing written ----
      {.name = "two_products_one_name",
       .kind = "the same name twice",
       .args = {"--netcdf=x", "--csv=x"},
       .status = 2,
       .err = clash("--netcdf=x", "--csv=x"),
       .files = {{"x", absent()}}},
      {.name = "two_names_of_one_new_file",
       .kind = "names not yet taken that reach one file",
       .args = {"--csv=y", "--griddes=./y"},
       .status = 2,
       .err = clash("--csv=y", "--griddes=./y"),
       .files = {{"y", absent()}}},
      {.name = "a_product_and_a_link_to_it",
       .kind = "symbolic link to another product's target",
       .args = {"--csv=link", "--griddes=g.txt"},
       .before = {{"g.txt", kOld}},
       .prepare = make_symlink("g.txt", "link"),
       .status = 2,
       .err = clash("--csv=link", "--griddes=g.txt")},
      {.name = "the_configuration_file_as_a_product",
       .kind = "NAMELIST_CONF",
       .args = {"--csv=NAMELIST_CONF"},
       .status = 2,
       .err = clash("the configuration file NAMELIST_CONF", "--csv=NAMELIST_CONF")},
      {.name = "a_link_to_the_configuration_file",
       .kind = "symbolic link to NAMELIST_CONF",
       .args = {"--griddes=conf.link"},
       .prepare = make_symlink("NAMELIST_CONF", "conf.link"),
       .status = 2,
       .err = clash("the configuration file NAMELIST_CONF", "--griddes=conf.link")},
      {.name = "a_hard_link_to_the_configuration_file",
       .kind = "hard link to NAMELIST_CONF",
       .args = {"--geojson=conf.hard"},
       .prepare =
           [](const std::string& dir) {
             ::link(at(dir, "NAMELIST_CONF").c_str(), at(dir, "conf.hard").c_str());
           },
       .status = 2,
       .err = clash("the configuration file NAMELIST_CONF", "--geojson=conf.hard")},
      {.name = "the_named_configuration_file_as_a_product",
       .kind = "the file -n names",
       .args = {"-n", "in.nl", "--geojson=in.nl"},
       .before = {{"in.nl", kSmallGrid}},
       .status = 2,
       .err = clash("the configuration file in.nl", "--geojson=in.nl")},
      {.name = "dev_stdout_on_the_file_of_standard_output",
       .kind = "/dev/stdout reaching a regular file that --crs writes",
       .before = {{"out", kOld}},
       .shell = "exec \"$0\" --csv=/dev/stdout --crs > out",
       .status = 2,
       .err = clash("--csv=/dev/stdout", "--crs (standard output)"),
       .files = {{"out", bytes("")}}},
      {.name = "a_product_on_the_file_of_standard_output",
       .kind = "the regular file standard output goes to",
       .shell = "exec \"$0\" --csv=out --crs > out",
       .status = 2,
       .err = clash("--csv=out", "--crs (standard output)"),
       .files = {{"out", bytes("")}}},
      {.name = "scrip_and_netcdf_one_file",
       .kind = "names not yet taken that reach one file, the filled layout and SCRIP",
       .args = {"--netcdf=g.nc", "--layout=filled", "--scrip=./g.nc"},
       .status = 2,
       .err = clash("--netcdf=g.nc", "--scrip=./g.nc"),
       .files = {{"g.nc", absent()}}},
      {.name = "located_stations_over_the_configuration_file",
       .kind = "NAMELIST_CONF as --locate-output",
       .args = {"--point=40,-97", "--locate-output=NAMELIST_CONF"},
       .status = 2,
       .err = clash("the configuration file NAMELIST_CONF", "--locate-output=NAMELIST_CONF")},
      {.name = "a_link_to_the_stations_as_their_output",
       .kind = "symbolic link to the --locate file as --locate-output",
       .args = {"--locate=st.csv", "--locate-output=out.csv"},
       .before = {{"st.csv", stations(3)}},
       .prepare = make_symlink("st.csv", "out.csv"),
       .status = 2,
       .err = clash("--locate=st.csv", "--locate-output=out.csv")},
      {.name = "standard_input_of_locate_as_its_output",
       .kind = "--locate=- reading the file --locate-output names",
       .before = {{"st.csv", stations(3)}},
       .shell = "exec \"$0\" --locate=- --locate-output=st.csv < st.csv",
       .status = 2,
       .err = clash("--locate=- (standard input)", "--locate-output=st.csv")},
      {.name = "a_domain_file_as_a_product",
       .kind = "the second -n file as --geojson",
       .args = {"-n", "NAMELIST_CONF", "-n", "b.nl", "--geojson=b.nl"},
       .before = {{"b.nl", kThreadedGrid}},
       .status = 2,
       .err = clash("the configuration file b.nl", "--geojson=b.nl")},
      {.name = "the_area_of_a_design_as_its_namelist",
       .kind = "the --cover file as --design-output, --force",
       .args = {"--design", "--cover=area.csv", "--spacing-km=5", "--design-output=area.csv",
                "--force"},
       .before = {{"area.csv", kArea}},
       .status = 2,
       .err = clash("--cover=area.csv", "--design-output=area.csv")},
      {.name = "the_area_of_a_design_on_standard_output",
       .kind = "the --cover file, appended to as standard output",
       .before = {{"area.csv", kArea}},
       .shell = "exec \"$0\" --design --cover=area.csv --spacing-km=5 >> area.csv",
       .status = 2,
       .err = clash("--cover=area.csv", "--design (standard output)")},
      // ---- Grids no product can describe: refused, nothing written ----
      {.name = "step_overflowing_to_infinity",
       .kind = "dlmd = 1e39",
       .args = {"--netcdf=g.nc", "--csv=g.csv", "--crs"},
       .grid = "&parmconf im = 5, jm = 5, dlmd = 1e39, dphd = 0.5 /\n",
       .status = 1,
       .err = report("DLMD = inf: the parameters must be finite numbers"),
       .files = {{"g.nc", absent()}, {"g.csv", absent()}}},
      {.name = "centre_overflowing_to_infinity",
       .kind = "tlm0d = -1e39",
       .args = {"--crs"},
       .grid = "&parmconf im = 5, jm = 5, dlmd = 0.5, dphd = 0.5, tlm0d = -1e39 /\n",
       .status = 1,
       .err = report("TLM0D = -inf: the parameters must be finite numbers")},
      {.name = "zero_steps",
       .kind = "dlmd = dphd = 0",
       .args = {"--griddes=g.txt"},
       .grid = "&parmconf im = 5, jm = 5, tph0d = 50 /\n",
       .status = 1,
       .err = report("DLMD = 0: the steps must be positive"),
       .files = {{"g.txt", absent()}}},
      {.name = "negative_step",
       .kind = "dphd = -0.5 (tavik writes its records; the products refuse it)",
       .args = {"--netcdf=g.nc"},
       .grid = "&parmconf im = 5, jm = 5, dlmd = 0.5, dphd = -0.5 /\n",
       .status = 1,
       .err = report("DPHD = -0.5: the steps must be positive"),
       .files = {{"g.nc", absent()}}},
      {.name = "centre_beyond_the_pole",
       .kind = "tph0d = 270",
       .args = {"--crs"},
       .grid = "&parmconf im = 5, jm = 5, dlmd = 0.5, dphd = 0.5, tph0d = 270 /\n",
       .status = 1,
       .err = report("TPH0D = 270: a latitude must lie between -90 and 90")},
      {.name = "cells_overlapping_around_the_sphere",
       .kind = "steps of 50 degrees, 4 points a row",
       .args = {"--netcdf=g.nc"},
       .grid = "&parmconf im = 4, jm = 3, dlmd = 50, dphd = 20 /\n",
       .status = 1,
       .err = report("IM = 4 and DLMD = 50: the cells of a row span 400 degrees of rotated "
                     "longitude and overlap: they may span 360 at most")},
      {.name = "rows_around_the_sphere",
       .kind = "91 points a row 2 degrees apart",
       .args = {"--csv=g.csv"},
       .grid = "&parmconf im = 91, jm = 5, dlmd = 2, dphd = 0.5 /\n",
       .status = 1,
       .err = report("IM = 91 and DLMD = 2: the rows span 362 degrees of rotated longitude: "
                     "they must span less than 360")},
      {.name = "rows_reaching_the_rotated_pole",
       .kind = "181 rows 1 degree apart",
       .args = {"--griddes=g.txt"},
       .grid = "&parmconf im = 5, jm = 181, dlmd = 0.5, dphd = 1 /\n",
       .status = 1,
       .err = report("JM = 181 and DPHD = 1: the rows reach rotated latitude 90: they must lie "
                     "within +-90")},
      {.name = "cells_past_the_rotated_pole",
       .kind = "one row, cells 100 degrees high",
       .args = {"--csv=g.csv"},
       .grid = "&parmconf im = 3, jm = 1, dlmd = 1, dphd = 100 /\n",
       .status = 1,
       .err = report("JM = 1 and DPHD = 100: the cells reach rotated latitude 100, past the "
                     "rotated pole, and overlap there")},
      {.name = "one_point_for_the_point_products",
       .kind = "1 x 1 grid",
       .args = {"--netcdf=g.nc", "--csv=g.csv", "--griddes=g.txt", "--crs"},
       .grid = "&parmconf im = 1, jm = 1, dlmd = 0.5, dphd = 0.5 /\n",
       .out = "CF grid mapping*",
       .files = {{"g.nc", product("g.nc")},
                 {"g.csv", bytes("i,j,lat,lon\n1,1,0,0\n")},
                 {"g.txt", product("g.txt")}}},
      // ---- Limits of storage and processes ----
      {.name = "no_thread_or_process_can_be_started",
       // Bands are computed on the calling thread, the NetCDF file written in tavik-grid.
       .kind = "process limit 1, a user of its own",
       .args = {"--netcdf=g.nc", "--griddes=g.txt"},
       .grid = kThreadedGrid,
       .unprivileged = true,
       .processes = 1,
       .files = {{"g.nc", product("g.nc")}, {"g.txt", product("g.txt")}}},
      {.name = "no_thread_for_the_lattice_or_the_stations",
       // The filled layout's band ahead and the stations' chunks on the calling thread.
       .kind = "process limit 1, a user of its own; 17000 stations",
       .args = {"--netcdf=g.nc", "--layout=filled", "--locate=st.csv", "--locate-output=g.loc"},
       .before = {{"st.csv", stations(17000)}},
       .unprivileged = true,
       .processes = 1,
       .files = {{"g.nc", product("g.nc")}, {"g.loc", product("g.loc")}}},
      {.name = "no_thread_for_the_legacy_count",
       // Three bands of legacy values counted on the calling thread: the count of fort.100.
       .kind = "process limit 1, a user of its own; 600000 legacy points near a pole",
       .args = {"--csv=/dev/null", "--values=legacy"},
       .grid = kLegacyBandsGrid,
       .unprivileged = true,
       .processes = 1,
       .err = report("warning: 31 of the 1200000 legacy values are not numbers (NaN: 31 "
                     "longitudes, 0 latitudes), as in fort.100; --values=double has none")},
      {.name = "a_row_too_long_for_storage",
       .kind = "2147483647 points in a row, address space 1 GiB",
       .args = {"--csv=g.csv"},
       .grid = "&parmconf im = 2147483647, jm = 1, dlmd = 1e-8, dphd = 0.1 /\n",
       .before = {{"g.csv", kOld}},
       .address_space = 1ull << 30,
       .status = 1,
       .err = report("g.csv: not enough memory"),
       .files = {{"g.csv", bytes(kOld)}}},
      {.name = "picture_writer_without_room_to_load",
       .kind = "address space 120 MiB: room for tavik-grid, not for GMT",
       .args = {"--csv=g.csv", "--plot=g.png"},
       .before = {{"g.png", kOld}},
       .address_space = 120ull << 20,
       .needs_plot = true,
       .status = 1,
       .err = "tavik-grid: g.png: the picture writer cannot be loaded: *\n",
       .files = {{"g.csv", product("g.csv")}, {"g.png", bytes(kOld)}},
       .reference_args = {"--csv=g.csv"}},
      // ---- The progress line ----
      {.name = "progress_on_the_pipe_of_the_product",
       // Standard error and the CSV share a pipe whose reader waits a second: the line would
       // have entered the CSV.
       .kind = "'-' and standard error one pipe, --progress",
       .grid = kProgressGrid,
       .shell = "{ \"$0\" --progress --csv=- 2>&1; echo $? > status; } | { sleep 1; cat; } > "
                "joined",
       .files = {{"joined", product("joined")}, {"status", bytes("0\n")}},
       .reference_args = {"--csv=joined"}},
      {.name = "progress_on_a_pipe_whose_reader_leaves",
       // The CSV's FIFO is read in two steps a while apart, so that the line is rewritten
       // after head has gone: the write fails, raises no SIGPIPE, and the line stops.
       .kind = "FIFO, standard error a pipe that head closes after 10 bytes, --progress",
       .grid = kProgressGrid,
       .prepare = make_fifo("g.fifo"),
       .reader = "{ sleep 0.5; dd bs=1000000 count=1 iflag=fullblock 2>/dev/null; sleep 0.6; "
                 "cat; } < g.fifo > taken",
       .shell = "{ \"$0\" --progress --csv=g.fifo 2>&1 >/dev/null; echo $? > status; } | "
                "head -c 10 > /dev/null",
       .files = {{"taken", product("g.fifo")}, {"status", bytes("0\n")}},
       .reference_args = {"--csv=g.fifo"}},
  };
}

// The products of an unconstrained run of args in a directory of its own holding the inputs of
// the case (its files before the run that are no earlier product), by file name.
std::map<std::string, std::string> reference_files(const std::vector<std::string>& args,
                                                   const std::string& grid,
                                                   const std::vector<FileBefore>& inputs) {
  static std::map<std::vector<std::string>, std::map<std::string, std::string>> made;
  std::vector<std::string> key = args;
  key.push_back(grid);
  for (const FileBefore& f : inputs) {
    key.push_back(f.name);
    key.push_back(f.bytes);
  }
  if (made.count(key) == 0) {
    tavik_test::RunOptions o = tavik_test::grid_options(args, grid);
    o.prepare = [&inputs](const std::string& dir) {
      for (const FileBefore& f : inputs) tavik_test::write_file(at(dir, f.name.c_str()), f.bytes);
    };
    const tavik_test::RunResult r = tavik_test::run_tavik(o);
    EXPECT_EQ(r.status, 0) << "the reference run failed: " << r.err;
    made[key] = r.files;
  }
  return made[key];
}

// The files of a case before the run that are inputs, not earlier products.
std::vector<FileBefore> inputs_of(const TargetCase& c) {
  std::vector<FileBefore> inputs;
  for (const FileBefore& f : c.before) {
    if (f.bytes != kOld) inputs.push_back(f);
  }
  return inputs;
}

// Whether a name of the run directory is one of the run's temporaries: a product's temporary
// file (a name starting with a dot), or GMT's working directory of a picture drawn with
// TMPDIR on the run directory.
bool temporary_name(const std::string& name) {
  return name[0] == '.' || name.rfind("tavik-grid-plot.", 0) == 0;
}

// Sends the signal once a temporary of the run exists, and the run has had a moment to write
// into it.
std::function<void(pid_t, const std::string&)> signal_when_writing(int sig) {
  return [sig](pid_t pid, const std::string& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (temporary_name(entry.path().filename().string())) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          ::kill(pid, sig);
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "no temporary file appeared";
  };
}

// No run leaves a temporary in the directory.
void no_temporary_left(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    EXPECT_FALSE(temporary_name(entry.path().filename().string()))
        << entry.path() << " left behind";
  }
}

tavik_test::Scenario scenario_of(const TargetCase& c) {
  tavik_test::Scenario s;
  s.name = c.name;
  s.program = TAVIK_GRID_EXE;
  s.args = c.args;
  if (!c.shell.empty()) {
    s.program = "/bin/sh";
    s.args = {"-c", c.shell, TAVIK_GRID_EXE};
  }
  s.files_before = {tavik_test::conf(c.grid)};
  s.files_before.insert(s.files_before.end(), c.before.begin(), c.before.end());
  s.prepare = c.prepare;
  s.reader = c.reader;
  s.unprivileged = c.unprivileged;
  s.dir_mode = c.dir_mode;
  s.address_space_limit = c.address_space;
  s.file_size_limit = c.file_size;
  s.process_limit = c.processes;
  if (c.signal != 0) s.while_running = signal_when_writing(c.signal);
  s.timeout_seconds = 60;
  s.status = c.status;
  s.err = tavik_test::like(c.err);
  s.out = tavik_test::like(c.out);
  const std::vector<std::string>& reference = c.reference_args.empty() ? c.args : c.reference_args;
  for (const auto& [name, e] : c.files) {
    switch (e.kind) {
      case Expect::absent:
        s.files_after[name] = std::nullopt;
        break;
      case Expect::bytes:
        s.files_after[name] = e.text;
        break;
      case Expect::product:
        s.files_after[name] = reference_files(reference, c.grid, inputs_of(c))[e.text];
        break;
    }
  }
  s.inspect = [inspect = c.inspect](const std::string& dir) {
    no_temporary_left(dir);
    if (inspect) inspect(dir);
  };
  return s;
}

class ProductTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ProductTarget, EndsAsTheTableSays) {
  const TargetCase& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "mounts a file system: needs root";
  if (c.needs_plot && !tavik::products::plot_available()) GTEST_SKIP() << "built without GMT";
  tavik_test::check_run(scenario_of(c));
}

INSTANTIATE_TEST_SUITE_P(Table, ProductTarget, ::testing::ValuesIn(target_cases()),
                         [](const ::testing::TestParamInfo<TargetCase>& info) {
                           return info.param.name;
                         });

}  // namespace
