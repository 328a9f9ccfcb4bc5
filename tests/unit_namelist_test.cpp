// The namelist reader against the table of input cases (tests/data/namelist_cases.txt): each
// input is read through the library as the run sequence reads it (connect, rewind, read),
// the stored values are compared by their bits and a failure by its whole report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "run/read_parameters.h"
#include "support/legacy_texts.h"
#include "support/namelist_cases.h"
#include "support/run_tavik.h"
#include "support/text_layer_fixture.h"
#include "textio/report.h"
#include "textio/testing.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace {

using tavik_test::NamelistCase;

uint32_t bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

std::string hex(uint32_t b) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08X", b);
  return s;
}

struct Outcome {
  bool failed = false;
  std::string report;
  int32_t im = 0, jm = 0;
  float reals[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Each read runs with a fresh unit table, so a failure comes back here with its report.
class NamelistRead : public tavik_test::TextLayerTest {
 protected:
  // Connects unit 1 to NAMELIST_CONF, rewinds it and reads the group.
  static Outcome read_group() {
    tavik::textio::reset_layer();
    Outcome o;
    tavik::geometry::GridParameters p;
    const tavik_test::Captured r =
        tavik_test::capture_failure([&p] { tavik::run::read_parameters(p); });
    o.failed = r.ended();
    o.im = p.IM;
    o.jm = p.JM;
    o.reals[0] = p.DLMD;
    o.reals[1] = p.DPHD;
    o.reals[2] = p.TLM0D;
    o.reals[3] = p.TPH0D;
    o.report = r.err;
    return o;
  }

  Outcome read_group(const std::string& input) {
    tavik_test::write_file(path("NAMELIST_CONF"), input);
    return read_group();
  }
};

// ---- The table ------------------------------------------------------------------------------

std::string load_error;

std::vector<NamelistCase> table() {
  try {
    return tavik_test::load_namelist_cases(TAVIK_TEST_DATA "/namelist_cases.txt");
  } catch (const std::exception& e) {
    load_error = e.what();
    return {};
  }
}

TEST(NamelistTable, Loads) {
  const auto cases = table();
  EXPECT_EQ(load_error, "");
  EXPECT_FALSE(cases.empty());
  for (const auto& c : cases) {
    EXPECT_NO_THROW(tavik_test::decode_input(c.input)) << "line " << c.line;
  }
}

}  // namespace

namespace tavik_test {
// Cases are named by their line of the table in test output.
void PrintTo(const NamelistCase& c, std::ostream* os) {
  *os << "line " << c.line << " " << c.name;
}
}  // namespace tavik_test

namespace {

class NamelistCases : public NamelistRead, public ::testing::WithParamInterface<NamelistCase> {};

void expect_values(const NamelistCase& c, const Outcome& o) {
  EXPECT_EQ(o.im, c.im) << "IM";
  EXPECT_EQ(o.jm, c.jm) << "JM";
  const char* names[] = {"DLMD", "DPHD", "TLM0D", "TPH0D"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(hex(bits(o.reals[k])), hex(c.real_bits[k])) << names[k];
  }
}

TEST_P(NamelistCases, ReadsAsTheTableSays) {
  const NamelistCase& c = GetParam();
  SCOPED_TRACE("namelist_cases.txt line " + std::to_string(c.line) + ": " + c.name);
  const Outcome o = read_group(tavik_test::decode_input(c.input));
  if (c.accepted) {
    EXPECT_FALSE(o.failed);
    EXPECT_EQ(o.report, "");
  } else {
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.report, tavik_test::namelist_report(c.code, c.record));
  }
  if (c.values_given) expect_values(c, o);
}

std::string case_name(const ::testing::TestParamInfo<NamelistCase>& info) {
  std::string name = "line" + std::to_string(info.param.line) + "_";
  for (char ch : info.param.name) {
    name +=
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ? ch : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, NamelistCases, ::testing::ValuesIn(table()), case_name);

// ---- Beyond the table -----------------------------------------------------------------------

// A read the host refuses (the configuration is a directory) is reported with the host's
// error number, on the record being read.
TEST_F(NamelistRead, ReadFailureReportsHostError) {
  ASSERT_EQ(::mkdir(path("NAMELIST_CONF").c_str(), 0755), 0);
  const Outcome o = read_group();
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.report, tavik_test::conf_report_host(EISDIR, "namelist read", 1, 104));
}

// The reader stops at the end sign: what follows stays unread in the stream.
TEST_F(NamelistRead, NothingIsReadAfterTheEndSign) {
  tavik_test::write_file(path("NAMELIST_CONF"), "&parmconf im = 1 /rest\nnext\n");
  const Outcome o = read_group();
  ASSERT_FALSE(o.failed);
  tavik::textio::Connection* unit = tavik::textio::find_unit(1);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->record_number, 1);
  char rest[16] = {};
  ASSERT_NE(std::fgets(rest, sizeof rest, unit->stream), nullptr);
  EXPECT_STREQ(rest, "next\n");
}

// The input buffer keeps its grown capacity: a short record after a long one in a later
// statement is read whole, nothing of the long one left in it.
TEST_F(NamelistRead, LaterReadAfterLongRecord) {
  Outcome o = read_group("&parmconf jm = 2 dlmd = " + std::string(5000, '1') + "\n/\n");
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.report, tavik_test::namelist_report(231, 1));
  o = read_group("&parmconf im = 9 /");
  EXPECT_FALSE(o.failed);
  EXPECT_EQ(o.im, 9);
  EXPECT_EQ(o.jm, 0);
}

}  // namespace
