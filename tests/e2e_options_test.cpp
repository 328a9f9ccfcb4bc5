// tavik's command line end to end: a table of argument vectors with the exit status, standard
// output and standard error they give, each run in a directory that holds a NAMELIST_CONF and
// an earlier fort.100 (a run that must not run leaves both as they were; one that runs leaves
// the legacy bytes); the progress line against the run without it, through a record file that
// is read slowly so that the line is shown; the help and the manual page of each program
// (tavik and tavik-grid) against its table of options; and the README against tavik's.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/grid_program.h"
#include "app/options.h"
#include "app/tavik_program.h"
#include "support/legacy_texts.h"
#include "support/progress_line.h"
#include "support/run_check.h"
#include "support/run_tavik.h"
#include "support/zero_grid.h"

namespace {

using tavik_test::kExampleEcho;
using tavik_test::read_file;
using tavik_test::run_tavik;
using tavik_test::RunOptions;
using tavik_test::RunResult;
using tavik_test::SlowReader;
using tavik_test::Stream;
using tavik_test::write_file;

// The shipped example, whose echo is kExampleEcho.
const std::string kExample = tavik_test::example_conf();

const char* const kEarlier = "records of an earlier run, which no refused command may touch\n";

std::string try_help(const std::string& first_line) {
  return "tavik: " + first_line + "\nTry 'tavik --help' for more information.\n";
}

// Standard error without the progress line's bytes, each line checked on the way.
std::string strip_progress(const std::string& err, std::vector<std::string>* lines = nullptr) {
  return tavik_test::strip_progress(err, "tavik", "points written", lines);
}

// ---------------------------------------------------------------------------------------
// The table of argument vectors.

enum class Outcome { runs, refused };

struct ArgvCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  Outcome outcome;
  std::string out;  // standard output ("help" stands for the help text)
  std::string err;  // standard error; for a run, with the progress line's bytes taken out
};

void PrintTo(const ArgvCase& c, std::ostream* os) {
  *os << c.name;
}

RunOptions in_prepared_directory(const std::vector<std::string>& args) {
  RunOptions o;
  o.namelist = kExample;
  o.prepare = [](const std::string& dir) { write_file(dir + "/fort.100", kEarlier); };
  o.args = args;
  return o;
}

const RunResult& plain_run() {
  static const RunResult result = run_tavik(in_prepared_directory({}));
  return result;
}

tavik_test::Scenario scenario_of(const ArgvCase& c) {
  tavik_test::Scenario s;
  s.name = c.name;
  s.args = c.args;
  s.files_before = {tavik_test::conf(kExample), {"fort.100", kEarlier}};
  s.status = c.status;
  s.out = c.out == "help" ? tavik::app::help_text(tavik::app::tavik_program()) : c.out;
  if (c.outcome == Outcome::refused) {
    s.err = c.err;
    // Nothing read, created or cut: the two files as they were, and no other.
    s.files_after = {{"fort.110", std::nullopt}};
    s.also = [](const RunResult& r) {
      const std::map<std::string, std::string> unchanged = {{"NAMELIST_CONF", kExample},
                                                            {"fort.100", kEarlier}};
      EXPECT_EQ(r.files, unchanged);
    };
  } else {
    // The legacy bytes: those of the run without arguments.
    EXPECT_EQ(plain_run().status, 0);
    EXPECT_EQ(plain_run().file("fort.100").size(), 91u * 181u * 59u);
    s.files_after = {{"fort.100", plain_run().file("fort.100")},
                     {"fort.110", plain_run().file("fort.110")}};
    s.err = tavik_test::like("*");
    s.also = [err = c.err](const RunResult& r) { EXPECT_EQ(strip_progress(r.err), err); };
  }
  return s;
}

class CommandLine : public ::testing::TestWithParam<ArgvCase> {};

TEST_P(CommandLine, StatusOutputAndTheDirectory) {
  tavik_test::check_run(scenario_of(GetParam()));
}

const std::string kVersionLine = std::string("tavik ") + TAVIK_PROJECT_VERSION + "\n";

const ArgvCase kArgvCases[] = {
    {"no_arguments", {}, 0, Outcome::runs, kExampleEcho, ""},
    {"end_of_options_alone", {"--"}, 0, Outcome::runs, kExampleEcho, ""},
    {"progress", {"--progress"}, 0, Outcome::runs, kExampleEcho, ""},
    {"progress_abbreviated", {"--prog"}, 0, Outcome::runs, kExampleEcho, ""},
    {"progress_then_end_of_options", {"--progress", "--"}, 0, Outcome::runs, kExampleEcho, ""},
    {"progress_twice", {"--progress", "--progress"}, 0, Outcome::runs, kExampleEcho, ""},
    {"help", {"--help"}, 0, Outcome::refused, "help", ""},
    {"help_short", {"-h"}, 0, Outcome::refused, "help", ""},
    {"help_abbreviated", {"--he"}, 0, Outcome::refused, "help", ""},
    {"help_before_an_unknown_option", {"-h", "--frob"}, 0, Outcome::refused, "help", ""},
    {"help_after_progress", {"--progress", "--help"}, 0, Outcome::refused, "help", ""},
    {"version", {"--version"}, 0, Outcome::refused, kVersionLine, ""},
    {"version_short", {"-V"}, 0, Outcome::refused, kVersionLine, ""},
    {"version_abbreviated", {"--vers"}, 0, Outcome::refused, kVersionLine, ""},
    {"short_options_together", {"-Vh"}, 0, Outcome::refused, kVersionLine, ""},
    {"unknown_long_option",
     {"--frob"},
     2,
     Outcome::refused,
     "",
     try_help("unrecognized option '--frob'")},
    {"unknown_short_option", {"-x"}, 2, Outcome::refused, "", try_help("invalid option -- 'x'")},
    {"progress_has_no_short_form",
     {"-p"},
     2,
     Outcome::refused,
     "",
     try_help("invalid option -- 'p'")},
    {"unknown_option_before_help",
     {"--frob", "--help"},
     2,
     Outcome::refused,
     "",
     try_help("unrecognized option '--frob'")},
    {"operand", {"foo"}, 2, Outcome::refused, "", try_help("extra operand 'foo'")},
    {"operand_after_end_of_options",
     {"--", "foo"},
     2,
     Outcome::refused,
     "",
     try_help("extra operand 'foo'")},
    {"option_after_end_of_options",
     {"--", "--help"},
     2,
     Outcome::refused,
     "",
     try_help("extra operand '--help'")},
    {"operand_after_progress",
     {"--progress", "foo"},
     2,
     Outcome::refused,
     "",
     try_help("extra operand 'foo'")},
    {"single_dash", {"-"}, 2, Outcome::refused, "", try_help("extra operand '-'")},
    {"empty_operand", {""}, 2, Outcome::refused, "", try_help("extra operand ''")},
    {"value_for_help",
     {"--help=1"},
     2,
     Outcome::refused,
     "",
     try_help("option '--help' doesn't allow an argument")},
    {"value_for_version",
     {"--version=x"},
     2,
     Outcome::refused,
     "",
     try_help("option '--version' doesn't allow an argument")},
    {"value_for_progress",
     {"--progress=3"},
     2,
     Outcome::refused,
     "",
     try_help("option '--progress' doesn't allow an argument")},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandLine, ::testing::ValuesIn(kArgvCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineOutput, HelpOrVersionThatCannotBeWrittenFailsWithAReport) {
  for (const char* option : {"--help", "--version"}) {
    RunOptions o = in_prepared_directory({option});
    o.stdout_mode = Stream::dev_full;
    const RunResult r = run_tavik(o);
    EXPECT_EQ(r.status, 2) << option;
    EXPECT_EQ(r.err, "tavik: write error: No space left on device\n") << option;
    const std::map<std::string, std::string> unchanged = {{"NAMELIST_CONF", kExample},
                                                          {"fort.100", kEarlier}};
    EXPECT_EQ(r.files, unchanged) << option;
  }
}

// ---------------------------------------------------------------------------------------
// The progress line, shown: the records go to a FIFO that a child process of the test reads
// at most 32 KiB every 10 ms, so that the 300 x 200 records (3.5 MB) take more than a second
// and the line is rewritten several times.

constexpr int kIM = 300, kJM = 200;

struct Through {
  RunResult result;
  std::string fort100;  // what reached the FIFO
};

struct ProgressCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  Stream stdout_mode;
  int status;
  Stream stderr_mode = Stream::pipe;  // closed: the line cannot be written and stays silent
};

void PrintTo(const ProgressCase& c, std::ostream* os) {
  *os << c.name;
}

Through run_through_fifo(const ProgressCase& c, std::vector<std::string> args) {
  SlowReader reader;
  RunOptions o;
  o.namelist = tavik_test::stepped_grid(kIM, kJM);
  o.env = c.env;
  o.stdout_mode = c.stdout_mode;
  o.stderr_mode = c.stderr_mode;
  o.args = std::move(args);
  o.prepare = [&reader](const std::string& dir) { reader.start(dir + "/fort.100"); };
  Through t;
  t.result = run_tavik(o);
  t.fort100 = reader.finish();
  return t;
}

class ProgressShown : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressShown, StandardErrorWithoutTheLineAndEveryFileAsWithoutTheOption) {
  const ProgressCase& c = GetParam();
  const Through plain = run_through_fifo(c, {});
  const Through shown = run_through_fifo(c, {"--progress"});
  ASSERT_EQ(plain.result.status, c.status) << plain.result.err;
  EXPECT_EQ(shown.result.status, c.status);
  EXPECT_EQ(strip_progress(plain.result.err), plain.result.err);

  std::vector<std::string> lines;
  EXPECT_EQ(strip_progress(shown.result.err, &lines), plain.result.err);
  if (c.stderr_mode == Stream::pipe) {
    EXPECT_GE(lines.size(), 2u) << "the line was not rewritten: " << shown.result.err;
  }
  for (const std::string& l : lines) {
    EXPECT_NE(l.find("/" + std::to_string(kIM * kJM) + " points written"), std::string::npos) << l;
  }
  // The first byte of the report, if any, follows the erase at once.
  const std::size_t report = shown.result.err.find("PGFIO");
  if (c.status != 0) {
    ASSERT_NE(report, std::string::npos);
    ASSERT_GE(report, 2u);
    EXPECT_EQ(shown.result.err.substr(report - 2, 2), " \r");
  }
  EXPECT_EQ(shown.result.out, plain.result.out);
  EXPECT_EQ(shown.fort100, plain.fort100);
  if (c.status == 0) {
    EXPECT_EQ(shown.fort100.size(), std::size_t{kIM} * kJM * 59);
  }
  EXPECT_EQ(shown.result.files, plain.result.files);
}

const ProgressCase kProgressCases[] = {
    {"complete_run", {}, Stream::pipe, 0},
    {"ring_records_on_a_full_device", {{"FOR110", "/dev/full"}}, Stream::pipe, 127},
    {"standard_output_full_at_the_end", {}, Stream::dev_full, 127},
    {"standard_error_closed", {}, Stream::pipe, 0, Stream::closed},
};

INSTANTIATE_TEST_SUITE_P(Table, ProgressShown, ::testing::ValuesIn(kProgressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressFailure, AFailureBeforeTheFirstRecordWritesExactlyThePlainReport) {
  RunOptions o;  // no NAMELIST_CONF
  const RunResult plain = run_tavik(o);
  o.args = {"--progress"};
  const RunResult shown = run_tavik(o);
  EXPECT_EQ(plain.status, 127);
  EXPECT_EQ(shown.status, 127);
  EXPECT_EQ(shown.err, plain.err);
  EXPECT_EQ(shown.files, plain.files);
}

// ---------------------------------------------------------------------------------------
// The help, the manual page and the README say the same things of the table of options.

std::string source_file(const std::string& name) {
  return read_file(std::string(TAVIK_SOURCE_DIR) + "/" + name);
}

// The lines of a manual page section, from ".SH NAME" to the next ".SH".
std::vector<std::string> man_section(const std::string& page, const std::string& name) {
  std::vector<std::string> out;
  std::istringstream in(page);
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind(".SH ", 0) == 0) {
      if (inside) break;
      inside = l == ".SH " + name;
      continue;
    }
    if (inside) out.push_back(l);
  }
  return out;
}

// Roff text as it reads: escaped minus signs taken out, and the arguments of a font request
// joined as they print (with blanks for .B and .I, without for the alternating .BR and .IR).
std::string plain_roff(const std::string& l) {
  std::string text = l;
  std::string separator;
  for (const auto& [request, joint] :
       {std::pair{".BR ", ""}, std::pair{".IR ", ""}, std::pair{".BI ", ""}, std::pair{".IB ", ""},
        std::pair{".RI ", ""}, std::pair{".RB ", ""}, std::pair{".B ", " "},
        std::pair{".I ", " "}}) {
    if (l.rfind(request, 0) == 0) {
      text = l.substr(std::string(request).size());
      separator = joint;
      break;
    }
  }
  std::vector<std::string> args{""};
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') continue;
    if (text.compare(i, 2, "\\f") == 0 && i + 2 < text.size()) {  // a font change: \fB, \fI, \fR
      i += 2;
      continue;
    }
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == ' ' && !quoted && l[0] == '.') {
      if (!args.back().empty()) args.emplace_back();
    } else {
      args.back() += text[i];
    }
  }
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) out += (i > 0 ? separator : "") + args[i];
  return out;
}

// The items of a section: the tag of each .TP and the first line of its text.
std::map<std::string, std::string> man_items(const std::vector<std::string>& section) {
  std::map<std::string, std::string> items;
  for (std::size_t i = 0; i + 2 < section.size(); ++i) {
    if (section[i] == ".TP") items[plain_roff(section[i + 1])] = plain_roff(section[i + 2]);
  }
  return items;
}

// "-n, --namelist=FILE", "--progress", "--crs[=FORM]": an option as the manual page's items and
// the help name it.
std::string tag_of(const tavik::app::Option& o) {
  std::string tag = o.short_name != 0 ? std::string("-") + o.short_name + ", " : "";
  tag += std::string("--") + o.name;
  if (o.argument == tavik::app::Argument::required) tag += std::string("=") + o.value_name;
  if (o.argument == tavik::app::Argument::optional) tag += std::string("[=") + o.value_name + "]";
  return tag;
}

// Text that a regular expression matches literally.
std::string literal(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// The programs whose table of options, help and manual page must agree.
struct ProgramCase {
  const char* name;
  const tavik::app::Program& (*program)();
  const char* page;                          // the manual page, in the source tree
  std::vector<std::string> option_sections;  // the sections whose items are the options
  std::set<std::string> exit_statuses;
  const char* exe;  // the built program; nullptr when it is not built
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
  *os << c.name;
}

const ProgramCase kPrograms[] = {
    {"tavik", tavik::app::tavik_program, "man/tavik.1", {"OPTIONS"}, {"0", "2", "127"}, TAVIK_EXE},
    {"tavik_grid",
     tavik::app::grid_program,
     "man/tavik-grid.1",
     {"PRODUCTS", "OPTIONS"},
     {"0", "1", "2", "127"},
#ifdef TAVIK_GRID_EXE
     TAVIK_GRID_EXE
#else
     nullptr
#endif
    },
};

class Manual : public ::testing::TestWithParam<ProgramCase> {};

INSTANTIATE_TEST_SUITE_P(Programs, Manual, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Manual, ListsEveryOptionOfTheTableWithTheHelpsLineAndNoOther) {
  const ProgramCase& c = GetParam();
  const std::vector<tavik::app::Option> options = tavik::app::all_options(c.program());
  const std::string page = source_file(c.page);
  std::map<std::string, std::string> items;
  for (const std::string& section : c.option_sections) {
    const std::map<std::string, std::string> listed = man_items(man_section(page, section));
    ASSERT_FALSE(listed.empty()) << c.page << " has no items in " << section;
    items.insert(listed.begin(), listed.end());
  }
  std::set<std::string> tags;
  for (const tavik::app::Option& o : options) {
    tags.insert(tag_of(o));
    ASSERT_EQ(items.count(tag_of(o)), 1u) << tag_of(o) << " is not an item of the manual page";
    EXPECT_EQ(items.at(tag_of(o)), std::string(o.help) + ".") << tag_of(o);
  }
  for (const auto& [tag, text] : items) {
    EXPECT_EQ(tags.count(tag), 1u) << "the manual page lists " << tag << ", the table does not";
  }
}

// Every option's help after its tag, wrapped at blanks onto lines indented to where it starts,
// and no line of the help wider than 79 columns (an 80-column terminal, as GNU programs keep).
TEST_P(Manual, HelpPrintsEveryOptionOfTheTableWithin79Columns) {
  const ProgramCase& c = GetParam();
  if (c.exe == nullptr) GTEST_SKIP() << c.name << " is not built";
  RunOptions o;
  o.program = c.exe;
  o.args = {"--help"};
  const RunResult r = run_tavik(o);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out, tavik::app::help_text(c.program()));
  for (const tavik::app::Option& opt : tavik::app::all_options(c.program())) {
    const std::string lead = opt.short_name != 0 ? "" : "    ";
    const std::string help =
        std::regex_replace(literal(opt.help), std::regex(" "), std::string("(?: |\n +)"));
    const std::regex row("(^|\n)  " + lead + literal(tag_of(opt)) + " +" + help + "\n");
    EXPECT_TRUE(std::regex_search(r.out, row)) << opt.name << " in\n" << r.out;
  }
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
  }
}

// The names of the indented lines after a heading of the help ("Environment:"), up to the
// next empty line (a line indented further goes on with the one before); none when the help
// has no such heading.
std::set<std::string> help_list(const std::string& help, const std::string& heading) {
  std::set<std::string> names;
  const std::size_t at = help.find("\n" + heading + "\n");
  if (at == std::string::npos) return names;
  std::istringstream in(help.substr(at + heading.size() + 2));
  for (std::string l; std::getline(in, l) && !l.empty();) {
    if (l.rfind("   ", 0) == 0) continue;  // the rest of the line before
    std::istringstream words(l);
    std::string first;
    words >> first;
    names.insert(first);
  }
  return names;
}

std::set<std::string> man_tags(const std::string& page, const std::string& section) {
  std::set<std::string> tags;
  for (const auto& [tag, text] : man_items(man_section(page, section))) tags.insert(tag);
  return tags;
}

TEST_P(Manual, HelpAndManualNameTheSameEnvironmentAndExitStatuses) {
  const ProgramCase& c = GetParam();
  const std::string help = tavik::app::help_text(c.program());
  const std::string page = source_file(c.page);
  EXPECT_EQ(help_list(help, "Environment:"), man_tags(page, "ENVIRONMENT"));
  EXPECT_EQ(help_list(help, "Exit status:"), man_tags(page, "EXIT STATUS"));
  EXPECT_EQ(help_list(help, "Exit status:"), c.exit_statuses);
}

TEST_P(Manual, HeaderNamesTheProgramAndTheVersionOfTheBuild) {
  const ProgramCase& c = GetParam();
  const std::string page = source_file(c.page);
  std::string title = c.program().name;
  for (char& ch : title) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::string header = page.substr(0, page.find('\n'));
  EXPECT_EQ(header.rfind(".TH " + title + " 1 ", 0), 0u) << header;
  EXPECT_NE(header.find(std::string("\"tavik ") + TAVIK_PROJECT_VERSION + "\""), std::string::npos)
      << header;
}

TEST(ManualOfTavik, ManualAndReadmeNameTheVersionOfTheBuild) {
  const std::string page = source_file("man/tavik.1");
  const std::string version = std::string("tavik ") + TAVIK_PROJECT_VERSION;
  EXPECT_NE(page.find(".TH TAVIK 1 "), std::string::npos);
  EXPECT_NE(page.substr(0, page.find('\n')).find("\"" + version + "\""), std::string::npos)
      << "the manual page's header names another version than " << version;
  EXPECT_NE(page.find(".BR \"" + version + "\""), std::string::npos);
  EXPECT_NE(source_file("README.md").find("`" + version + "`"), std::string::npos);
}

TEST(Readme, ListsEveryOptionOfTheTable) {
  const std::string readme = source_file("README.md");
  for (const tavik::app::Option& o : tavik::app::all_options(tavik::app::tavik_program())) {
    const std::string row = o.short_name != 0
                                ? std::string("| `-") + o.short_name + "`, `--" + o.name + "` |"
                                : std::string("| `--") + o.name + "` |";
    EXPECT_NE(readme.find(row), std::string::npos) << row;
  }
}

}  // namespace
