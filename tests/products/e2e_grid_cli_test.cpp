// tavik-grid's command line, its reports and its failures end to end: usage errors write
// nothing, a bad configuration file gets tavik's own report, a full disk leaves no partial
// file, and the text products (CSV, CDO grid description, CRS) are read back by their clients.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "grid_cases.h"
#include "grid_support.h"
#include "support/progress_line.h"

namespace {

using tavik_test::grid_options;
using tavik_test::GridDir;
using tavik_test::kExample;
using tavik_test::namelist_text;
using tavik_test::run_tavik;
using tavik_test::RunOptions;
using tavik_test::RunResult;
using tavik_test::shell;
using tavik_test::strip_progress;
using tavik_test::TempDir;
using tavik_test::write_file;

const std::string kTry = "Try 'tavik-grid --help' for more information.\n";

// tavik-grid with args on the shipped example's grid, or on the namelist given.
RunResult run_grid(const std::vector<std::string>& args,
                   const std::string& namelist = namelist_text(kExample)) {
  return tavik_test::run_grid(args, namelist);
}

TEST(GridCli, UsageErrorsWriteNothingAndEndWithStatus2) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{},
       "tavik-grid: no product named: give --netcdf, --csv, --griddes, --crs, --geojson, "
       "--plot, --scrip or --locate\n"},
      {{"--values=single", "--crs"}, "tavik-grid: invalid argument 'single' for '--values'\n"},
      {{"--deflate=10", "--netcdf=g.nc"}, "tavik-grid: invalid argument '10' for '--deflate'\n"},
      {{"--deflate=", "--netcdf=g.nc"}, "tavik-grid: invalid argument '' for '--deflate'\n"},
      {{"--chunk=0x5", "--netcdf=g.nc"}, "tavik-grid: invalid argument '0x5' for '--chunk'\n"},
      {{"--chunk=16", "--netcdf=g.nc"}, "tavik-grid: invalid argument '16' for '--chunk'\n"},
      {{"--chunk=16x", "--netcdf=g.nc"}, "tavik-grid: invalid argument '16x' for '--chunk'\n"},
      {{"--chunk=16x2147483648", "--netcdf=g.nc"},
       "tavik-grid: invalid argument '16x2147483648' for '--chunk'\n"},
      {{"--netcdf=-"}, "tavik-grid: --netcdf needs a file name; it cannot go to standard output\n"},
      {{"--outline=corners", "--geojson=o.geojson"},
       "tavik-grid: invalid argument 'corners' for '--outline'\n"},
      {{"--csv="}, "tavik-grid: invalid argument '' for '--csv'\n"},
      {{"--netcdf"}, "tavik-grid: option '--netcdf' requires an argument\n"},
      {{"--crs=yes"}, "tavik-grid: invalid argument 'yes' for '--crs'\n"},
      {{"--crs="}, "tavik-grid: invalid argument '' for '--crs'\n"},
      {{"--layout=staggered", "--netcdf=g.nc"},
       "tavik-grid: invalid argument 'staggered' for '--layout'\n"},
      {{"--bounds", "--crs"}, "tavik-grid: unrecognized option '--bounds'\n"},
      {{"--crs", "extra"}, "tavik-grid: extra operand 'extra'\n"},
      {{"--points=both", "--csv=g.csv"}, "tavik-grid: invalid argument 'both' for '--points'\n"},
      {{"--points=", "--csv=g.csv"}, "tavik-grid: invalid argument '' for '--points'\n"},
      {{"--scrip=-"}, "tavik-grid: --scrip needs a file name; it cannot go to standard output\n"},
      {{"--angles=yes", "--csv=g.csv"},
       "tavik-grid: option '--angles' doesn't allow an argument\n"},
      // fort.100 holds no velocity points, in whichever order the two are given.
      {{"--values=legacy", "--points=velocity", "--netcdf=g.nc"},
       "tavik-grid: --values=legacy holds only the mass points of fort.100; the velocity points "
       "have no legacy values\n"},
      {{"--points=velocity", "--csv=g.csv", "--values=legacy"},
       "tavik-grid: --values=legacy holds only the mass points of fort.100; the velocity points "
       "have no legacy values\n"},
      // --locate and --point.
      {{"--point=40"}, "tavik-grid: invalid argument '40' for '--point'\n"},
      {{"--point=91,0"}, "tavik-grid: invalid argument '91,0' for '--point'\n"},
      {{"--point=40,x"}, "tavik-grid: invalid argument '40,x' for '--point'\n"},
      {{"--point=40,nan"}, "tavik-grid: invalid argument '40,nan' for '--point'\n"},
      {{"--point=40,1,2"}, "tavik-grid: invalid argument '40,1,2' for '--point'\n"},
      {{"--locate=s.csv", "--point=40,-97"},
       "tavik-grid: --point and --locate cannot be given together\n"},
      {{"--csv=g.csv", "--locate-output=o.csv"},
       "tavik-grid: --locate-output needs --locate or --point\n"},
      {{"--locate-output=", "--point=1,2"},
       "tavik-grid: invalid argument '' for '--locate-output'\n"},
      {{"--locate=", "--csv=g.csv"}, "tavik-grid: invalid argument '' for '--locate'\n"},
      {{"--values=legacy", "--csv=g.csv", "--point=40,-97"},
       "tavik-grid: --values=legacy cannot be used with --locate or --point: the cells and "
       "weights are the grid's geometry, not its records\n"},
      // The stations are located on the mass points, whatever the other products take.
      {{"--point=40,-97", "--points=velocity"},
       "tavik-grid: --points=velocity cannot be used with --locate or --point: the stations "
       "are located on the mass points, their i, j and cells\n"},
      {{"--points=velocity", "--csv=g.csv", "--locate=s.csv", "--locate-output=o.csv"},
       "tavik-grid: --points=velocity cannot be used with --locate or --point: the stations "
       "are located on the mass points, their i, j and cells\n"},
      // The usage error comes first, before the configuration file is opened or a file made.
      {{"--netcdf=g.nc", "--csv=g.csv", "--values=x"},
       "tavik-grid: invalid argument 'x' for '--values'\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = run_grid(c.args);
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_EQ(r.err, c.err + kTry) << joined;
    EXPECT_EQ(r.out, "") << joined;
    EXPECT_EQ(r.files.size(), 1u) << joined;  // NAMELIST_CONF alone
  }
}

TEST(GridCli, HelpAndVersion) {
  const RunResult help = run_grid({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tavik-grid [OPTION]... PRODUCT...\n", 0), 0u) << help.out;
  for (const char* option :
       {"--netcdf=FILE", "--csv=FILE", "--griddes=FILE", "--crs", "--values=WHICH", "--no-bounds",
        "--deflate=N", "--chunk=ROWSxCOLS", "--progress", "--no-progress", "--outline=WHICH",
        "-n, --namelist=FILE", "--scrip=FILE", "--points=KIND", "--angles", "--area"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const RunResult version = run_grid({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tavik-grid 0.1.0\n");
}

// A configuration file that tavik cannot read gets the same report and status from
// tavik-grid, and tavik-grid writes nothing.
TEST(GridCli, BadConfigurationGetsTaviksReport) {
  const std::optional<std::string> namelists[] = {
      std::nullopt,
      std::string("&parmconf im = 3, jm = x /\n"),
      std::string("&parmconf im = 3, nosuch = 1 /\n"),
      std::string("&other im = 3 /\n"),
      std::string(""),
  };
  for (const auto& namelist : namelists) {
    RunOptions legacy;
    legacy.namelist = namelist;
    const RunResult tavik = run_tavik(legacy);
    RunOptions o = legacy;
    o.program = TAVIK_GRID_EXE;
    o.args = {"--netcdf=g.nc", "--csv=g.csv", "--crs"};
    const RunResult grid = run_tavik(o);
    const std::string shown = namelist ? *namelist : "(no file)";
    EXPECT_EQ(tavik.status, 127) << shown;
    EXPECT_EQ(grid.status, tavik.status) << shown;
    EXPECT_EQ(grid.err, tavik.err) << shown;
    EXPECT_EQ(grid.out, "") << shown;
    EXPECT_EQ(grid.files.size(), namelist ? 1u : 0u) << shown;
  }
}

TEST(GridCli, NamelistOptionNamesTheFileAndItsReport) {
  RunOptions o = grid_options({"-n", "other.nl", "--csv=g.csv"}, std::nullopt);
  o.prepare = [](const std::string& dir) {
    write_file(dir + "/other.nl", namelist_text(kExample));
  };
  const RunResult r = run_tavik(o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.file("g.csv").rfind("i,j,lat,lon\n1,1,32.70443", 0), 0u);

  o.args = {"--namelist=missing.nl", "--csv=g.csv"};
  const RunResult missing = run_tavik(o);
  EXPECT_EQ(missing.status, 127);
  EXPECT_EQ(missing.err,
            "PGFIO-F-209/OPEN/unit=1/'OLD' specified for file which does not exist.\n"
            " File name = missing.nl\n"
            " In source file TAVIK, at line number 102\n");
  EXPECT_FALSE(missing.has_file("g.csv"));
}

TEST(GridCli, AGridWithoutPointsIsRefused) {
  const RunResult r = run_grid({"--netcdf=g.nc"}, "&parmconf im = 0, jm = 5 /\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tavik-grid: IM = 0 and JM = 5: the grid has no points; IM and JM must be at least "
            "1\n");
  EXPECT_FALSE(r.has_file("g.nc"));
}

// A product that cannot be written is reported, no partial file is left, and the status is 1;
// the other products are still written.
TEST(GridCli, FullDiskLeavesNoPartialFile) {
  TempDir small;
  if (::geteuid() != 0 || ::mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs (needs root)";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount(path.c_str()); }
  } unmount{small.path()};
  const std::string nc = small / "g.nc";
  const std::string csv = small / "g.csv";
  const std::string griddes = small / "g.griddes";
  const std::string scrip = small / "g.scrip.nc";
  const RunResult r = run_grid(
      {"--netcdf=" + nc, "--csv=" + csv, "--griddes=" + griddes, "--crs", "--scrip=" + scrip});
  EXPECT_EQ(r.status, 1);
  for (const std::string& path : {nc, csv, griddes, scrip}) {
    EXPECT_NE(r.err.find("tavik-grid: " + path + ": "), std::string::npos) << r.err;
    struct stat st;
    EXPECT_NE(::stat(path.c_str(), &st), 0) << path << " left behind";
  }
  EXPECT_NE(r.err.find("No space left on device\n"), std::string::npos) << r.err;
  EXPECT_EQ(shell(small.path(), "ls -A").out, "") << "temporary files left behind";
  EXPECT_NE(r.out.find("+proj=ob_tran"), std::string::npos);  // --crs still written
}

TEST(GridCli, UnwritableOutputsFailWithoutRemovingDevices) {
  const RunResult csv = run_grid({"--csv=/dev/full"});
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.err, "tavik-grid: /dev/full: No space left on device\n");
  struct stat st;
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  RunOptions o = grid_options({"--crs"}, namelist_text(kExample));
  o.stdout_mode = tavik_test::Stream::dev_full;
  const RunResult crs = run_tavik(o);
  EXPECT_EQ(crs.status, 1);
  EXPECT_EQ(crs.err, "tavik-grid: standard output: No space left on device\n");

  for (const char* option : {"--netcdf=", "--scrip="}) {
    const RunResult nodir = run_grid({std::string(option) + "no/such/dir/g.nc"});
    EXPECT_EQ(nodir.status, 1);
    EXPECT_EQ(nodir.err,
              "tavik-grid: no/such/dir/g.nc: cannot create a file in no/such/dir: No such file or "
              "directory\n");
  }
}

// The CSV goes to a FIFO that the test reads slowly, so that its 60000 lines (2.3 MB) take
// about a second: with --progress the line is shown and rewritten, on a pipe it is not shown
// by default, and --no-progress, the later of the two, hides it. The grid description, two
// passes over the grid without corners (2.2 MB), shows its progress through both passes.
TEST(GridCli, ProgressOnlyWhenAskedOrOnATerminal) {
  const tavik::geometry::GridParameters p{300, 200, 0.04f, 0.03f, -97.0f, 40.0f};
  const auto through_fifo = [&p](const std::vector<std::string>& args, std::string* csv,
                                 const std::string& name = "g.csv") {
    tavik_test::SlowReader reader;
    RunOptions o = grid_options(args, namelist_text(p));
    o.prepare = [&reader, name](const std::string& dir) { reader.start(dir + "/" + name); };
    const RunResult r = run_tavik(o);
    *csv = reader.finish();
    return r;
  };
  std::string plain_csv, shown_csv, off_csv;
  const RunResult quiet = through_fifo({"--csv=g.csv"}, &plain_csv);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");  // standard error is a pipe, not a terminal
  EXPECT_EQ(std::count(plain_csv.begin(), plain_csv.end(), '\n'), 300 * 200 + 1);

  const RunResult shown = through_fifo({"--csv=g.csv", "--progress"}, &shown_csv);
  EXPECT_EQ(shown.status, 0);
  std::vector<std::string> lines;
  EXPECT_EQ(strip_progress(shown.err, "tavik-grid", "points written to g.csv", &lines), "");
  EXPECT_GE(lines.size(), 2u) << "the line was not rewritten: " << shown.err;
  for (const std::string& l : lines) {
    EXPECT_NE(l.find("/60000 points written"), std::string::npos) << l;
  }
  EXPECT_EQ(shown_csv, plain_csv);

  const RunResult off = through_fifo({"--progress", "--no-progress", "--csv=g.csv"}, &off_csv);
  EXPECT_EQ(off.status, 0);
  EXPECT_EQ(off.err, "");
  EXPECT_EQ(off_csv, plain_csv);

  std::string description;
  const RunResult described =
      through_fifo({"--griddes=g.txt", "--no-bounds", "--progress"}, &description, "g.txt");
  EXPECT_EQ(described.status, 0);
  lines.clear();
  EXPECT_EQ(strip_progress(described.err, "tavik-grid", "points written to g.txt", &lines), "");
  EXPECT_GE(lines.size(), 2u) << "the line was not rewritten: " << described.err;
  // Counts grow, and the second pass (the latitudes) is shown past the first's half.
  long long last = 0;
  for (const std::string& l : lines) {
    const long long n = std::atoll(l.substr(l.find(": ") + 2).c_str());
    EXPECT_GE(n, last) << l;
    last = n;
    EXPECT_NE(l.find("/60000 points written"), std::string::npos) << l;
  }
  EXPECT_GT(last, 30000) << described.err;
  EXPECT_NE(description.find("\nyvals ="), std::string::npos);
}

// A product that fails while its line is shown: the line is erased before the report, which
// then starts a line of its own. The CSV of 10^7 points stops at a file-size limit of 256 MB,
// which takes the writer well over the line's first quarter second.
TEST(GridCli, AFailureReportFollowsTheErasedProgressLine) {
  RunOptions o = grid_options({"--progress", "--csv=g.csv"},
                              namelist_text({3163, 3163, 0.01f, 0.01f, 10.0f, 50.0f}));
  o.file_size_limit = 256ull << 20;
  const RunResult r = run_tavik(o);
  EXPECT_EQ(r.status, 1);
  const std::string report = "tavik-grid: g.csv: File too large\n";
  std::vector<std::string> lines;
  EXPECT_EQ(strip_progress(r.err, "tavik-grid", "points written to g.csv", &lines), report);
  EXPECT_FALSE(lines.empty()) << "the line was not shown before the failure: " << r.err;
  ASSERT_GE(r.err.size(), report.size() + 2);
  EXPECT_EQ(r.err.substr(r.err.size() - report.size() - 2, 2), " \r") << r.err;
  EXPECT_FALSE(r.has_file("g.csv"));
}

// On a terminal the progress line appears by itself for grids over 10^7 points only.
TEST(GridCli, ProgressOnATerminalForLargeGrids) {
  TAVIK_NEED_TOOL("script");
  const struct {
    tavik::geometry::GridParameters p;
    bool shown;
  } cases[] = {
      {{3163, 3163, 0.01f, 0.01f, 10.0f, 50.0f}, true},   // 10004569 points
      {{3162, 3162, 0.01f, 0.01f, 10.0f, 50.0f}, false},  // 9998244 points
  };
  for (const auto& c : cases) {
    const GridDir dir(c.p);
    // script runs the program on a pseudo-terminal and copies what it wrote there. With the
    // corners the file takes over a second, several times the line's first interval.
    const tavik_test::Shell r = shell(dir.path(), std::string("script -qefc \"'") + TAVIK_GRID_EXE +
                                                      "' --netcdf=g.nc\" /dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines;
    EXPECT_EQ(strip_progress(r.out, "tavik-grid", "points written to g.nc", &lines), "");
    EXPECT_EQ(!lines.empty(), c.shown) << r.out;
    for (const std::string& l : lines) {
      EXPECT_NE(l.find("/" + std::to_string(int64_t{c.p.IM} * c.p.JM) + " points"),
                std::string::npos)
          << l;
    }
  }
}

// Every CSV value reads back as the double the NetCDF file holds (the shortest text that
// round-trips), in the same point order.
TEST(GridCli, CsvRoundTripsTheNetcdfValues) {
  TAVIK_NEED_TOOL("ncdump");
  const GridDir dir(tavik::geometry::GridParameters{7, 5, 1.5f, 1.25f, 179.5f, -33.0f});
  ASSERT_EQ(tavik_test::tavik_grid(dir.path(), "--netcdf=g.nc --csv=g.csv").status, 0);
  // ncdump -p 17 prints every double with 17 significant digits, enough to round-trip.
  const tavik_test::Shell lat =
      shell(dir.path(), "ncdump -p 9,17 -v lat g.nc | sed -n '/^ lat =/,$p'");
  const tavik_test::Shell lon =
      shell(dir.path(), "ncdump -p 9,17 -v lon g.nc | sed -n '/^ lon =/,$p'");
  auto values = [](std::string text) {
    std::vector<double> v;
    for (char& c : text) {
      if (c == ',' || c == ';' || c == '=' || c == '}' || c == '\n') c = ' ';
    }
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
      char* end;
      const double x = std::strtod(word.c_str(), &end);
      if (*end == '\0') v.push_back(x);
    }
    return v;
  };
  const std::vector<double> lats = values(lat.out), lons = values(lon.out);
  ASSERT_EQ(lats.size(), 35u) << lat.out;
  const tavik_test::Csv csv = tavik_test::read_csv(tavik_test::read_file(dir / "g.csv"));
  EXPECT_EQ(csv.header, "i,j,lat,lon");
  ASSERT_EQ(csv.rows.size(), 35u);
  for (std::size_t k = 0; k < 35; ++k) {
    const tavik_test::Csv::Row& row = csv.rows[k];
    EXPECT_EQ(row.i, int(k % 7) + 1);
    EXPECT_EQ(row.j, int(k / 7) + 1);
    EXPECT_EQ(row.values, (std::vector<double>{lats[k], lons[k]})) << k;
  }
}

// A double attribute of a variable of a NetCDF file; NaN when it is missing or not a double.
double double_attribute(const std::string& path, const char* var, const char* name) {
  int ncid, id;
  nc_type type;
  std::size_t length;
  double value = std::nan("");
  if (nc_open(path.c_str(), NC_NOWRITE, &ncid) != NC_NOERR) return value;
  if (nc_inq_varid(ncid, var, &id) == NC_NOERR &&
      nc_inq_att(ncid, id, name, &type, &length) == NC_NOERR && type == NC_DOUBLE && length == 1)
    nc_get_att_double(ncid, id, name, &value);
  nc_close(ncid);
  return value;
}

// cdo takes the grid description as a target grid: it builds a field on it, finds every cell
// sound, and the cells and the rotated pole are those of the NetCDF file: a field remapped onto
// either is the same field, with the same grid mapping, for a centre in either hemisphere (the
// two pole conventions) and for pole parameters that are no whole numbers.
TEST(GridCli, CdoTakesTheGridDescriptionWithItsRotatedPole) {
  TAVIK_NEED_TOOL("cdo");
  TAVIK_NEED_TOOL("ncdump");
  const struct {
    tavik::geometry::GridParameters p;
    double pole_lat, pole_lon, pole_grid_lon;  // CF's three parameters, from the centre
  } cases[] = {
      {{30, 21, 0.5f, 0.5f, -179.0f, 70.0f}, 20.0, 1.0, 0.0},
      {{24, 31, 0.4f, 0.3f, -60.0f, -45.0f}, 45.0, -60.0, 180.0},
      {{20, 21, 0.15f, 0.15f, -60.3f, 37.3f}, 90.0 - double(37.3f), double(-60.3f) + 180.0, 0.0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string grid = std::to_string(c.p.TLM0D) + " " + std::to_string(c.p.TPH0D);
    write_file(dir / "NAMELIST_CONF", namelist_text(c.p));
    ASSERT_EQ(tavik_test::tavik_grid(dir.path(), "--griddes=g.txt --netcdf=g.nc").status, 0);
    const std::string points = std::to_string(c.p.IM * c.p.JM) + " (" + std::to_string(c.p.IM) +
                               "x" + std::to_string(c.p.JM) + ")";
    const tavik_test::Shell info = shell(dir.path(), "cdo -s sinfo -const,1,g.txt");
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("curvilinear              : points=" + points), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("available : cellbounds"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("mapping : rotated_latitude_longitude"), std::string::npos) << info.out;
    const tavik_test::Shell verify = shell(dir.path(), "cdo verifygrid -const,1,g.txt");
    ASSERT_EQ(verify.status, 0) << verify.out;
    EXPECT_EQ(verify.out.find("non-convex"), std::string::npos) << verify.out;
    EXPECT_EQ(verify.out.find("clockwise"), std::string::npos) << verify.out;

    const tavik_test::Shell by_text =
        shell(dir.path(), "cdo -s -f nc remapbil,g.txt -topo,r36x18 t1.nc");
    ASSERT_EQ(by_text.status, 0) << by_text.out;
    const tavik_test::Shell by_file =
        shell(dir.path(), "cdo -s -f nc remapbil,g.nc -topo,r36x18 t2.nc");
    ASSERT_EQ(by_file.status, 0) << by_file.out;
    const tavik_test::Shell diff = shell(dir.path(), "cdo diffn t1.nc t2.nc");
    EXPECT_EQ(diff.status, 0) << diff.out;
    EXPECT_EQ(diff.out.find("differ"), std::string::npos) << grid << "\n" << diff.out;

    // The remapped field names the grid mapping, whose attributes are doubles of CF's values
    // (exactly: the description holds them in round-trip digits), as the NetCDF file's are.
    const tavik_test::Shell header = shell(dir.path(), "ncdump -h t1.nc");
    EXPECT_NE(header.out.find("topo:grid_mapping = \"rotated_pole\" ;"), std::string::npos)
        << header.out;
    EXPECT_NE(header.out.find("rotated_pole:grid_mapping_name = \"rotated_latitude_longitude\""),
              std::string::npos)
        << header.out;
    const struct {
      const char* name;
      double value;
    } attributes[] = {{"grid_north_pole_latitude", c.pole_lat},
                      {"grid_north_pole_longitude", c.pole_lon},
                      {"north_pole_grid_longitude", c.pole_grid_lon},
                      {"earth_radius", 6371229.0}};
    for (const auto& a : attributes) {
      EXPECT_EQ(double_attribute(dir / "t1.nc", "rotated_pole", a.name), a.value)
          << grid << " " << a.name;
      EXPECT_EQ(double_attribute(dir / "t2.nc", "rotated_pole", a.name), a.value)
          << grid << " " << a.name;
    }
  }
}

// The PROJ string --crs prints takes cs2cs from rotated coordinates to the products' points.
TEST(GridCli, Cs2csWithTheCrsLineGivesTheGridsPoints) {
  TAVIK_NEED_TOOL("cs2cs");
  for (const tavik::geometry::GridParameters& p :
       {kExample, tavik::geometry::GridParameters{9, 9, 2.0f, 2.0f, -60.0f, -45.0f},
        tavik::geometry::GridParameters{9, 9, 2.0f, 2.0f, 180.0f, 89.0f}}) {
    const GridDir dir(p);
    const tavik_test::Shell crs = tavik_test::tavik_grid(dir.path(), "--crs --csv=g.csv");
    ASSERT_EQ(crs.status, 0) << crs.out;
    const std::size_t at = crs.out.find("+proj=ob_tran");
    ASSERT_NE(at, std::string::npos) << crs.out;
    const std::string proj = crs.out.substr(at, crs.out.find('\n', at) - at);
    // Point (1, 1) at (WBD, SBD), the middle point of the centre row (an odd row: JM = 4 n + 1)
    // at the rotated origin, and (IM, JM) at (-WBD, -SBD).
    const double WBD = -(p.IM - 1.0) * double(p.DLMD), SBD = -((p.JM - 1.0) / 2) * double(p.DPHD);
    const struct {
      int I, J;
      double tlm, tph;
    } points[] = {
        {1, 1, WBD, SBD}, {(p.IM + 1) / 2, (p.JM + 1) / 2, 0.0, 0.0}, {p.IM, p.JM, -WBD, -SBD}};
    std::istringstream csv(tavik_test::read_file(dir / "g.csv"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(csv, l);) lines.push_back(l);
    for (const auto& q : points) {
      char input[128];
      std::snprintf(input, sizeof input, "%.17g %.17g", q.tlm, q.tph);
      const tavik_test::Shell out =
          shell(dir.path(), "echo '" + std::string(input) + "' | cs2cs -f %.12f " + proj +
                                " +to +proj=longlat +R=6371229");
      ASSERT_EQ(out.status, 0) << out.out;
      double lon, lat;
      ASSERT_EQ(std::sscanf(out.out.c_str(), "%lf %lf", &lon, &lat), 2) << out.out;
      const std::string& line = lines[static_cast<std::size_t>((q.J - 1) * p.IM + q.I)];
      int i, j;
      double la, lo;
      ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%lf,%lf", &i, &j, &la, &lo), 4);
      EXPECT_NEAR(la, lat, 1e-9) << proj << " " << line;
      EXPECT_NEAR(std::remainder(lo - lon, 360.0), 0.0, 1e-9) << proj << " " << line;
    }
  }
}

// The cartopy call --crs prints, evaluated by cartopy itself, takes every rotated mass point to
// the products' geographic point.
TEST(GridCli, CartopyCallDescribesTheGrid) {
  TempDir probe;
  // Debian's own Python, where python3-cartopy installs (an interpreter earlier on PATH may
  // not have it).
  if (shell(probe.path(), "/usr/bin/python3 -c 'import cartopy'").status != 0) {
    GTEST_SKIP() << "cartopy not installed (python3-cartopy)";
  }
  static const char script[] = R"(
import sys, cartopy, cartopy.crs
IM, JM, D = 9, 9, 2.0
crs = eval([l for l in open("crs.txt") if "RotatedPole" in l][0].strip(), {"cartopy": cartopy})
geo = cartopy.crs.Geodetic(globe=crs.globe)
worst = 0.0
for line in open("g.csv").read().splitlines()[1:]:
    i, j, lat, lon = line.split(",")
    i, j = int(i), int(j)
    c = 2 * (i - 1) + (j + 1) % 2
    x, y = geo.transform_point(-(IM - 1) * D + c * D, -((JM - 1) / 2) * D + (j - 1) * D, crs)
    worst = max(worst, abs(float(lat) - y), abs((float(lon) - x + 180) % 360 - 180))
print(worst)
)";
  for (const tavik::geometry::GridParameters& p :
       {tavik::geometry::GridParameters{9, 9, 2.0f, 2.0f, -97.0f, 40.0f},
        tavik::geometry::GridParameters{9, 9, 2.0f, 2.0f, -60.0f, -45.0f},
        tavik::geometry::GridParameters{9, 9, 2.0f, 2.0f, 180.0f, 89.0f}}) {
    const GridDir dir(p);
    write_file(dir / "check.py", script);
    ASSERT_EQ(tavik_test::tavik_grid(dir.path(), "--crs --csv=g.csv > crs.txt").status, 0);
    const tavik_test::Shell check = shell(dir.path(), "/usr/bin/python3 check.py");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_LT(std::strtod(check.out.c_str(), nullptr), 1e-9) << p.TLM0D << " " << p.TPH0D;
  }
}

// tavik itself links none of the libraries of the grid products.
TEST(GridCli, TavikLinksNoneOfTheProductLibraries) {
  TAVIK_NEED_TOOL("ldd");
  TempDir dir;
  const tavik_test::Shell tavik = shell(dir.path(), std::string("ldd '") + TAVIK_EXE + "'");
  ASSERT_EQ(tavik.status, 0) << tavik.out;
  for (const char* lib : {"netcdf", "hdf5", "proj", "gdal", "gmt"}) {
    EXPECT_EQ(tavik.out.find(lib), std::string::npos) << lib << " in\n" << tavik.out;
  }
  const tavik_test::Shell grid = shell(dir.path(), std::string("ldd '") + TAVIK_GRID_EXE + "'");
  EXPECT_NE(grid.out.find("libnetcdf"), std::string::npos) << grid.out;
}

}  // namespace
