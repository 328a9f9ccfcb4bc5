// The command-line parser both programs share: the table of options into getopt_long, the
// help text, --help and --version, usage errors in the GNU form, and the rule for counts.
#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavik::app {
namespace {

// "  -h, --help" or "      --progress", with "=VALUE" when the option takes one.
std::string option_label(const Option& o) {
  std::string label = o.short_name != 0 ? std::string("  -") + o.short_name + ", " : "      ";
  label += "--";
  label += o.name;
  const std::string value = o.value_name != nullptr ? o.value_name : "VALUE";
  if (o.argument == Argument::required) label += "=" + value;
  if (o.argument == Argument::optional) label += "[=" + value + "]";
  return label;
}

[[noreturn]] void print_and_exit(const Program& program, const std::string& text) {
  std::fputs(text.c_str(), stdout);
  // A help that cannot be written is a failure like any other write, and says so.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: write error: %s\n", program.name, std::strerror(errno));
    std::exit(2);
  }
  std::exit(0);
}

}  // namespace

std::vector<Option> all_options(const Program& program) {
  std::vector<Option> all = program.options;
  all.push_back({"help", 'h', Argument::none, nullptr, "print a short help and exit", help_id});
  all.push_back(
      {"version", 'V', Argument::none, nullptr, "print the version and exit", version_id});
  return all;
}

const char* version() {
  return TAVIK_VERSION;
}

std::string help_text(const Program& program) {
  std::string text = std::string("Usage: ") + program.name + " " + program.synopsis + "\n";
  text += program.description;
  text += "\nOptions:\n";
  const std::vector<Option> all = all_options(program);
  std::size_t width = 0;
  for (const Option& o : all) width = std::max(width, option_label(o).size());
  // Each option's help after its label, wrapped at word boundaries within kHelpColumns, the
  // lines after the first indented to where it starts, as GNU programs print them.
  const std::size_t indent = width + 2;
  for (const Option& o : all) {
    const std::string label = option_label(o);
    std::string line = label + std::string(indent - label.size(), ' ');
    std::size_t words_on_line = 0;
    const std::string help = o.help;
    for (std::size_t at = 0; at < help.size();) {
      const std::size_t end = std::min(help.find(' ', at), help.size());
      const std::string word = help.substr(at, end - at);
      if (words_on_line > 0 && line.size() + 1 + word.size() > kHelpColumns) {
        text += line + "\n";
        line = std::string(indent, ' ');
        words_on_line = 0;
      }
      line += (words_on_line > 0 ? " " : "") + word;
      ++words_on_line;
      at = end + 1;
    }
    text += line + "\n";
  }
  text += "\n";
  text += program.epilogue;
  return text;
}

void usage_error(const Program& program, const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program.name, message.c_str());
  std::fprintf(stderr, "Try '%s --help' for more information.\n", program.name);
  std::exit(2);
}

void invalid_argument(const Program& program, const std::string& option, const std::string& value) {
  usage_error(program, "invalid argument '" + value + "' for '--" + option + "'");
}

int count_of(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  long long n = 0;
  for (const char c : text) {
    n = n * 10 + (c - '0');
    if (n > INT_MAX) return 0;
  }
  return static_cast<int>(n);
}

int parse_count(const Program& program, const char* option, const std::string& value) {
  const int n = count_of(value);
  if (n == 0) invalid_argument(program, option, value);
  return n;
}

std::vector<Given> parse_command_line(const Program& program, int argc, char** argv) {
  const std::vector<Option> all = all_options(program);
  std::vector<struct option> longs;
  std::string shorts;
  for (const Option& o : all) {
    const int has_arg = o.argument == Argument::required   ? required_argument
                        : o.argument == Argument::optional ? optional_argument
                                                           : no_argument;
    longs.push_back({o.name, has_arg, nullptr, 0});
    if (o.short_name != 0) {
      shorts += o.short_name;
      if (has_arg != no_argument) shorts += has_arg == required_argument ? ":" : "::";
    }
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  // getopt_long names the program by argv[0]; its messages name this program whatever path
  // started it. "+" stops at the first operand, which is then an error of its own.
  std::vector<char*> args(argv, argv + argc);
  std::string name = program.name;
  if (args.empty()) args.push_back(nullptr);
  args[0] = name.data();
  args.push_back(nullptr);
  const std::string optstring = "+" + shorts;
  opterr = 1;
  optind = 1;

  std::vector<Given> given;
  for (;;) {
    int index = -1;
    const int c = getopt_long(static_cast<int>(args.size() - 1), args.data(), optstring.c_str(),
                              longs.data(), &index);
    if (c == -1) break;
    if (c == '?' || c == ':') usage_error(program, "");  // getopt_long has written the reason
    const Option* o = nullptr;
    if (c == 0 && index >= 0) {
      o = &all[static_cast<std::size_t>(index)];
    } else {
      for (const Option& candidate : all) {
        if (candidate.short_name == c) o = &candidate;
      }
    }
    if (o == nullptr) usage_error(program, "");
    if (o->id == help_id) print_and_exit(program, help_text(program));
    if (o->id == version_id)
      print_and_exit(program, std::string(program.name) + " " + version() + "\n");
    const bool valued = o->argument != Argument::none && optarg != nullptr;
    given.push_back({o->id, valued ? optarg : "", valued});
  }
  if (optind < static_cast<int>(args.size() - 1)) {
    usage_error(program,
                std::string("extra operand '") + args[static_cast<std::size_t>(optind)] + "'");
  }
  return given;
}

}  // namespace tavik::app
