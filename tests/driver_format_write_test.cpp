// The format-directed write statement on unit 6, seen from outside: a driver program issues
// the statements chosen by its arguments; standard output, standard error and the exit status
// are checked.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "support/echo_statements.h"
#include "support/legacy_texts.h"
#include "support/run_check.h"

namespace {

using tavik_test::EchoCase;
using tavik_test::kWorkedExample;
using tavik_test::RunResult;
using tavik_test::Scenario;
using tavik_test::stdout_line;
using tavik_test::Stream;
using tavik_test::table_report;

std::vector<std::string> echo_steps(const EchoCase& c) {
  std::string value;
  if (c.value.kind == 'i') value = "int:" + std::to_string(c.value.i);
  if (c.value.kind == 'r') {
    char text[64];
    std::snprintf(text, sizeof text, "real:%a", static_cast<double>(c.value.x));
    value = text;
  }
  return {"at:" + std::to_string(c.line),
          std::string("format:") + c.format,
          "begin:6",
          std::string("chars:") + c.label,
          value,
          "end"};
}

std::vector<std::string> steps(const std::vector<std::vector<std::string>>& statements) {
  std::vector<std::string> out;
  for (const auto& s : statements) out.insert(out.end(), s.begin(), s.end());
  return out;
}

std::vector<Scenario> scenarios() {
  std::vector<std::vector<std::string>> example;
  std::string example_out;
  for (const EchoCase& c : kWorkedExample) {
    example.push_back(echo_steps(c));
    example_out += c.expected + "\n";
  }
  std::vector<Scenario> cases = {
      {.name = "worked_example_on_standard_output",
       .program = FORMAT_WRITE_DRIVER,
       .args = steps(example),
       .err = "",
       .status = 0,
       .out = example_out,
       .also =
           [](const RunResult& r) { EXPECT_EQ(r.out.size(), 13u + 13 + 28 + 28 + 15 + 15 + 6); }},
      {.name = "compile_error_writes_nothing_of_its_statement",
       .program = FORMAT_WRITE_DRIVER,
       .args = steps({{"unbuffered"},
                      echo_steps(kWorkedExample[0]),
                      {"at:198", "format:a8,i5)", "begin:6", "chars:JM    = ", "int:181", "end"}}),
       .err = table_report(240, "formatted write", 6,
                           "no initial left parenthesis in format string", stdout_line(2), 198),
       .status = 127,
       .out = "IM    =    91\n"},
      {.name = "record_buffer_that_cannot_grow_is_210",
       .program = FORMAT_WRITE_DRIVER,
       .args = {"at:197", "format:(a2000000000)", "begin:6", "chars:x", "end"},
       .address_space_limit = 256ull << 20,
       .err = table_report(210, "formatted write", 6, "dynamic memory allocation failed",
                           stdout_line(1), 197),
       .status = 127,
       .out = ""},
  };
  // A full device: the record itself (unbuffered, or longer than the stream's buffer) or, for
  // an empty record, the newline is refused.
  struct Refused {
    const char* name;
    std::vector<std::string> args;
  };
  const Refused refused[] = {
      {"refused_unbuffered_record_is_a_host_error",
       {"unbuffered", "at:197", "format:(a8,i5)", "begin:6", "chars:IM    = ", "int:91", "end"}},
      {"refused_newline_of_an_empty_record_is_a_host_error",
       {"unbuffered", "at:197", "format:()", "begin:6", "end"}},
      {"refused_record_longer_than_the_buffer_is_a_host_error",
       {"at:197", "format:(a10000)", "begin:6", "chars:x", "end"}},
  };
  for (const Refused& c : refused) {
    cases.push_back(
        {.name = c.name,
         .program = FORMAT_WRITE_DRIVER,
         .args = c.args,
         .stdout_mode = Stream::dev_full,
         .err = tavik_test::host_report(ENOSPC, "formatted write", 6, stdout_line(1), 197),
         .status = 127});
  }
  // Found by the format_compile fuzzer: F with more fraction digits than its width generated
  // all of them (two thousand million for F5.2147483647) before finding that the field is
  // asterisks, and failed with 210 where memory is short. Descriptor operands beyond the width
  // need no memory: under a small address-space limit the fields are asterisks.
  struct Beyond {
    const char* name;
    const char* format;
    const char* item;
    std::size_t width;
  };
  const Beyond beyond[] = {
      {"f5_2147483647_of_1_5", "format:(f5.2147483647)", "real:1.5", 5},
      {"f5_2147483647_of_0", "format:(f5.2147483647)", "real:0", 5},
      {"f1_2000000000_of_m3e38", "format:(f1.2000000000)", "real:-3e38", 1},
      {"i5_2147483647_of_7", "format:(i5.2147483647)", "int:7", 5},
  };
  for (const Beyond& b : beyond) {
    cases.push_back(
        {.name = std::string("field_operands_beyond_the_width_need_no_memory_") + b.name,
         .program = FORMAT_WRITE_DRIVER,
         .args = {"at:197", b.format, "begin:6", b.item, "end"},
         .address_space_limit = 256ull << 20,
         .err = "",
         .status = 0,
         .out = std::string(b.width, '*') + "\n"});
  }
  return cases;
}

class FormatWriteUnit6 : public ::testing::TestWithParam<Scenario> {};

TEST_P(FormatWriteUnit6, Run) {
  tavik_test::check_run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Driver, FormatWriteUnit6, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return info.param.name;
                         });

}  // namespace
