// Texts of the legacy run that several tests expect: the echo of the shipped example and the
// failure reports, built from their parts (headline, unit line, location).
#pragma once

#include <cstring>
#include <string>

#include "run/source.h"

namespace tavik_test {

// The echo of examples/NAMELIST_CONF on standard output.
inline constexpr const char* kExampleEcho =
    "IM    =    91\n"
    "JM    =   181\n"
    "DLMD  = 0.083333298563957214\n"
    "DPHD  = 0.076923102140426636\n"
    "TLM0D =  -97.00\n"
    "TPH0D =   40.00\n";

// The unit line of a report: " File name = NAME    formatted, sequential access   record = R".
inline std::string unit_line(const std::string& name, long record) {
  return " File name = " + name +
         "    formatted, sequential access   record = " + std::to_string(record) + "\n";
}

inline std::string stdout_line(long record) {
  return unit_line("stdout ", record);
}

// The report of a host error: the perror line, the headline, the unit line (none: ""), the
// location.
inline std::string host_report(int error, const std::string& kind, int unit,
                               const std::string& unit_line, int line) {
  return std::string("PGFIO/stdio: ") + std::strerror(error) + "\nPGFIO-F-/" + kind +
         "/unit=" + std::to_string(unit) + "/error code returned by host stdio - " +
         std::to_string(error) + ".\n" + unit_line + " In source file TAVIK, at line number " +
         std::to_string(line) + "\n";
}

inline std::string conf_report_host(int error, const std::string& kind, long record, int line) {
  return host_report(error, kind, 1, unit_line("NAMELIST_CONF", record), line);
}

// The report of a configuration file that does not exist.
inline const std::string kMissingConfReport =
    "PGFIO-F-209/OPEN/unit=1/'OLD' specified for file which does not exist.\n"
    " File name = NAMELIST_CONF\n"
    " In source file TAVIK, at line number " +
    std::to_string(tavik::run::line::connect_configuration) + "\n";

// The report of the grid guard: a grid outside the fields ends the run before anything is
// written.
inline std::string grid_guard_report(int IM, int JM) {
  return "0: GRID: IM = " + std::to_string(IM) + " and JM = " + std::to_string(JM) +
         " not supported; IM and JM must be at least 1 and IM x JM at most 2147483647\n";
}

// The report of an error of the message table: the headline "PGFIO-F-CODE/STATEMENT/unit=U/
// TEXT.", the unit line (none: ""), the location.
inline std::string table_report(int code, const std::string& statement, int unit,
                                const std::string& text, const std::string& unit_line, int line) {
  return "PGFIO-F-" + std::to_string(code) + "/" + statement + "/unit=" + std::to_string(unit) +
         "/" + text + ".\n" + unit_line + " In source file TAVIK, at line number " +
         std::to_string(line) + "\n";
}

// The report of a namelist read of the configuration file that failed with error `code`
// ("239", "entity name is not member of group") at `record`.
inline std::string namelist_report(int code, const std::string& text, long record) {
  return table_report(code, "namelist read", 1, text, unit_line("NAMELIST_CONF", record),
                      tavik::run::line::read_parmconf);
}

}  // namespace tavik_test
