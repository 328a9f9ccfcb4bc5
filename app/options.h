// The command line of both programs: one table of options per program, parsed with the C
// library's getopt_long before anything else runs. --help and --version are answered here;
// a usage error is reported in the GNU form and ends the process with status 2. Neither ever
// reads, creates or cuts a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavik::app {

// none: --name; required: --name=VALUE or --name VALUE; optional: --name or --name=VALUE.
enum class Argument { none, required, optional };

// One row of a program's table. Adding an option is adding a row (and handling its id).
struct Option {
  const char* name;        // long name, without "--"
  char short_name;         // single-letter form, or 0
  Argument argument;       // whether it takes a value
  const char* value_name;  // the value's name in the help ("N", "FILE"), or nullptr
  const char* help;        // one line of the help
  int id;                  // what the parse reports for it; help_id and version_id are taken
};

inline constexpr int help_id = -1;
inline constexpr int version_id = -2;

struct Program {
  const char* name;             // "tavik": the name in messages, whatever argv[0] says
  const char* synopsis;         // after "Usage: NAME ", e.g. "[OPTION]..."
  const char* description;      // the paragraphs between the usage line and the options
  std::vector<Option> options;  // --help and --version are added by the parser
  const char* epilogue;         // the paragraphs after the options: environment, exit statuses,
                                // where the manual page is
};

// One option as given, in command-line order.
struct Given {
  int id;
  std::string value;       // empty when the option takes none
  bool has_value = false;  // whether a value was given (an optional one may be left out)
};

// Parses the options of argv. --help prints the help on standard output and exits 0;
// --version prints "NAME X.Y.Z" and exits 0; an unknown option, a missing or unexpected value
// or an operand ends with usage_error. The rows of the program come back in order.
std::vector<Given> parse_command_line(const Program& program, int argc, char** argv);

// The GNU form of a usage error: "NAME: message", then "Try 'NAME --help' for more
// information.", on standard error; exit status 2. An empty message writes only the second
// line (getopt_long has already said what was wrong).
[[noreturn]] void usage_error(const Program& program, const std::string& message);

// The program's rows and the standard ones (--help, --version), in the order of the help.
std::vector<Option> all_options(const Program& program);

// The widest line of the help, as GNU programs keep it for an 80-column terminal.
inline constexpr std::size_t kHelpColumns = 79;

// The help text, as --help prints it (also for the manual-page check of the tests): the
// options' lines wrapped within kHelpColumns; the description and epilogue as they stand,
// written within it.
std::string help_text(const Program& program);

// The usage error of an option's value: "invalid argument 'VALUE' for '--OPTION'".
[[noreturn]] void invalid_argument(const Program& program, const std::string& option,
                                   const std::string& value);

// The value of a decimal count, digits only, 1 to 2147483647 (leading zeros allowed); 0 for
// any other text. The one rule for every count of both programs, from an option or the
// environment.
int count_of(const std::string& text);

// A count for an option such as --threads=N (count_of); anything else is invalid_argument.
int parse_count(const Program& program, const char* option, const std::string& value);

// The version of both programs, from the project's CMake version.
const char* version();

}  // namespace tavik::app
