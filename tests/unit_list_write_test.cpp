// The list-directed writer in process: records of unit 100 in a temporary directory and the
// record breaks at column 79.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "support/allocation_count.h"
#include "support/run_tavik.h"
#include "support/text_layer_fixture.h"
#include "textio/list_write_detail.h"
#include "textio/report.h"
#include "textio/testing.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace {

using Item = std::variant<int32_t, float>;

// Unit 100 connects by default to fort.100 in a fresh directory that is the working directory;
// statements are located at line 120.
class ListWrite : public tavik_test::TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    at(120);
  }

  static void statement(const std::vector<Item>& items) {
    tavik::textio::list_write_begin(100);
    for (const Item& item : items) {
      if (std::holds_alternative<int32_t>(item)) {
        tavik::textio::list_write_int(std::get<int32_t>(item));
      } else {
        tavik::textio::list_write_real(std::get<float>(item));
      }
    }
    tavik::textio::list_write_end();
  }

  // Everything written to unit 100: closing the connections flushes the stream.
  std::string file() {
    tavik::textio::reset_unit_table();
    return tavik_test::read_file(path("fort.100"));
  }
};

struct RecordCase {
  std::vector<Item> items;
  std::string text;  // the records, newlines included
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const RecordCase kRecordCases[] = {
    {{1, 1, 12.5f, -97.25f}, "            1            1    12.50000       -97.25000    \n"},
    {{1, 2, 0.001234f, 262.75f}, "            1            2   1.2340000E-03    262.7500    \n"},
    {{91, 181, 0.0f, -0.0f}, "           91          181    0.000000        0.000000    \n"},
    {{3, 1, kNaN, 360.0f}, "            3            1             NaN    360.0000    \n"},
    {{INT32_MIN, INT32_MAX, -std::numeric_limits<float>::infinity(), 1.4e-45f},
     "  -2147483648   2147483647            -Inf   1.4012985E-45\n"},
    // No items: one record holding one blank.
    {{}, " \n"},
    // Six integers fit in 78 columns; the seventh would end in column 91.
    {{1, 2, 3, 4, 5, 6},
     "            1            2            3            4            5            6\n"},
    {{1, 2, 3, 4, 5, 6, 7},
     "            1            2            3            4            5            6 \n"
     "            7\n"},
    // Six reals: the fifth would end in column 80; the separator stays on the first record.
    {{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f},
     "    1.000000        2.000000        3.000000        4.000000     \n"
     "    5.000000        6.000000    \n"},
    // Thirteen integers: a second break after the next six.
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
     "            1            2            3            4            5            6 \n"
     "            7            8            9           10           11           12 \n"
     "           13\n"},
};

TEST_F(ListWrite, RecordsOfTheStatements) {
  std::string expected;
  for (const RecordCase& c : kRecordCases) {
    statement(c.items);
    expected += c.text;
  }
  EXPECT_EQ(file(), expected);
}

TEST_F(ListWrite, EveryStatementCountsOneRecord) {
  for (int k = 1; k <= 3; ++k) {
    statement({k, 1, 0.5f, 0.25f});
    const tavik::textio::Connection* c = tavik::textio::find_unit(100);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->record_number, k);
  }
}

TEST_F(ListWrite, StatementsOnAConnectedUnitAllocateNothing) {
  statement({1, 1, 12.5f, -97.25f});  // connects unit 100
  const long before = tavik_test::allocation_count();
  for (int k = 0; k < 100; ++k) {
    tavik::textio::list_write_begin(100);
    tavik::textio::list_write_int(k);
    tavik::textio::list_write_int(-k);
    tavik::textio::list_write_real(0.001234f * static_cast<float>(k));
    tavik::textio::list_write_real(360.0f - static_cast<float>(k));
    tavik::textio::list_write_end();
  }
  EXPECT_EQ(tavik_test::allocation_count() - before, 0);
}

// Pieces of any length: a separator that would be the 80th character starts the new record
// itself, and a piece longer than a line is never moved out of an empty record.
TEST_F(ListWrite, RecordBreaksBeforeSeparatorAndLongPieces) {
  const std::string a(77, 'a');
  const std::string c(100, 'c');
  tavik::textio::list_write_begin(100);
  tavik::textio::detail::write_item(a.data(), 77);  // columns 2 to 78
  tavik::textio::detail::write_item("b", 1);        // column 79
  tavik::textio::detail::write_item(" ", 1);        // would be column 80: new record
  tavik::textio::detail::write_item("d", 1);
  tavik::textio::detail::write_record();
  tavik::textio::detail::write_record();             // just ended: nothing
  tavik::textio::detail::write_item(c.data(), 100);  // into an empty record: stays
  tavik::textio::detail::write_item("e", 1);
  tavik::textio::detail::write_record();
  tavik::textio::end_statement();
  EXPECT_EQ(file(), " " + a + "b\n" + "  d\n" + " " + c + "\n e\n");
}

}  // namespace
