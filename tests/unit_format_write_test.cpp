// The format-directed write statement: the echo lines of the worked example byte for byte, the
// field edge cases, the layout of fields in the record, reversion, the record buffer across
// statements, and every failure with its report. In-process statements write to unit 100,
// connected by default to a file of a temporary directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/echo_statements.h"
#include "support/run_tavik.h"
#include "support/text_layer_fixture.h"
#include "textio/report.h"
#include "textio/testing.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace {

using tavik_test::C;
using tavik_test::EchoCase;
using tavik_test::I;
using tavik_test::Item;
using tavik_test::kWorkedExample;
using tavik_test::R;

const float kNaN = std::nanf("");

const EchoCase kEdgeCases[] = {
    {197, "(a8,i5)", "IM    = ", I(123456), "IM    = *****"},
    {197, "(a8,i5)", "IM    = ", I(-1234), "IM    = -1234"},
    {197, "(a8,i5)", "IM    = ", I(0), "IM    =     0"},
    {199, "(a8,f20.18)", "DLMD  = ", R(-0.08f), "DLMD  = -.079999998211860657"},
    {199, "(a8,f20.18)", "DLMD  = ", R(-1.5f), "DLMD  = " + std::string(20, '*')},
    {199, "(a8,f20.18)", "DLMD  = ", R(10.0f), "DLMD  = " + std::string(20, '*')},
    {199, "(a8,f20.18)", "DLMD  = ", R(kNaN), "DLMD  = " + std::string(17, ' ') + "NaN"},
    {201, "(a8,f7.2)", "TLM0D = ", R(-1000.0f), "TLM0D = *******"},
    {201, "(a8,f7.2)", "TLM0D = ", R(-0.0f), "TLM0D =    0.00"},
    {197, "(a8,i5)x", "IM    = ", I(91), "IM    =    91"},
};

void put(const Item& item) {
  switch (item.kind) {
    case 'c':
      tavik::textio::format_write_chars(item.chars.data(), item.chars.size());
      break;
    case 'i':
      tavik::textio::format_write_int(item.i);
      break;
    default:
      tavik::textio::format_write_real(item.x);
      break;
  }
}

void statement(const std::string& format, const std::vector<Item>& items) {
  tavik::textio::format_compile(format.data(), format.size());
  tavik::textio::format_write_begin(100);
  for (const Item& item : items) put(item);
  tavik::textio::format_write_end();
}

// Unit 100 is connected by default to the file "out" of the test's directory; statements are
// located at line 197 unless a test says otherwise.
class FormatWrite : public tavik_test::TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    setenv("FOR100", path_.c_str(), 1);
    at(197);
  }
  // Everything unit 100 received so far, its stream's buffer included.
  std::string written() {
    tavik::textio::Connection* c = tavik::textio::find_unit(100);
    if (c == nullptr) return "";
    std::fflush(c->stream);
    return tavik_test::read_file(path_);
  }

  std::string path_ = path("out");
};

TEST_F(FormatWrite, WorkedExampleByteForByte) {
  std::string expected;
  for (const EchoCase& c : kWorkedExample) {
    tavik::textio::set_statement_location(c.line, "TAVIK", 5);
    statement(c.format, {C(c.label), c.value});
    expected += c.expected + "\n";
  }
  EXPECT_EQ(written(), expected);
  EXPECT_EQ(tavik::textio::find_unit(100)->record_number, 6);
}

TEST_F(FormatWrite, FieldEdgeCases) {
  std::string expected;
  for (const EchoCase& c : kEdgeCases) {
    statement(c.format, {C(c.label), c.value});
    expected += c.expected + "\n";
  }
  EXPECT_EQ(written(), expected);
}

// Placement of fields, the end of the format, reversion and the records a statement ends.
struct LayoutCase {
  const char* format;
  std::vector<Item> items;
  std::string output;
};

const LayoutCase kLayoutCases[] = {
    {"(a10)", {C("abc")}, "       abc\n"},
    {"(a2)", {C("abc")}, "ab\n"},
    {"(a)", {C("abc")}, "abc\n"},
    {"(a5)", {C("")}, "     \n"},
    {"(a,a)", {C("ab"), C("cd")}, "abcd\n"},
    {"(a8i5)", {C("IM    = "), I(7)}, "IM    =     7\n"},
    {"(i5.3,i2.0,i2.0)", {I(7), I(0), I(-1)}, "  007  -1\n"},
    {"(a)", {C("x"), C("y")}, "x\ny\n"},
    {"(a,(i3))", {C("n"), I(1), I(2), I(3)}, "n  1\n  2\n  3\n"},
    {"(f7.2,(a,i3))", {R(1.5f), C("x"), I(1), C("y"), I(2)}, "   1.50x  1\ny  2\n"},
    {"(a8,i5)", {C("IM    = ")}, "IM    = \n"},
    {"(a8,i5)", {}, "\n"},
    {"()", {}, "\n"},
    {"(a,a,a,a,a,a,a,a,a,a,a,a)",
     {C("a"), C("b"), C("c"), C("d"), C("e"), C("f"), C("g"), C("h"), C("i"), C("j")},
     "abcdefghij\n"},
    {"(a150,a150)",
     {C(std::string(150, 'p')), C(std::string(150, 'q'))},
     std::string(150, 'p') + std::string(150, 'q') + "\n"},
};

TEST_F(FormatWrite, LayoutOfRecords) {
  for (const LayoutCase& c : kLayoutCases) {
    const std::string before = written();
    statement(c.format, c.items);
    EXPECT_EQ(written().substr(before.size()), c.output) << "format " << c.format;
  }
}

// The record buffer grows with blanks and every statement leaves it blank: a field skipped
// over by A shows blanks, never the text of an earlier record or of a failed statement.
TEST_F(FormatWrite, RecordBufferStaysBlankAcrossStatements) {
  statement("(a500)", {C("z")});  // beyond the first 200 positions
  statement("(a300)", {C(std::string(300, 'x'))});
  statement("(a250)", {C("y")});
  EXPECT_EQ(headline([] {
              statement("(a400,i5)", {C(std::string(400, 'w')), R(1.0f)});
            }),
            "PGFIO-F-235/formatted write/unit=100/edit descriptor does not match item type.");
  statement("(a450)", {C("v")});
  statement("(a8,i5)", {C("IM    = "), I(91)});
  EXPECT_EQ(written(), std::string(499, ' ') + "z\n" + std::string(300, 'x') + "\n" +
                           std::string(249, ' ') + "y\n" + std::string(449, ' ') + "v\n" +
                           "IM    =    91\n");
}

// Failures: the format text, the items, the headline of the report and what reached the
// stream. A compile error, reported by format_write_begin, leaves the stream untouched.
struct FailureCase {
  const char* format;
  std::vector<Item> items;
  int code;
  const char* message;
  std::string output;
};

const FailureCase kFailureCases[] = {
    {"a8,i5)", {C("IM    = "), I(91)}, 240, "no initial left parenthesis in format string", ""},
    {"", {}, 240, "no initial left parenthesis in format string", ""},
    {"(a8,(5))", {C("IM    = ")}, 221, "syntax error in format string", ""},
    {"(a8,(i5", {C("IM    = ")}, 222, "unbalanced parentheses in format string", ""},
    {"(a8,k5)", {C("IM    = ")}, 226, "unrecognized edit descriptor letter in format", ""},
    {"(a8,", {C("IM    = ")}, 241, "unexpected end of format string", ""},
    {"(a8,f20)", {C("DLMD  = ")}, 249, "error in format - illegal E, F, G or D descriptor", ""},
    {"(a8,f20.)",
     {C("DLMD  = ")},
     250,
     "error in format - number missing after '.', '-', or '+'",
     ""},
    {"(a8;i5)", {C("IM    = ")}, 251, "illegal character in format string", ""},
    {"(a8,1x,i5)", {C("IM    = ")}, 234, "invalid edit descriptor", ""},
    {"(a8,f7.2)", {C("TLM0D = "), I(1)}, 235, "edit descriptor does not match item type", ""},
    {"(a8,i5)", {C("IM    = "), R(1.0f)}, 235, "edit descriptor does not match item type", ""},
    {"(i5)", {C("IM    = ")}, 235, "edit descriptor does not match item type", ""},
    {"(a8)", {I(1)}, 235, "edit descriptor does not match item type", ""},
    {"(a8,i5)",
     {C("IM    = "), I(1), I(2)},
     235,
     "edit descriptor does not match item type",
     "IM    =     1\n"},
    {"(a8,i)", {C("IM    = "), I(1)}, 234, "invalid edit descriptor", ""},
    {"(a8,f)", {C("DLMD  = "), R(1.0f)}, 234, "invalid edit descriptor", ""},
    {"()", {C("IM    = ")}, 246, "infinite format scan for edit descriptor", "\n"},
};

TEST_F(FormatWrite, FailuresAndTheirReports) {
  statement("(a8,i5)", {C("IM    = "), I(91)});
  const std::string first = "IM    =    91\n";
  ASSERT_EQ(written(), first);
  for (const FailureCase& c : kFailureCases) {
    const std::string before = written();
    EXPECT_EQ(headline([&] { statement(c.format, c.items); }),
              "PGFIO-F-" + std::to_string(c.code) + "/formatted write/unit=100/" + c.message + ".")
        << "format " << c.format;
    EXPECT_EQ(written().substr(before.size()), c.output) << "format " << c.format;
  }
  // The unit still works after every one of them.
  statement("(a8,i5)", {C("JM    = "), I(181)});
  EXPECT_EQ(written().substr(written().size() - 14), "JM    =   181\n");
}

}  // namespace
