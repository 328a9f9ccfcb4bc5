// The table of namelist input cases (tests/data/namelist_cases.txt): an input file and what
// reading the group parmconf from it must give, either the six stored values or a failure
// code with the record number its report names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavik_test {

struct NamelistCase {
  std::string name;
  int line = 0;       // line of the table
  std::string input;  // NAMELIST_CONF as escaped in the table; decode_input gives its bytes
  bool accepted = false;
  int32_t code = 0;           // failure code when not accepted
  int64_t record = 0;         // record number of the failure report
  bool values_given = false;  // always for an accepted case; optional after a failure
  int32_t im = 0, jm = 0;
  uint32_t real_bits[4] = {0, 0, 0, 0};  // dlmd, dphd, tlm0d, tph0d as IEEE single bits
};

// Reads the table; a malformed line throws std::runtime_error naming its line.
std::vector<NamelistCase> load_namelist_cases(const std::string& path);

// The bytes an escaped input field stands for (\n \r \t \0 \\ \xHH and \{N:text} for text
// repeated N times). Throws std::invalid_argument on a malformed escape.
std::string decode_input(const std::string& field);

// The text of a failure code the reader raises, or nullptr for another code.
const char* namelist_message(int32_t code);

// The whole report of a failing read of NAMELIST_CONF by the run sequence (line 104).
std::string namelist_report(int32_t code, int64_t record);

}  // namespace tavik_test
