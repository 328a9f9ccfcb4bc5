// format_compile: a table of format texts with the entries or the code they compile to, the
// character classes byte by byte, and arbitrary bytes of every length read in place.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "textio/format_detail.h"
#include "textio/textio.h"

namespace {

using tavik::textio::detail::compiled_format;
using tavik::textio::detail::FormatOp;

// The compiled format in a short notation: "A8 I5.1 end:0", "error:221".
std::string describe() {
  const auto& f = compiled_format();
  std::string s;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const auto& e = f[i];
    if (!s.empty()) s += ' ';
    const std::string w = std::to_string(e.w), d = std::to_string(e.d);
    switch (e.op) {
      case FormatOp::a_width:
        s += "A" + w;
        break;
      case FormatOp::a:
        s += "A";
        break;
      case FormatOp::i_width:
        s += "I" + w + "." + d;
        break;
      case FormatOp::i:
        s += "I";
        break;
      case FormatOp::f_width:
        s += "F" + w + "." + d;
        break;
      case FormatOp::f:
        s += "F";
        break;
      case FormatOp::end:
        s += "end:" + w;
        break;
      case FormatOp::error:
        s += "error:" + w;
        break;
    }
  }
  return s;
}

// Compiles from a heap copy of exactly the text's length, so that a read past the end is
// caught by the address sanitizer when the tests are built with it.
std::string compile(const std::string& text) {
  auto copy = std::make_unique<char[]>(text.size());
  std::memcpy(copy.get(), text.data(), text.size());
  tavik::textio::format_compile(copy.get(), text.size());
  return describe();
}

std::string nest(int levels, const std::string& inner) {
  return std::string(static_cast<std::size_t>(levels), '(') + inner +
         std::string(static_cast<std::size_t>(levels), ')');
}

struct CompileCase {
  std::string text;
  std::string result;
};

const CompileCase kCases[] = {
    // The system's three formats.
    {"(a8,i5)", "A8 I5.1 end:0"},
    {"(a8,f20.18)", "A8 F20.18 end:0"},
    {"(a8,f7.2)", "A8 F7.2 end:0"},
    // Text after the outer pair is ignored, whatever it holds.
    {"(a8,i5)x", "A8 I5.1 end:0"},
    {std::string("(a8,i5)\0((c;", 12), "A8 I5.1 end:0"},
    {"(a8,i5))", "A8 I5.1 end:0"},
    // Blanks, case, separators, blanks inside numbers.
    {"   (A8,I5)", "A8 I5.1 end:0"},
    {"( a 8 , i 5 )", "A8 I5.1 end:0"},
    {"(\ta8,\r\ti5\r)", "A8 I5.1 end:0"},
    {"(a1 2)", "A12 end:0"},
    {"(F 2 0 . 1 8)", "F20.18 end:0"},
    {"(a8i5)", "A8 I5.1 end:0"},
    // Operands.
    {"(i5.3)", "I5.3 end:0"},
    {"(i5.0,f5.0)", "I5.0 F5.0 end:0"},
    {"(i007)", "I7.1 end:0"},
    {"(a2147483647)", "A2147483647 end:0"},
    {"(a,i,f)", "A I F end:0"},
    {"()", "end:0"},
    {"( )", "end:0"},
    // Groups and the reversion point: the last top-level group.
    {"(a8,(i5))", "A8 I5.1 end:1"},
    {"(a,(i5),(f7.2))", "A I5.1 F7.2 end:2"},
    {"(f7.2,(a,(i5)),i3)", "F7.2 A I5.1 I3.1 end:1"},
    {"((a),i5)", "A I5.1 end:0"},
    {"(a,a,a,a,a,a,a,a,a,(a,i1))", "A A A A A A A A A A I1.1 end:9"},
    {"(" + nest(20, "a") + ")", "A end:0"},
    {"(i5," + nest(20, "a") + ")", "I5.1 A end:1"},

    // 240: no opening parenthesis first.
    {"", "error:240"},
    {"    ", "error:240"},
    {"a8,i5)", "error:240"},
    {"\t(a8)", "error:240"},
    {"x(a8,i5)", "error:240"},
    {")", "error:240"},
    // 221: numbers without a descriptor, empty groups, commas, stray points, deep nesting.
    {"(5,a8)", "error:221"},
    {"(a8,5)", "error:221"},
    {"(a8,5 )", "error:221"},
    {"(a8,(5))", "error:221"},
    {"(5\t5a)", "error:221"},
    {"(a8,())", "error:221"},
    {"(a8,( ))", "error:221"},
    {"(,a8)", "error:221"},
    {"(a8,,i5)", "error:221"},
    {"(a8,)", "error:221"},
    {"(a8,(i5,))", "error:221"},
    {"(a8.2)", "error:221"},
    {"(.5)", "error:221"},
    {"(i.5)", "error:221"},
    {"(5.2)", "error:221"},
    {"(" + nest(21, "a") + ")", "error:221"},
    {"(a2147483648)", "error:221"},
    {"(i5.99999999999)", "error:221"},
    {"(f99999999999999999999999.1)", "error:221"},
    // 222: a group still open at the end of the text.
    {"(a8,(i5", "error:222"},
    {"((", "error:222"},
    {"(a,(i5,(f7.2)", "error:222"},
    {"(a,(f20", "error:222"},
    // 226: letters that are no edit descriptor, also after a number.
    {"(c)", "error:226"},
    {"(a8,J5)", "error:226"},
    {"(5y)", "error:226"},
    // 241: the text ends inside the outer pair.
    {"(", "error:241"},
    {"(a8", "error:241"},
    {"(a8,i5", "error:241"},
    {"(a8,(i5)", "error:241"},
    {"(a8,", "error:241"},
    {"(f20", "error:241"},
    {"(i5.", "error:241"},
    {"(f20.", "error:241"},
    {"( 5 ", "error:241"},
    // 249: F with a width and no point.
    {"(f20)", "error:249"},
    {"(a8,f20,a)", "error:249"},
    {"(f7 2)", "error:249"},
    {"(f7,2)", "error:249"},
    // 250: a point without a number.
    {"(i5.)", "error:250"},
    {"(f20.)", "error:250"},
    {"(f7.x)", "error:250"},
    {"(i5.,a)", "error:250"},
    // 251: characters outside the format language, NUL and line feed among them.
    {"(a8,i5;)", "error:251"},
    {"(a8\n,i5)", "error:251"},
    {std::string("(a8,\0i5)", 8), "error:251"},
    {"(a8,*)", "error:251"},
    {"(\xff)", "error:251"},
    {"(5;)", "error:251"},
    // 234: the language's constructs that are not compiled here.
    {"(a8,1x,i5)", "error:234"},
    {"(x)", "error:234"},
    {"(e15.7)", "error:234"},
    {"(2i5)", "error:234"},
    {"(2(i5))", "error:234"},
    {"(3hxyz)", "error:234"},
    {"('abc')", "error:234"},
    {"(\"abc\")", "error:234"},
    {"(a,/,a)", "error:234"},
    {"(-2p,f7.2)", "error:234"},
    {"(a0)", "error:234"},
    {"(i0)", "error:234"},
    {"(f0.2)", "error:234"},
    // The first error decides; the entries before it are discarded.
    {"(a8,i5,c)", "error:226"},
    {"(a8,f20,c)", "error:249"},
    {"(a8,c,f20)", "error:226"},
};

TEST(FormatCompile, TableOfTexts) {
  for (const auto& c : kCases) {
    EXPECT_EQ(compile(c.text), c.result) << "format text: \"" << c.text << "\"";
  }
}

TEST(FormatCompile, ReadsOnlyTheGivenLength) {
  const char text[] = "(a8,i5)";
  tavik::textio::format_compile(text, 4);  // "(a8,"
  EXPECT_EQ(describe(), "error:241");
  tavik::textio::format_compile(text, 0);
  EXPECT_EQ(describe(), "error:240");
  tavik::textio::format_compile(nullptr, 7);
  EXPECT_EQ(describe(), "error:240");
}

TEST(FormatCompile, LongFormatThenShortOne) {
  std::string text = "(";
  std::string expected;
  for (int k = 1; k <= 40; ++k) {
    text += "i" + std::to_string(k) + ",";
    expected += "I" + std::to_string(k) + ".1 ";
  }
  text += "(a))";
  EXPECT_EQ(compile(text), expected + "A end:40");
  EXPECT_EQ(compile("(a8,i5)"), "A8 I5.1 end:0");
}

// Each byte alone in the outer pair shows the character classes of the language.
TEST(FormatCompile, CharacterClasses) {
  const std::string no_descriptor = "CJKMNUVWYcjkmnuvwy";
  const std::string not_compiled = "BDEGHLOPQRSTXZbdeghlopqrstxz'\"/:$+-";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::string result = compile(std::string("(") + c + ")");
    std::string expected;
    if (std::strchr("AIFaif", c) && c != 0) {
      expected = std::string(1, static_cast<char>(std::toupper(b))) + " end:0";
    } else if (c == ' ' || c == '\t' || c == '\r') {
      expected = "end:0";
    } else if (c == '(') {
      expected = "error:221";  // "(()": an empty group
    } else if (c == ')') {
      expected = "end:0";  // "())": text after the outer pair
    } else if ((c >= '0' && c <= '9') || c == ',' || c == '.') {
      expected = "error:221";
    } else if (c != 0 && no_descriptor.find(c) != std::string::npos) {
      expected = "error:226";
    } else if (c != 0 && not_compiled.find(c) != std::string::npos) {
      expected = "error:234";
    } else {
      expected = "error:251";
    }
    EXPECT_EQ(result, expected) << "byte " << b;
  }
}

// Arbitrary bytes, biased towards the format language, of lengths 0 to 64: every result is
// one error marker with a compile code, or a list of descriptors closed by one end entry whose
// reversion point lies inside the list.
TEST(FormatCompile, ArbitraryBytesGiveAWellFormedResult) {
  const std::set<int32_t> codes = {210, 221, 222, 226, 234, 240, 241, 249, 250, 251};
  const std::string alphabet = "((((()))))),,,,....aaiiffAIF0123456789   \t\rcxe'/\0\n*";
  std::mt19937 rng(12345);
  for (int n = 0; n < 200000; ++n) {
    std::string text(rng() % 65, ' ');
    for (char& c : text) {
      c = rng() % 4 == 0 ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
    }
    if (rng() % 2) text[0] = '(';
    compile(text);
    const auto& f = compiled_format();
    ASSERT_GE(f.size(), 1u);
    if (f[0].op == FormatOp::error) {
      ASSERT_EQ(f.size(), 1u) << text;
      ASSERT_TRUE(codes.count(f[0].w)) << f[0].w << " for " << text;
      continue;
    }
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
      ASSERT_NE(f[i].op, FormatOp::end) << text;
      ASSERT_NE(f[i].op, FormatOp::error) << text;
    }
    const auto& end = f[f.size() - 1];
    ASSERT_EQ(end.op, FormatOp::end) << text;
    ASSERT_GE(end.w, 0) << text;
    ASSERT_LT(static_cast<std::size_t>(end.w), f.size()) << text;
  }
}

TEST(FormatCompile, DeepOpeningIsRejectedWithoutRecursion) {
  EXPECT_EQ(compile(std::string(1000000, '(')), "error:221");
  EXPECT_EQ(compile("(" + std::string(1000000, ' ')), "error:241");
  EXPECT_EQ(compile("(a" + std::string(1000000, '9') + ")"), "error:221");
}

}  // namespace
