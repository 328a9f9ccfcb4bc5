// Failure reports in process: message texts, the headline forms, the unit line, the location
// line, the statement context and the fatal end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/euc_jp.h"
#include "support/legacy_texts.h"
#include "support/text_layer_fixture.h"
#include "textio/report.h"
#include "textio/testing.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace {

using tavik_test::capture_failure;
using tavik_test::host_report;
using tavik_test::table_report;

// Statements are located at line 104 unless a test says otherwise.
class Report : public tavik_test::TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    at(104);
  }
};

// What one statement that fails with `code` writes, and how the run ends.
tavik_test::Captured failure_of(const char* statement, int32_t unit, int32_t code) {
  // The order matters: begin_statement records the statement name and unit that the headline
  // prints, and report_failure then adds the code and its text. No end_statement follows, so the
  // statement is still open when the failure is reported.
  return capture_failure([=] {
    tavik::textio::begin_statement(statement, unit);
    tavik::textio::report_failure(code);
  });
}

// ---- error_text -------------------------------------------------------------------------

struct TextCase {
  int32_t code;
  const char* text;
};

// Rows of errtxt across the whole table, its ends included.
const TextCase kErrtxt[] = {
    {200, "xxx"},
    {201, "illegal value for specifier"},
    {205, "'SCRATCH' and 'SAVE'/'KEEP' both specified"},
    {209, "'OLD' specified for file which does not exist"},
    {210, "dynamic memory allocation failed"},
    {213, "yyy"},
    {218, "attempt to read (nonadvancing) past end of record"},
    {225, "lexical error-- unknown token type"},
    {228, "end of file reached without finding group"},
    {229, "end of file reached while processing group"},
    {230, "scale factor not in range -128 to 127"},
    {231, "error on data conversion"},
    {233, "too many constants to initialize group item"},
    {239, "entity name is not member of group"},
    {244, "syntax error - entity name expected"},
    {245, "syntax error within group definition"},
    {247, "ggg"},
    {250, "error in format - number missing after '.', '-', or '+'"},
    {252, "operation attempted after end of file"},
    {254, "illegal repeat count in format"},
    {255, "illegal asynchronous I/O operation"},
    {256, "POS can only be specified for a 'STREAM' file"},
};

TEST_F(Report, ErrtxtRows) {
  for (const TextCase& c : kErrtxt)
    EXPECT_STREQ(tavik::textio::error_text(c.code), c.text) << c.code;
}

// Codes below the table go to the C library's error texts, except 0, which gives a single blank.
// 257 is the first code past the last row, 256, and from there on the text is built with the
// number in it.
TEST_F(Report, ErrorTextOutsideTheTable) {
  EXPECT_STREQ(tavik::textio::error_text(0), " ");
  EXPECT_STREQ(tavik::textio::error_text(2), "No such file or directory");
  EXPECT_STREQ(tavik::textio::error_text(28), "No space left on device");
  EXPECT_STREQ(tavik::textio::error_text(257), "get_iostat_msg: iostat value 257 is out of range");
  EXPECT_STREQ(tavik::textio::error_text(100000),
               "get_iostat_msg: iostat value 100000 is out of range");
}

// The Japanese rows the system's statements can meet, as UTF-8; the expected EUC-JP bytes
// come from the C library's converter.
const TextCase kKanjitxt[] = {
    {209, "存在していないファイルに対して'OLD'を指定しています"},
    {210, "動的メモリ割付けに失敗しました"},
    {225, "字句誤り：認識できない字句です"},
    {228, "群の発見前にファイルの終わりを検出しました"},
    {229, "群の処理中にファイルの終わりを検出しました"},
    {231, "データ変換誤り"},
    {233, "群項目の初期値が多すぎます"},
    {239, "英字名が群のメンバーではありません"},
    {244, "構文誤り：　英字名の指定がありません"},
    {245, "群定義に構文誤りがあります"},
};

// The lookup returns a C string and the converter a std::string, so EXPECT_EQ compares the bytes,
// not the pointers. The last four checks cover the codes that stay English even with LANG set to
// japan.
TEST_F(Report, KanjitxtRowsInEucJpWhenLangIsJapan) {
  setenv("LANG", "japan", 1);
  for (const TextCase& c : kKanjitxt) {
    EXPECT_EQ(tavik::textio::error_text(c.code), tavik_test::to_euc_jp(c.text)) << c.code;
  }
  // Rows without a Japanese text of their own, and the rows past the second table, keep errtxt.
  EXPECT_STREQ(tavik::textio::error_text(201), "illegal value for specifier");
  EXPECT_STREQ(tavik::textio::error_text(255), "illegal asynchronous I/O operation");
  EXPECT_STREQ(tavik::textio::error_text(256), "POS can only be specified for a 'STREAM' file");
  EXPECT_STREQ(tavik::textio::error_text(2), "No such file or directory");
}

// The near misses are an empty value, a trailing blank, another case, a real locale name and a
// longer word that begins with japan. Switching within one process shows that no earlier answer is
// kept.
TEST_F(Report, LangIsConsultedAtEveryCallAndMustBeExactlyJapan) {
  const std::string japanese = tavik_test::to_euc_jp("データ変換誤り");
  for (const char* other : {"", "japan ", "Japan", "ja_JP.eucJP", "japanese", "C"}) {
    setenv("LANG", other, 1);
    EXPECT_STREQ(tavik::textio::error_text(231), "error on data conversion") << '"' << other << '"';
  }
  setenv("LANG", "japan", 1);
  EXPECT_EQ(tavik::textio::error_text(231), japanese);
  // A removed variable is a different case from the empty value in the loop: getenv then returns
  // null instead of an empty string, and the text must still be the English one.
  unsetenv("LANG");
  EXPECT_STREQ(tavik::textio::error_text(231), "error on data conversion");
}

// ---- report_failure -----------------------------------------------------------------------

TEST_F(Report, TableCodeWithoutUnitLine) {
  auto r = failure_of("namelist read", 1, 228);
  EXPECT_EQ(r.status, 127);
  EXPECT_EQ(r.err, table_report(228, "namelist read", 1,
                                "end of file reached without finding group", "", 104));
}

TEST_F(Report, HostErrorFormOnTheFirstEchoLine) {
  tavik::textio::set_statement_location(197, "TAVIK", 5);
  auto r = capture_failure([] {
    tavik::textio::begin_statement("formatted write", 6);
    // The transfer is prepared before the failure so that unit 6 has a file and a record position
    // to show: the report then carries the line with stdout, the access and record = 1.
    tavik::textio::prepare_transfer(6, tavik::textio::Form::formatted,
                                    tavik::textio::Direction::write);
    // ENOSPC is 28, below the table's first code 200, so the host form is used: an extra first
    // line with the C library's text, and a headline that ends in the number instead of the text.
    tavik::textio::report_failure(ENOSPC);
  });
  EXPECT_EQ(r.status, 127);
  EXPECT_EQ(r.err,
            "PGFIO/stdio: No space left on device\n"
            "PGFIO-F-/formatted write/unit=6/error code returned by host stdio - 28.\n"
            " File name = stdout     formatted, sequential access   record = 1\n"
            " In source file TAVIK, at line number 197\n");
}

TEST_F(Report, UnconnectedUnitShowsTheFileTextWithItsGivenLength) {
  // The text is shown exactly as passed: blanks kept, nothing past the given length.
  static const char text[] = "  NAMELIST_CONF   tail";
  tavik::textio::set_statement_location(102, "TAVIK", 5);
  auto r = capture_failure([] {
    tavik::textio::begin_statement("OPEN", 1);
    // 18 characters are 2 blanks, the 13 of NAMELIST_CONF and 3 more blanks, so "tail" is left
    // out. The array is static, which lets the lambda name it without a capture.
    tavik::textio::set_statement_file(text, 18);
    tavik::textio::report_failure(209);
  });
  EXPECT_EQ(r.err,
            "PGFIO-F-209/OPEN/unit=1/'OLD' specified for file which does not exist.\n"
            " File name =   NAMELIST_CONF   \n"
            " In source file TAVIK, at line number 102\n");
}

TEST_F(Report, BeginStatementClearsTheFileText) {
  auto r = capture_failure([] {
    tavik::textio::begin_statement("OPEN", 1);
    tavik::textio::set_statement_file("x", 1);
    // The OPEN is ended before the REWIND begins, so the second statement is an outermost one and
    // not nested. Its report must have no file name line, although it uses the same unit.
    tavik::textio::end_statement();
    tavik::textio::begin_statement("REWIND", 1);
    tavik::textio::report_failure(212);
  });
  EXPECT_EQ(r.err, table_report(212, "REWIND", 1, "invalid unit number", "", 104));
}

TEST_F(Report, LocationUsesTheGivenLengthAndStaysUntilReplaced) {
  // Length 5 cuts TAVIKFOO to TAVIK, and the line number is printed with its sign. The second
  // failure sets no location and must show the same one. Its code, 300, lies past the table but
  // still takes the PGFIO-F headline, not the host form.
  tavik::textio::set_statement_location(-7, "TAVIKFOO", 5);
  auto first = failure_of("namelist read", 1, 231);
  EXPECT_EQ(first.err, table_report(231, "namelist read", 1, "error on data conversion", "", -7));
  auto second = failure_of("list-directed write", 110, 300);
  EXPECT_EQ(second.err,
            "PGFIO-F-300/list-directed write/unit=110/get_iostat_msg: iostat value 300 is out of "
            "range.\n"
            " In source file TAVIK, at line number -7\n");
}

TEST_F(Report, JapaneseHeadlineOnlyForTableCodes) {
  setenv("LANG", "japan", 1);
  auto table = failure_of("namelist read", 1, 239);
  EXPECT_EQ(table.err, "PGFIO-F-239/namelist read/unit=1/" +
                           tavik_test::to_euc_jp("英字名が群のメンバーではありません") +
                           ".\n In source file TAVIK, at line number 104\n");
  // EACCES is a host code, so its report stays in English while LANG is still japan.
  auto host = failure_of("list-directed write", 100, EACCES);
  EXPECT_EQ(host.err, host_report(EACCES, "list-directed write", 100, "", 104));
}

TEST_F(Report, NestedStatementGivesBackTheEnclosingContext) {
  auto r = capture_failure([] {
    tavik::textio::begin_statement("namelist read", 1);
    // The inner begin replaces the name and unit, and its end must put back those of the outer
    // statement. Without that, the failure with 245 would be blamed on the formatted write to unit
    // 6.
    tavik::textio::begin_statement("formatted write", 6);
    tavik::textio::end_statement();
    tavik::textio::report_failure(245);
  });
  EXPECT_EQ(r.err,
            table_report(245, "namelist read", 1, "syntax error within group definition", "", 104));
}

TEST_F(Report, OutermostEndLeavesTheContext) {
  auto r = capture_failure([] {
    tavik::textio::begin_statement("list-directed write", 110);
    tavik::textio::end_statement();
    // This second end has no open statement to match. It must neither clear the context nor step
    // below the outermost level: the report still names the write on unit 110.
    tavik::textio::end_statement();
    tavik::textio::report_failure(210);
  });
  EXPECT_EQ(r.err, table_report(210, "list-directed write", 110, "dynamic memory allocation failed",
                                "", 104));
}

TEST_F(Report, AFailedStatementDoesNotNestTheNextOne) {
  // After a report that handed control back, the next statement is an outermost one again.
  failure_of("namelist read", 1, 231);
  auto r = capture_failure([] {
    tavik::textio::begin_statement("formatted write", 6);
    // If the failed namelist read still counted as open, this end would bring back its context and
    // the headline would name unit 1.
    tavik::textio::end_statement();
    tavik::textio::report_failure(204);
  });
  // Only the headline is compared: the text up to the first newline.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "PGFIO-F-204/formatted write/unit=6/illegal use of a read-only file.");
}

// ---- end_after_failure and the terminator ----------------------------------------------------

TEST_F(Report, EndAfterFailureWritesTheProcessNumberLine) {
  auto with =
      capture_failure([] { tavik::textio::end_after_failure("ALLOCATE: 8 bytes requested"); });
  EXPECT_EQ(with.status, 127);
  EXPECT_EQ(with.err, "0: ALLOCATE: 8 bytes requested\n");
  // A null message writes no line at all, not even the "0: " prefix, but the run still ends with
  // status 127.
  auto without = capture_failure([] { tavik::textio::end_after_failure(nullptr); });
  EXPECT_EQ(without.status, 127);
  EXPECT_EQ(without.err, "");
}

void returning_terminator(int) {}

// The statement runs in a child process, so the terminator set there does not reach the other
// tests. The empty pattern accepts whatever the child writes to stderr.
TEST(ReportDeath, TerminatorThatReturnsAborts) {
  EXPECT_DEATH(
      {
        tavik::textio::set_failure_terminator(returning_terminator);
        tavik::textio::end_after_failure(nullptr);
      },
      "");
}

// No capture is used here, so the process really exits; the death test's child takes that exit.
// The pattern needs to match only part of stderr, which leaves the location line open.
TEST(ReportDeath, DefaultEndIsAnExitWithStatus127) {
  EXPECT_EXIT(
      {
        tavik::textio::begin_statement("namelist read", 1);
        tavik::textio::report_failure(229);
      },
      ::testing::ExitedWithCode(127), "PGFIO-F-229/namelist read/unit=1/");
}

// ---- allocate_field -----------------------------------------------------------------------

TEST_F(Report, EmptyFieldsAreValidDistinctStorage) {
  void* a = tavik::textio::allocate_field(0, 4);
  // A negative count, as from an upper bound below the lower one, is treated as an empty field. It
  // must not turn into a huge size when multiplied by the element size of 4.
  void* b = tavik::textio::allocate_field(-40000, 4);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  auto* f = static_cast<float*>(tavik::textio::allocate_field(3, 4));
  f[0] = 1.0f;
  f[2] = 2.0f;
  EXPECT_EQ(f[0] + f[2], 3.0f);
  // The storage must suit any standard scalar type, not only the 4-byte elements asked for, so the
  // address is checked against the strictest fundamental alignment.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f) % alignof(std::max_align_t), 0u);
}

}  // namespace
