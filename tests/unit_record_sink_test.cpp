// The record sink in process: sequences of statements in which the records of a unit are
// followed by other statements on that unit or another (a rewind, a formatted write, records
// of the other unit and back), run with the record area and on the stream's road; both leave
// the same files and record numbers. And the threaded run's entry for prepared records takes
// them only where the unit's records go to an area.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "run/records.h"
#include "run/source.h"
#include "support/text_layer_fixture.h"
#include "textio/list_record.h"
#include "textio/testing.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace {

namespace line = tavik::run::line;
using tavik_test::read_file;

// The run's record statement on unit at the all-points line: (k, unit, 12.5, -97.25).
void record(int32_t unit, int32_t k) {
  tavik::run::write_point(line::all_points, unit, k, unit, 12.5f, -97.25f);
}

void records(int32_t unit, int32_t first, int32_t count) {
  for (int32_t k = first; k < first + count; ++k) record(unit, k);
}

void echo_line(int32_t unit, int32_t value) {
  static const char format[] = "(a8,i5)";
  tavik::run::at_line(line::echo_IM);
  tavik::textio::format_compile(format, sizeof format - 1);
  tavik::textio::format_write_begin(unit);
  tavik::textio::format_write_chars("IM    = ", 8);
  tavik::textio::format_write_int(value);
  tavik::textio::format_write_end();
}

// What a sequence leaves: the record files and the record numbers of their units.
struct Left {
  std::map<std::string, std::string> files;
  std::map<int32_t, int64_t> record_numbers;
  bool operator==(const Left&) const = default;
};

class RecordSink : public tavik_test::TextLayerTest {
 protected:
  Left run(bool stream_road, const std::function<void()>& sequence) {
    std::remove("fort.100");
    std::remove("fort.110");
    tavik::textio::set_stream_road(stream_road);
    tavik::textio::reset_layer();
    sequence();
    Left left;
    for (const int32_t unit : {100, 110}) {
      if (const tavik::textio::Connection* c = tavik::textio::find_unit(unit))
        left.record_numbers[unit] = c->record_number;
    }
    tavik::textio::reset_layer();  // closes the files, which hands their last bytes over
    tavik::textio::set_stream_road(false);
    for (const char* name : {"fort.100", "fort.110"}) {
      if (std::FILE* f = std::fopen(name, "r")) {
        std::fclose(f);
        left.files[name] = read_file(name);
      }
    }
    return left;
  }
};

TEST_F(RecordSink, SequencesLeaveWhatTheStreamsRoadLeaves) {
  const struct {
    const char* name;
    std::function<void()> sequence;
  } cases[] = {
      // 3000 records (177000 bytes, within one area), then a rewind and more records: the
      // file is cut where the rewind left it.
      {"rewind_after_records",
       [] {
         records(100, 1, 3000);
         tavik::textio::rewind_unit(100);
         records(100, 1, 10);
       }},
      // A formatted write on the unit between records goes after them.
      {"formatted_write_between_records",
       [] {
         records(100, 1, 3000);
         echo_line(100, 91);
         records(100, 3001, 5);
       }},
      // Records of unit 110 between those of unit 100, across several areas, and back.
      {"units_in_turn",
       [] {
         records(100, 1, 20000);
         records(110, 1, 20000);
         records(100, 20001, 20000);
       }},
      // Whole blocks (4096 records are 59 blocks of 4 KiB), then a rewind and one record.
      {"whole_blocks_then_rewind",
       [] {
         records(100, 1, 4096);
         tavik::textio::rewind_unit(100);
         records(100, 1, 1);
       }},
      // A statement without items between the records.
      {"empty_statement",
       [] {
         records(100, 1, 100);
         tavik::run::at_line(line::all_points);
         tavik::textio::list_write_begin(100);
         tavik::textio::list_write_end();
         records(100, 101, 100);
       }},
  };
  for (const auto& c : cases) {
    const Left stream = run(true, c.sequence);
    const Left area = run(false, c.sequence);
    EXPECT_FALSE(stream.files.empty()) << c.name;
    EXPECT_TRUE(area == stream) << c.name;
  }
}

// Prepared records: taken on the area's road after the unit's first statement, as the
// statements they stand for; refused on the stream's road and before the unit is connected.
TEST_F(RecordSink, PreparedRecordsAsTheirStatements) {
  std::string band;
  for (int32_t k = 2; k <= 5000; ++k) {
    char text[tavik::textio::kPointRecordSize];
    tavik::textio::list_record_text(text, k, 100, 12.5f, -97.25f);
    band.append(text, sizeof text);
  }
  const int64_t count = static_cast<int64_t>(band.size() / tavik::textio::kPointRecordSize);
  std::map<bool, bool> taken;
  auto sequence = [&](bool stream_road) {
    return [&, stream_road] {
      EXPECT_FALSE(tavik::textio::list_write_records(100, band.data(), count,
                                                     tavik::textio::kPointRecordSize));
      record(100, 1);
      taken[stream_road] = tavik::textio::list_write_records(100, band.data(), count,
                                                             tavik::textio::kPointRecordSize);
      if (!taken[stream_road]) records(100, 2, 4999);
      records(110, 1, 3);
    };
  };
  const Left stream = run(true, sequence(true));
  const Left area = run(false, sequence(false));
  EXPECT_FALSE(taken[true]);
  EXPECT_TRUE(taken[false]);
  EXPECT_EQ(stream.record_numbers.at(100), 5000);
  EXPECT_TRUE(area == stream);
}

}  // namespace
