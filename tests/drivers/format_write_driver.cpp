// Issues format-directed write statements chosen on the command line, as the run sequence
// issues the echo lines, then ends the run; its standard output, standard error and status
// are checked from outside.
//
// Each argument is one step; everything after the first ':' is the operand:
//   unbuffered     make standard output unbuffered (before any output)
//   at:LINE        set the statement location TAVIK, LINE
//   format:TEXT    format_compile(TEXT)
//   begin:UNIT     format_write_begin(UNIT)
//   chars:TEXT     format_write_chars(TEXT)
//   int:N          format_write_int(N)
//   real:X         format_write_real(strtof(X))
//   end            format_write_end()
// After the last step: end_run(0).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/textio.h"

int main(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    const std::size_t colon = arg.find(':');
    const std::string step = arg.substr(0, colon);
    const std::string operand = colon == std::string::npos ? "" : arg.substr(colon + 1);
    if (step == "unbuffered") {
      std::setvbuf(stdout, nullptr, _IONBF, 0);
    } else if (step == "at") {
      tavik::textio::set_statement_location(std::atoi(operand.c_str()), "TAVIK", 5);
    } else if (step == "format") {
      tavik::textio::format_compile(operand.data(), operand.size());
    } else if (step == "begin") {
      tavik::textio::format_write_begin(std::atoi(operand.c_str()));
    } else if (step == "chars") {
      tavik::textio::format_write_chars(operand.data(), operand.size());
    } else if (step == "int") {
      tavik::textio::format_write_int(static_cast<int32_t>(std::atol(operand.c_str())));
    } else if (step == "real") {
      tavik::textio::format_write_real(std::strtof(operand.c_str(), nullptr));
    } else if (step == "end") {
      tavik::textio::format_write_end();
    } else {
      std::fprintf(stderr, "format_write_driver: unknown step %s\n", arg.c_str());
      return 2;
    }
  }
  tavik::textio::end_run(0);
}
