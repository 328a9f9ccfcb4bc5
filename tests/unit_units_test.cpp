// The unit table in process: standard units, the connect statement and its specifiers, the
// default connection, the truncate-pending and record-number rules, the checks and the rewind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_tavik.h"
#include "support/text_layer_fixture.h"
#include "textio/report.h"
#include "textio/testing.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace {

using tavik::textio::Access;
using tavik::textio::Action;
using tavik::textio::Connection;
using tavik::textio::Direction;
using tavik::textio::Form;
using tavik::textio::OpenSpecifiers;
using tavik::textio::Specifier;
using tavik_test::capture_failure;
using tavik_test::read_file;
using tavik_test::write_file;

// The length runs up to the terminating zero, so blanks count: "unknown  " arrives with length 9
// and an empty literal with length 0. Trimming is left to the code under test. The pointer must
// not be null.
Specifier text(const char* s) {
  return {s, std::char_traits<char>::length(s)};
}

// Statements are located at line 50 unless a test says otherwise.
class Units : public tavik_test::TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    // The base fixture is set up first. The number comes back in the last line of the full report
    // compared in FailedDefaultConnectionLeavesNoUnit.
    at(50);
  }

  // Runs the start and end of one list-directed write without sending data. Each successful call
  // counts one record, and the first call on an unconnected unit makes its default connection.
  // Tests keep the returned reference across later calls on the same unit.
  static Connection& write_prepared(int32_t unit) {
    tavik::textio::begin_statement("list-directed write", unit);
    Connection& c = tavik::textio::prepare_transfer(unit, Form::formatted, Direction::write);
    tavik::textio::end_statement();
    return c;
  }

  // Writes straight to the stream, so the connection's record count does not move; pair it with
  // write_prepared. The bytes may stay in the stream buffer until a flush or a rewind. A failed
  // ASSERT leaves only this helper, and the calling test runs on.
  static void put(Connection& c, const std::string& s) {
    ASSERT_EQ(std::fwrite(s.data(), 1, s.size(), c.stream), s.size());
  }
};

struct StandardUnit {
  int32_t unit;
  std::FILE* stream;
  const char* name;
  Action action;
};

TEST_F(Units, StandardUnitsExistFromTheStart) {
  // The names are compared with their trailing blank. 5 and -5 share one stream and direction, as
  // do 6 and -6.
  const StandardUnit expected[] = {{5, stdin, "stdin ", Action::read},
                                   {6, stdout, "stdout ", Action::write},
                                   {0, stderr, "stderr ", Action::write},
                                   {-5, stdin, "stdin ", Action::read},
                                   {-6, stdout, "stdout ", Action::write}};
  for (const StandardUnit& s : expected) {
    const Connection* c = tavik::textio::find_unit(s.unit);
    ASSERT_NE(c, nullptr) << s.unit;
    EXPECT_EQ(c->stream, s.stream);
    EXPECT_EQ(c->name, s.name);
    EXPECT_EQ(c->action, s.action);
    EXPECT_TRUE(c->standard && c->named);
    EXPECT_EQ(c->access, Access::sequential);
    EXPECT_EQ(c->form, Form::formatted);
    // Being connected from the start counts no record; the number grows only with transfers.
    EXPECT_EQ(c->record_number, 0);
    EXPECT_FALSE(c->truncate_pending);
  }
  // 100 and 110 enter the table only through a connect statement or a first transfer. -1 shows
  // that a negative number is not enough to reach a standard unit.
  for (int32_t unit : {1, 7, 100, 110, -1})
    EXPECT_EQ(tavik::textio::find_unit(unit), nullptr) << unit;
}

TEST_F(Units, ConnectStatementOfTheSystem) {
  write_file("NAMELIST_CONF", "&parmconf /\n");
  OpenSpecifiers o;
  // The lengths are the characters without the terminating zero, 13 and 3. Only these two
  // specifiers are given, so the checks below on form, action, blank, delim, pad and position are
  // checks of defaults.
  o.file = {"NAMELIST_CONF", 13};
  o.status = {"OLD", 3};
  tavik::textio::open_unit(1, o);
  tavik::textio::rewind_unit(1);
  const Connection* c = tavik::textio::find_unit(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name, "NAMELIST_CONF");
  EXPECT_EQ(c->access, Access::sequential);
  EXPECT_EQ(c->form, Form::formatted);
  EXPECT_EQ(c->action, Action::readwrite);
  EXPECT_EQ(c->blank, tavik::textio::BlankMode::null);
  EXPECT_EQ(c->delim, tavik::textio::DelimMode::none);
  EXPECT_TRUE(c->pad);
  EXPECT_EQ(c->position, tavik::textio::Position::asis);
  EXPECT_EQ(c->record_number, 0);
  // The cut is only noted here. It acts at the first write, which is why the file still has its
  // full text at the end of this test.
  EXPECT_TRUE(c->truncate_pending);
  EXPECT_TRUE(c->named);
  EXPECT_FALSE(c->device || c->standard || c->delete_at_close);
  EXPECT_EQ(ftello(c->stream), 0);
  EXPECT_EQ(read_file("NAMELIST_CONF"), "&parmconf /\n");
}

// ---- Specifier resolution -----------------------------------------------------------------

struct SpecifierCase {
  // Shown when a check fails; the test does not act on it.
  const char* what;
  OpenSpecifiers specifiers;
  int32_t unit;
  int32_t code;  // 0: connects
};

OpenSpecifiers specifiers(std::initializer_list<std::pair<const char*, const char*>> given) {
  OpenSpecifiers o;
  for (const auto& [key, value] : given) {
    // The key is turned into a string so that the comparisons below look at characters, not at
    // pointer values.
    const std::string k = key;
    // A key that matches none of the names falls through to dispose, so a new specifier needs its
    // own branch here before a table row can use it.
    Specifier* s = k == "file"       ? &o.file
                   : k == "status"   ? &o.status
                   : k == "access"   ? &o.access
                   : k == "form"     ? &o.form
                   : k == "action"   ? &o.action
                   : k == "blank"    ? &o.blank
                   : k == "delim"    ? &o.delim
                   : k == "pad"      ? &o.pad
                   : k == "position" ? &o.position
                                     : &o.dispose;
    *s = text(value);
  }
  return o;
}

// Takes and returns the set by value, so it can wrap a call of specifiers inside a table row.
OpenSpecifiers with_recl(OpenSpecifiers o, int64_t recl) {
  // The flag is separate from the value so that a given length of 0 differs from no length at all;
  // the table expects 203 for both.
  o.recl_given = true;
  o.recl = recl;
  return o;
}

// Built before main runs, so the rows may use only the helpers above and nothing of the fixture.
// The rows that expect 202 with direct access give a record length of 8, so that 203 cannot be
// what stops them. Lengths 0 and 1 mark the boundary: 0 is refused, 1 connects. The file named
// missing must not be created by any row, since the row with status OLD needs it to be absent.
const SpecifierCase kSpecifierCases[] = {
    {"keywords ignore case and trailing blanks",
     specifiers({{"file", "a"}, {"status", "unknown  "}, {"action", "ReadWrite"}, {"pad", "yes"}}),
     7, 0},
    {"every keyword once",
     specifiers({{"file", "b"},
                 {"status", "REPLACE"},
                 {"access", "sequential"},
                 {"form", "formatted"},
                 {"action", "write"},
                 {"blank", "zero"},
                 {"delim", "quote"},
                 {"pad", "no"},
                 {"position", "rewind"},
                 {"dispose", "save"}}),
     7, 0},
    {"leading blank is no keyword", specifiers({{"file", "a"}, {"status", " OLD"}}), 7, 201},
    {"unknown status", specifiers({{"file", "a"}, {"status", "OLDE"}}), 7, 201},
    {"abbreviated access", specifiers({{"file", "a"}, {"access", "SEQ"}}), 7, 201},
    {"unknown form", specifiers({{"file", "a"}, {"form", "PRINT"}}), 7, 201},
    {"unknown action", specifiers({{"file", "a"}, {"action", "READ WRITE"}}), 7, 201},
    {"unknown blank", specifiers({{"file", "a"}, {"blank", "ZEROS"}}), 7, 201},
    {"unknown delim", specifiers({{"file", "a"}, {"delim", "APOS"}}), 7, 201},
    {"unknown pad", specifiers({{"file", "a"}, {"pad", "TRUE"}}), 7, 201},
    {"unknown position", specifiers({{"file", "a"}, {"position", "END"}}), 7, 201},
    {"unknown dispose", specifiers({{"file", "a"}, {"dispose", "PRINT"}}), 7, 201},
    {"empty value", specifiers({{"file", "a"}, {"status", ""}}), 7, 201},
    {"blank with unformatted",
     specifiers({{"file", "a"}, {"form", "UNFORMATTED"}, {"blank", "NULL"}}), 7, 202},
    {"delim with binary", specifiers({{"file", "a"}, {"form", "BINARY"}, {"delim", "NONE"}}), 7,
     202},
    {"pad with direct (unformatted by default)",
     with_recl(specifiers({{"file", "a"}, {"access", "DIRECT"}, {"pad", "YES"}}), 8), 7, 202},
    {"position with direct",
     with_recl(specifiers({{"file", "a"}, {"access", "DIRECT"}, {"position", "ASIS"}}), 8), 7, 202},
    {"position with stream",
     specifiers({{"file", "a"}, {"access", "STREAM"}, {"position", "ASIS"}}), 7, 202},
    {"append access with rewind position",
     specifiers({{"file", "a"}, {"access", "APPEND"}, {"position", "REWIND"}}), 7, 202},
    {"direct without record length", specifiers({{"file", "a"}, {"access", "DIRECT"}}), 7, 203},
    {"direct with record length 0", with_recl(specifiers({{"file", "a"}, {"access", "DIRECT"}}), 0),
     7, 203},
    {"direct with record length 1", with_recl(specifiers({{"file", "a"}, {"access", "DIRECT"}}), 1),
     7, 0},
    {"scratch and keep", specifiers({{"status", "SCRATCH"}, {"dispose", "KEEP"}}), 7, 205},
    {"scratch and save", specifiers({{"status", "SCRATCH"}, {"dispose", "SAVE"}}), 7, 205},
    {"scratch and delete", specifiers({{"status", "SCRATCH"}, {"dispose", "DELETE"}}), 7, 0},
    {"scratch with a file", specifiers({{"file", "a"}, {"status", "SCRATCH"}}), 7, 206},
    {"read with scratch", specifiers({{"status", "SCRATCH"}, {"action", "READ"}}), 7, 204},
    {"read with replace", specifiers({{"file", "a"}, {"status", "REPLACE"}, {"action", "READ"}}), 7,
     204},
    {"read with delete", specifiers({{"file", "a"}, {"action", "READ"}, {"dispose", "DELETE"}}), 7,
     204},
    {"old file missing", specifiers({{"file", "missing"}, {"status", "OLD"}}), 7, 209},
    {"blank file name", specifiers({{"file", "   "}}), 7, 211},
    {"empty file name", specifiers({{"file", ""}}), 7, 211},
    {"negative unit", specifiers({{"file", "a"}}), -1, 212},
    {"negative standard unit", specifiers({{"file", "a"}}), -5, 212},
};

TEST_F(Units, SpecifierResolution) {
  for (const SpecifierCase& c : kSpecifierCases) {
    // Unit 7 and file "a" recur in the rows. Without the reset, a connection left by a row that
    // connects would make a later row a second connect of the same unit, with other rules.
    tavik::textio::reset_unit_table();
    const std::string got = headline([&] { tavik::textio::open_unit(c.unit, c.specifiers); });
    if (c.code == 0) {
      EXPECT_EQ(got, "") << c.what;
      // An empty headline only says that nothing was reported; the table must hold the unit as
      // well.
      EXPECT_NE(tavik::textio::find_unit(c.unit), nullptr) << c.what;
    } else {
      // For code 201 on unit 7 this gives "PGFIO-F-201/OPEN/unit=7/", the text for 201 and a full
      // stop. The wording comes from error_text itself, so this test does not pin it down; tests
      // with literal headlines, such as StatusRules, do.
      const std::string expected = "PGFIO-F-" + std::to_string(c.code) +
                                   "/OPEN/unit=" + std::to_string(c.unit) + "/" +
                                   tavik::textio::error_text(c.code) + ".";
      EXPECT_EQ(got, expected) << c.what;
      // -5 is standard input and is in the table from the start, so a refused connect cannot be
      // expected to leave it absent. The check is therefore kept to units from 0 up.
      if (c.unit >= 0) {
        EXPECT_EQ(tavik::textio::find_unit(c.unit), nullptr) << c.what;
      }
    }
  }
}

TEST_F(Units, ResolvedProperties) {
  tavik::textio::open_unit(7, specifiers({{"file", "b"},
                                          {"status", "REPLACE"},
                                          {"action", "write"},
                                          {"blank", "zero"},
                                          {"delim", "quote"},
                                          {"pad", "no"},
                                          {"dispose", "delete"}}));
  const Connection* c = tavik::textio::find_unit(7);
  EXPECT_EQ(c->action, Action::write);
  EXPECT_EQ(c->blank, tavik::textio::BlankMode::zero);
  EXPECT_EQ(c->delim, tavik::textio::DelimMode::quote);
  EXPECT_FALSE(c->pad);
  EXPECT_TRUE(c->delete_at_close);
  EXPECT_FALSE(c->truncate_pending);  // REPLACE has emptied the file already

  // FORM is left out on purpose: with direct access the default is unformatted, while a sequential
  // connection defaults to formatted.
  tavik::textio::open_unit(8, with_recl(specifiers({{"file", "d"}, {"access", "DIRECT"}}), 16));
  c = tavik::textio::find_unit(8);
  EXPECT_EQ(c->access, Access::direct);
  EXPECT_EQ(c->form, Form::unformatted);
  EXPECT_EQ(c->recl, 16);
  // Records of a direct file are rewritten in place, so a write must not cut off the records
  // behind it.
  EXPECT_FALSE(c->truncate_pending);
}

TEST_F(Units, StatusRules) {
  write_file("existing", "old text\n");
  EXPECT_EQ(headline([] {
              tavik::textio::open_unit(7, specifiers({{"file", "existing"}, {"status", "NEW"}}));
            }),
            "PGFIO-F-208/OPEN/unit=7/'NEW' specified for file which already exists.");
  // The refusal has to come before anything touches the file.
  EXPECT_EQ(read_file("existing"), "old text\n");

  tavik::textio::open_unit(7, specifiers({{"file", "fresh"}, {"status", "NEW"}}));
  // NEW creates the file at the connect statement itself, without waiting for a write. Unit 7 is
  // free for this because the refused connect above left no connection.
  EXPECT_EQ(read_file("fresh"), "");
  tavik::textio::open_unit(8, specifiers({{"file", "existing"}, {"status", "REPLACE"}}));
  // REPLACE empties the file at once, whereas a plain connect leaves the old text until the first
  // write.
  EXPECT_EQ(read_file("existing"), "");

  tavik::textio::open_unit(9, specifiers({{"status", "SCRATCH"}}));
  const Connection* s = tavik::textio::find_unit(9);
  ASSERT_NE(s, nullptr);
  // A scratch connection counts as unnamed although its name field still holds the path that was
  // used, which the next check looks up.
  EXPECT_FALSE(s->named);
  struct stat st;
  EXPECT_NE(stat(s->name.c_str(), &st), 0) << "the scratch file's name is removed at once";
  // On POSIX systems a file whose name is removed lives on until its last descriptor is closed, so
  // the stream must still take data.
  ASSERT_GE(std::fputs("scratch", s->stream), 0);
  EXPECT_EQ(std::fflush(s->stream), 0);
}

TEST_F(Units, AppendPositionsAtTheEndAndNeverCuts) {
  write_file("log", "first\n");
  tavik::textio::open_unit(7, specifiers({{"file", "log"}, {"access", "APPEND"}}));
  // This is the point where a pending cut would be carried out. That "first" survives shows that
  // none was pending.
  Connection& c = write_prepared(7);
  EXPECT_EQ(c.position, tavik::textio::Position::append);
  put(c, "second\n");
  ASSERT_EQ(std::fflush(c.stream), 0);
  EXPECT_EQ(read_file("log"), "first\nsecond\n");
}

TEST_F(Units, FileNameIsTrimmedAndConnectedOnce) {
  write_file("conf", "x\n");
  // File names lose blanks on both sides, unlike keywords, where a leading blank gives 201.
  tavik::textio::open_unit(7, specifiers({{"file", "  conf  "}, {"status", "OLD"}}));
  EXPECT_EQ(tavik::textio::find_unit(7)->name, "conf");
  // The same name on another unit.
  EXPECT_EQ(headline([] {
              // The trailing blank is trimmed before the comparison, so this is the file that unit
              // 7 holds.
              tavik::textio::open_unit(8, specifiers({{"file", "conf "}}));
            }),
            "PGFIO-F-207/OPEN/unit=8/file is already connected to another unit.");
  // The same unit and name again: only blank mode and position change; other changes conflict.
  tavik::textio::open_unit(7, specifiers({{"file", "conf"}, {"blank", "ZERO"}}));
  EXPECT_EQ(tavik::textio::find_unit(7)->blank, tavik::textio::BlankMode::zero);
  EXPECT_EQ(headline([] {
              tavik::textio::open_unit(7, specifiers({{"file", "conf"}, {"form", "UNFORMATTED"}}));
            }),
            "PGFIO-F-202/OPEN/unit=7/conflicting specifiers.");
  // Another name: the old connection is closed and the unit connected anew.
  tavik::textio::open_unit(7, specifiers({{"file", "other"}}));
  EXPECT_EQ(tavik::textio::find_unit(7)->name, "other");
  // This succeeds only if connecting unit 7 to "other" released "conf"; otherwise it would end in
  // 207 as above.
  tavik::textio::open_unit(8, specifiers({{"file", "conf"}}));
  EXPECT_EQ(tavik::textio::find_unit(8)->name, "conf");
}

// ---- Default connection and the transfer rules ------------------------------------------

TEST_F(Units, DefaultConnectionCreatesFortFileWithTheCreationMask) {
  // The mask belongs to the whole process, so it is put back as soon as the file has been created.
  // With a creation mode of 0666, the mask 027 leaves 0640, the value checked below.
  const mode_t old_mask = umask(027);
  Connection& c = write_prepared(100);
  umask(old_mask);
  EXPECT_EQ(c.name, "fort.100");
  EXPECT_EQ(c.record_number, 1);
  EXPECT_EQ(c.action, Action::readwrite);
  struct stat st;
  ASSERT_EQ(stat("fort.100", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_size, 0);
  // A second transfer finds the same connection object and does not connect again, so references
  // held by callers stay good and the count goes from 1 to 2.
  EXPECT_EQ(&write_prepared(100), &c);
  EXPECT_EQ(c.record_number, 2);
}

TEST_F(Units, EnvironmentNamesTheFileWhole) {
  // The variable's name carries the unit number in three digits: unit 7 is looked up as FOR007,
  // though its default file would be fort.7.
  setenv("FOR101", " other name ", 1);
  setenv("FOR007", "seven", 1);
  Connection& c = write_prepared(101);
  // Blanks are part of a name taken from the environment, in contrast to the FILE specifier, where
  // they are trimmed.
  EXPECT_EQ(c.name, " other name ");
  EXPECT_EQ(read_file(" other name "), "");
  EXPECT_EQ(write_prepared(7).name, "seven");
  struct stat st;
  EXPECT_NE(stat("fort.101", &st), 0);
  EXPECT_NE(stat("fort.7", &st), 0);
}

TEST_F(Units, ExistingRecordFileIsCutInPlaceAtTheFirstWrite) {
  // Far longer than the two records written below, so any remainder of the old text would show.
  write_file("fort.100", std::string(10000, 'x'));
  // An unusual mode is chosen so that a newly created file would hardly have it by chance; under a
  // mask of 022 it would get 0644.
  ASSERT_EQ(chmod("fort.100", 0604), 0);
  struct stat before;
  ASSERT_EQ(stat("fort.100", &before), 0);
  Connection& c = write_prepared(100);
  struct stat after;
  ASSERT_EQ(stat("fort.100", &after), 0);
  // The size is 0 before any data is put, so the cut belongs to the preparation of the write and
  // not to a later flush. The same inode and mode show that the file was shortened, not replaced.
  EXPECT_EQ(after.st_size, 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0604u);
  EXPECT_EQ(c.record_number, 1);
  put(c, " record 1\n");
  // The cut happens once. If it were repeated here, the first record would be missing from the
  // final text.
  write_prepared(100);
  put(c, " record 2\n");
  ASSERT_EQ(std::fflush(c.stream), 0);
  EXPECT_EQ(read_file("fort.100"), " record 1\n record 2\n");
}

TEST_F(Units, WriteAfterReadsCutsOffThePartNotRead) {
  write_file("data", "a\nb\nc\nd\n");
  tavik::textio::open_unit(7, specifiers({{"file", "data"}, {"status", "OLD"}}));
  tavik::textio::begin_statement("namelist read", 7);
  Connection& c = tavik::textio::prepare_transfer(7, Form::formatted, Direction::read);
  // Plays the part of the reader, taking "a" and "b". Preparing a read counts no record, so the
  // loop counts them itself: 2 here, and the write that follows makes it 3.
  for (int line = 0; line < 2; ++line) {
    ++c.record_number;
    // Ends only at a newline, so the data must hold at least as many full lines as are read.
    while (std::getc(c.stream) != '\n') {
    }
  }
  tavik::textio::end_statement();
  EXPECT_EQ(&write_prepared(7), &c);
  EXPECT_EQ(c.record_number, 3);
  // The stream may have buffered all 8 bytes, yet the cut must fall after the 4 bytes consumed,
  // not where the descriptor stands.
  EXPECT_EQ(read_file("data"), "a\nb\n");
  put(c, "X\n");
  ASSERT_EQ(std::fflush(c.stream), 0);
  EXPECT_EQ(read_file("data"), "a\nb\nX\n");
}

TEST_F(Units, RewindRestartsRecordsAndCutsAtTheNextWrite) {
  Connection& c = write_prepared(100);
  put(c, " one\n");
  write_prepared(100);
  put(c, " two\n");
  tavik::textio::rewind_unit(100);
  EXPECT_EQ(c.record_number, 0);
  EXPECT_EQ(c.last_direction, Direction::none);
  EXPECT_TRUE(c.truncate_pending);
  EXPECT_EQ(read_file("fort.100"), " one\n two\n");  // the rewind handed the buffer over
  // Only now is the old text cut off. The rewind set the count to 0, so this write is record 1
  // again.
  write_prepared(100);
  EXPECT_EQ(c.record_number, 1);
  EXPECT_EQ(read_file("fort.100"), "");
  put(c, " three\n");
  ASSERT_EQ(std::fflush(c.stream), 0);
  EXPECT_EQ(read_file("fort.100"), " three\n");
}

TEST_F(Units, RewindOfAnUnconnectedUnitDoesNothing) {
  tavik::textio::rewind_unit(42);
  // A rewind makes no default connection, whereas a transfer on the same unit would.
  EXPECT_EQ(tavik::textio::find_unit(42), nullptr);
  // -6 is in the table as standard output, but a statement that names a negative unit is refused
  // before that matters.
  EXPECT_EQ(headline([] { tavik::textio::rewind_unit(-6); }),
            "PGFIO-F-212/REWIND/unit=-6/invalid unit number.");
}

TEST_F(Units, ReadOnADeviceRestartsRecords) {
  tavik::textio::open_unit(7, specifiers({{"file", "/dev/null"}}));
  Connection* c = tavik::textio::find_unit(7);
  EXPECT_TRUE(c->device);
  // A device has no old contents to cut, so the flag stays clear from the connect through both
  // writes and the read.
  EXPECT_FALSE(c->truncate_pending);
  write_prepared(7);
  write_prepared(7);
  EXPECT_EQ(c->record_number, 2);
  tavik::textio::begin_statement("namelist read", 7);
  tavik::textio::prepare_transfer(7, Form::formatted, Direction::read);
  // Changing from writing to reading on a device acts like a rewind: the count of 2 returns to 0
  // and no direction is remembered.
  EXPECT_EQ(c->record_number, 0);
  EXPECT_EQ(c->last_direction, Direction::none);
  EXPECT_FALSE(c->truncate_pending);
}

struct CheckCase {
  const char* what;
  OpenSpecifiers specifiers;
  // Form and direction are what the transfer asks for; they are held against what the specifiers
  // connected.
  Form form;
  Direction direction;
  bool eof_seen;
  // The whole expected first line, or an empty string when the transfer must pass.
  const char* headline;
};

TEST_F(Units, TransferChecks) {
  write_file("in", "x\n");
  const CheckCase cases[] = {
      {"write to a read-only unit", specifiers({{"file", "in"}, {"action", "READ"}}),
       Form::formatted, Direction::write, false,
       "PGFIO-F-204/t/unit=7/illegal use of a read-only file."},
      {"read from a write-only unit", specifiers({{"file", "in"}, {"action", "WRITE"}}),
       Form::formatted, Direction::read, false,
       "PGFIO-F-214/t/unit=7/READ not allowed for write-only file."},
      {"read after end of file", specifiers({{"file", "in"}}), Form::formatted, Direction::read,
       true, "PGFIO-F-252/t/unit=7/operation attempted after end of file."},
      {"formatted transfer on an unformatted unit",
       specifiers({{"file", "in"}, {"form", "UNFORMATTED"}}), Form::formatted, Direction::write,
       false, "PGFIO-F-215/t/unit=7/formatted/unformatted file conflict."},
      {"readwrite unit passes", specifiers({{"file", "in"}}), Form::formatted, Direction::read,
       false, ""},
  };
  for (const CheckCase& k : cases) {
    // Unit 7 and the file "in" serve all cases, so the earlier connection must go before the next
    // connect.
    tavik::textio::reset_unit_table();
    tavik::textio::open_unit(7, k.specifiers);
    // The flag is set by hand, so no case has to read the file to its end first.
    tavik::textio::find_unit(7)->eof_seen = k.eof_seen;
    EXPECT_EQ(headline([&] {
                // The statement's name appears between the slashes of the headline, hence "/t/" in
                // the expected texts.
                tavik::textio::begin_statement("t", 7);
                tavik::textio::prepare_transfer(7, k.form, k.direction);
              }),
              k.headline)
        << k.what;
  }
  // The case with the form conflict has a writable file and a write, so this also shows that the
  // checks come before any pending cut is made.
  EXPECT_EQ(read_file("in"), "x\n");
}

TEST_F(Units, StandardOutputUnitRefusesReads) {
  EXPECT_EQ(headline([] {
              tavik::textio::begin_statement("namelist read", 6);
              tavik::textio::prepare_transfer(6, Form::formatted, Direction::read);
            }),
            "PGFIO-F-214/namelist read/unit=6/READ not allowed for write-only file.");
}

TEST_F(Units, FailedDefaultConnectionLeavesNoUnit) {
  setenv("FOR100", "", 1);
  auto r = capture_failure([] { write_prepared(100); });
  EXPECT_EQ(r.status, 127);
  // A host error leaves the place after "PGFIO-F-" empty and puts its number at the end of the
  // line. There is no file name line, because no connection came about.
  EXPECT_EQ(r.err,
            "PGFIO/stdio: No such file or directory\n"
            "PGFIO-F-/list-directed write/unit=100/error code returned by host stdio - 2.\n"
            " In source file TAVIK, at line number 50\n");
  // A half-made entry left behind would be found by the next transfer and used as if it were
  // connected.
  EXPECT_EQ(tavik::textio::find_unit(100), nullptr);
  unsetenv("FOR100");
  // The environment is consulted anew for each default connection, so the same unit now gets its
  // ordinary name.
  EXPECT_EQ(write_prepared(100).name, "fort.100");
}

TEST_F(Units, DefaultConnectionForAReadNeedsTheFile) {
  EXPECT_EQ(headline([] {
              tavik::textio::begin_statement("namelist read", 7);
              // A write may create the default file, but a read may not, so the missing file is
              // reported as if status OLD had been given.
              tavik::textio::prepare_transfer(7, Form::formatted, Direction::read);
            }),
            "PGFIO-F-209/namelist read/unit=7/'OLD' specified for file which does not exist.");
}

TEST_F(Units, ResetForgetsConnections) {
  write_prepared(100);
  tavik::textio::open_unit(7, specifiers({{"file", "a"}}));
  // A changed count on a standard unit shows that the reset puts units back to their starting
  // state as well as removing connections.
  tavik::textio::find_unit(6)->record_number = 9;
  tavik::textio::reset_unit_table();
  EXPECT_EQ(tavik::textio::find_unit(100), nullptr);
  EXPECT_EQ(tavik::textio::find_unit(7), nullptr);
  EXPECT_EQ(tavik::textio::find_unit(6)->record_number, 0);
}

}  // namespace
