// format_compile fed arbitrary format texts, followed by one formatted write statement.
//
// Properties, besides no crash, no hang and no access out of bounds:
// - the compiled format is either one error marker with a code of the compiler, or data edit
//   descriptors with sound operands followed by one end entry whose reversion point lies
//   before it; compiling the same text again gives the same entries;
// - a rejected format fails the write statement at its beginning with the marker's code, and
//   nothing of that statement reaches the file;
// - an accepted format, given one item of the matching type for each of its descriptors,
//   writes exactly one record: the fields side by side, each as wide as its descriptor, the
//   character fields as placed by A editing, the integers and reals showing their values.
//   (I and F without a width are compiled but not edited: the item fails with 234 and
//   nothing is written.)
// - an accepted format given a longer list of items writes the records and fails with the
//   code that a model of the walk gives: reversion at the end of the format, 235 for an item
//   of the wrong type, 234 for I or F without a width, 246 for an endless scan.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/format_model.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "textio/format_detail.h"
#include "textio/report.h"
#include "textio/testing.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace tavik_fuzz {

namespace {

using detail::Item;
using detail::kLabelLen;
using detail::Walk;
using tavik::textio::detail::FormatEntry;
using tavik::textio::detail::FormatOp;

// Records wider than this are not written: the check is about the compiler and the layout,
// and a format may ask for fields of two thousand million characters.
constexpr int64_t kMaxRecord = 1 << 16;

std::vector<FormatEntry> compiled_entries() {
  const tavik::textio::detail::CompiledFormat& f = tavik::textio::detail::compiled_format();
  std::vector<FormatEntry> out;
  for (std::size_t i = 0; i < f.size(); ++i) out.push_back(f[i]);
  return out;
}

bool same_entries(const std::vector<FormatEntry>& a, const std::vector<FormatEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].op != b[i].op || a[i].w != b[i].w || a[i].d != b[i].d) return false;
  }
  return true;
}

bool is_compile_code(int32_t code) {
  switch (code) {
    case 210:
    case 221:
    case 222:
    case 226:
    case 234:
    case 240:
    case 241:
    case 249:
    case 250:
    case 251:
      return true;
    default:
      return false;
  }
}

// The shape of the entry list; empty when sound.
std::string shape_error(const std::vector<FormatEntry>& e) {
  if (e.empty()) return "empty entry list";
  if (e[0].op == FormatOp::error) {
    if (e.size() != 1) return "error marker with other entries";
    if (!is_compile_code(e[0].w)) return "compile code " + std::to_string(e[0].w);
    return "";
  }
  for (std::size_t i = 0; i + 1 < e.size(); ++i) {
    switch (e[i].op) {
      case FormatOp::a_width:
      case FormatOp::i_width:
      case FormatOp::f_width:
        if (e[i].w < 1 || e[i].d < 0) return "descriptor operands out of range";
        break;
      case FormatOp::a:
      case FormatOp::i:
      case FormatOp::f:
        break;
      default:
        return "end or error entry before the last entry";
    }
  }
  const FormatEntry& end = e.back();
  if (end.op != FormatOp::end) return "no end entry last";
  if (end.w < 0 || static_cast<std::size_t>(end.w) >= e.size()) return "reversion point outside";
  if (end.w != 0 && static_cast<std::size_t>(end.w) + 1 >= e.size()) {
    return "reversion point at the end entry";
  }
  return "";
}

// Item values chosen by the text, so that fields of every kind are met.
uint64_t hash_of(const uint8_t* data, std::size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

// What one formatted write statement on unit 100 left.
struct Written {
  bool completed = false;
  int32_t code = 0;  // the failure's code when not completed
  int64_t record_number = 0;
  std::string file;     // fort.100 with the stream flushed
  std::string trouble;  // set when the statement could not be observed
};

Written write_statement(const char* text, std::size_t size, const std::vector<Item>& items,
                        int32_t int_value, float real_value) {
  Written w;
  tavik::textio::reset_layer();
  std::remove("fort.100");
  tavik::textio::format_compile(text, size);
  w.completed = detail::run_statements([&] {
    tavik::textio::set_statement_location(197, "TAVIK", 5);
    tavik::textio::format_write_begin(100);
    for (Item item : items) {
      switch (item) {
        case Item::chars:
          tavik::textio::format_write_chars(detail::kLabel, kLabelLen);
          break;
        case Item::integer:
          tavik::textio::format_write_int(int_value);
          break;
        case Item::real:
          tavik::textio::format_write_real(real_value);
          break;
      }
    }
    tavik::textio::format_write_end();
  });
  w.code = w.completed ? 0 : tavik::textio::last_failure_code();
  tavik::textio::detail::compiled_format().clear();  // a failed statement leaves its format behind
  const tavik::textio::Connection* unit = tavik::textio::find_unit(100);
  if (unit == nullptr) {
    w.trouble = "unit 100 not connected";
  } else {
    w.record_number = unit->record_number;
    if (std::fflush(unit->stream) != 0) w.trouble = "unit 100 cannot be flushed";
    bool exists = false;
    w.file = detail::read_whole_file("fort.100", &exists);
    if (!exists) w.trouble = "fort.100 missing";
  }
  tavik::textio::reset_layer();
  return w;
}

}  // namespace

std::string check_format_compile(const uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  tavik::textio::reset_layer();
  tavik::textio::format_compile(text, size);
  const std::vector<FormatEntry> entries = compiled_entries();
  if (const std::string e = shape_error(entries); !e.empty()) return "compiled format: " + e;
  tavik::textio::format_compile(text, size);
  if (!same_entries(entries, compiled_entries())) return "the same text compiled again differs";
  tavik::textio::detail::compiled_format().clear();

  // One item for each descriptor, and the record an accepted format then writes.
  const bool rejected = entries[0].op == FormatOp::error;
  std::vector<Item> items;
  int64_t record_len = 0;
  int64_t widest = kLabelLen;
  int32_t failing_code = rejected ? entries[0].w : 0;
  for (std::size_t i = 0; !rejected && i + 1 < entries.size(); ++i) {
    const FormatEntry& e = entries[i];
    const bool is_a = e.op == FormatOp::a || e.op == FormatOp::a_width;
    const bool is_i = e.op == FormatOp::i || e.op == FormatOp::i_width;
    items.push_back(is_a ? Item::chars : is_i ? Item::integer : Item::real);
    if ((e.op == FormatOp::i || e.op == FormatOp::f) && failing_code == 0) failing_code = 234;
    const int64_t width = e.op == FormatOp::a ? kLabelLen : e.w;
    record_len += width;
    if (widest < width) widest = width;
  }
  if (record_len > kMaxRecord) return "";

  const uint64_t h = hash_of(data, size);
  const auto int_value = static_cast<int32_t>(static_cast<uint32_t>(h >> 32));
  float real_value;
  const auto bits = static_cast<uint32_t>(h);
  // Mostly moderate reals, sometimes any bit pattern (NaN, infinities, subnormals).
  if ((h >> 60) == 0) {
    std::memcpy(&real_value, &bits, sizeof real_value);
  } else {
    real_value = static_cast<float>(static_cast<int32_t>(bits)) / 65536.0f;
  }

  const Written w = write_statement(text, size, items, int_value, real_value);
  if (!w.trouble.empty()) return w.trouble;
  if (w.record_number != 1) return "record number " + std::to_string(w.record_number);
  if (failing_code != 0) {
    if (w.completed) return "statement completed; expected code " + std::to_string(failing_code);
    if (w.code != failing_code) {
      return "failed with " + std::to_string(w.code) + ", expected " + std::to_string(failing_code);
    }
    if (!w.file.empty()) {
      return "a failed statement wrote " + std::to_string(w.file.size()) + " bytes";
    }
    if (rejected) return "";
  } else {
    if (!w.completed) return "accepted format failed with " + std::to_string(w.code);
    const std::string& file = w.file;
    if (static_cast<int64_t>(file.size()) != record_len + 1 || file.back() != '\n') {
      return "record of " + std::to_string(file.size()) + " bytes, expected " +
             std::to_string(record_len) + " and a newline";
    }
    if (std::string broken = detail::check_fields(entries, file, int_value, real_value);
        !broken.empty()) {
      return broken;
    }
  }

  // A longer item list that follows the descriptors through reversion, its last item of the
  // wrong type now and then (or the items met by a format without descriptors), against the
  // model of the walk.
  const std::vector<Item> echo_items =
      detail::walk_items(entries, static_cast<int>((h >> 8) % 7) + 1, ((h >> 16) & 3) == 0);
  if (static_cast<int64_t>(echo_items.size()) * widest > kMaxRecord) return "";
  const Walk expected = detail::model_walk(entries, echo_items);
  const Written v = write_statement(text, size, echo_items, int_value, real_value);
  if (!v.trouble.empty()) return v.trouble;
  if (v.completed != (expected.code == 0) || v.code != expected.code) {
    return "item list: code " + std::to_string(v.code) + ", the walk gives " +
           std::to_string(expected.code);
  }
  int64_t newlines = 0;
  for (char c : v.file) newlines += c == '\n';
  if (newlines != expected.records || static_cast<int64_t>(v.file.size()) != expected.bytes) {
    return "item list: " + std::to_string(newlines) + " records of " +
           std::to_string(v.file.size()) + " bytes, the walk gives " +
           std::to_string(expected.records) + " of " + std::to_string(expected.bytes);
  }
  return "";
}

}  // namespace tavik_fuzz
