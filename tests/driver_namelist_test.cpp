// The statements that read the configuration, seen from outside: a driver program connects
// unit 1 to NAMELIST_CONF, rewinds it and reads the group parmconf, then prints the six values
// (IM and JM in decimal, the reals as their IEEE single bits) and ends the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/namelist_cases.h"
#include "support/run_check.h"

namespace {

using tavik_test::Scenario;

// An endless record (the configuration is the zero device) exhausts memory while the input
// buffer grows: the failure is reported as a failed memory request of the read statement.
TEST(NamelistProgram, EndlessRecordExhaustsMemory) {
  tavik_test::check_run({
      .name = "endless_record_exhausts_memory",
      .program = NAMELIST_DRIVER,
      .prepare =
          [](const std::string& dir) {
            ASSERT_EQ(::symlink("/dev/zero", (dir + "/NAMELIST_CONF").c_str()), 0);
          },
      .address_space_limit = 256ull << 20,
      .err = tavik_test::namelist_report(210, 1),
      .status = 127,
      .out = "",
  });
}

// The whole table once more, end to end: status 0 and the six values on standard output, or
// status 127 with the report alone.
TEST(NamelistProgram, TableEndToEnd) {
  const auto cases = tavik_test::load_namelist_cases(TAVIK_TEST_DATA "/namelist_cases.txt");
  ASSERT_FALSE(cases.empty());
  for (const tavik_test::NamelistCase& c : cases) {
    SCOPED_TRACE("namelist_cases.txt line " + std::to_string(c.line) + ": " + c.name);
    Scenario s{.name = "namelist_case_line_" + std::to_string(c.line),
               .program = NAMELIST_DRIVER,
               .files_before = {tavik_test::conf(tavik_test::decode_input(c.input))}};
    if (c.accepted) {
      char values[96];
      std::snprintf(values, sizeof values, "%d %d 0x%08X 0x%08X 0x%08X 0x%08X\n", c.im, c.jm,
                    c.real_bits[0], c.real_bits[1], c.real_bits[2], c.real_bits[3]);
      s.status = 0;
      s.out = values;
    } else {
      s.status = 127;
      s.err = tavik_test::namelist_report(c.code, c.record);
    }
    tavik_test::check_run(s);
  }
}

}  // namespace
