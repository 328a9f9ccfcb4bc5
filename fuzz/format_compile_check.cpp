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
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "textio/format.h"
#include "textio/report.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace tavik_fuzz {

namespace {

using textio::detail::FormatEntry;
using textio::detail::FormatOp;

// Records wider than this are not written: the check is about the compiler and the layout,
// and a format may ask for fields of two thousand million characters.
constexpr int64_t kMaxRecord = 1 << 16;

constexpr char kLabel[] = "GRID-LABEL";
constexpr int64_t kLabelLen = sizeof kLabel - 1;

std::vector<FormatEntry> compiled_entries() {
  const textio::detail::CompiledFormat& f = textio::detail::compiled_format();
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

bool all_of(const std::string& s, char c) {
  for (char x : s) {
    if (x != c) return false;
  }
  return true;
}

// An I field of width w with at least m digits: right-justified [-]digits, or w asterisks
// exactly when that text does not fit.
std::string check_i_field(const std::string& field, int32_t v, int32_t m) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%lld", std::llabs(static_cast<long long>(v)));
  const int64_t nd = v == 0 ? 0 : static_cast<int64_t>(std::strlen(digits));  // 0: no digits
  const int64_t shown = nd > m ? nd : m;
  const int64_t need = shown + (v < 0 ? 1 : 0);
  const int64_t w = static_cast<int64_t>(field.size());
  if (need > w) return all_of(field, '*') ? "" : "I field should be asterisks: " + field;
  std::string expected(static_cast<std::size_t>(w - need), ' ');
  if (v < 0) expected += '-';
  expected += std::string(static_cast<std::size_t>(shown - nd), '0');
  if (nd > 0) expected += digits;
  return field == expected ? "" : "I field " + field + " for " + std::to_string(v);
}

// An F field of width w with d fraction digits: the value rounded at d digits, or asterisks.
std::string check_f_field(const std::string& field, float x, int32_t d) {
  if (all_of(field, '*')) return "";  // when the value fits is the conversion's own rule
  if (std::isnan(x)) return field.find("NaN") != std::string::npos ? "" : "F field of NaN " + field;
  if (std::isinf(x)) return field.find("Inf") != std::string::npos ? "" : "F field of Inf " + field;
  std::size_t b = 0;
  while (b < field.size() && field[b] == ' ') ++b;
  const std::string text = field.substr(b);
  const std::size_t point = text.find('.');
  if (point == std::string::npos || text.size() - point - 1 != static_cast<std::size_t>(d)) {
    return "F field without " + std::to_string(d) + " fraction digits: " + field;
  }
  errno = 0;
  char* end = nullptr;
  const double shown = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return "F field not a number: " + field;
  const double half_step = d > 330 ? 0.0 : 0.5 * std::pow(10.0, -d);
  const double slack = std::fabs(static_cast<double>(x)) * 1e-15 + 1e-300;
  if (std::fabs(shown - static_cast<double>(x)) > half_step * (1 + 1e-12) + slack) {
    return "F field " + field + " is not the value rounded";
  }
  return "";
}

}  // namespace

std::string check_format_compile(const uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  detail::reset_layer();
  textio::format_compile(text, size);
  const std::vector<FormatEntry> entries = compiled_entries();
  if (const std::string e = shape_error(entries); !e.empty()) return "compiled format: " + e;
  textio::format_compile(text, size);
  if (!same_entries(entries, compiled_entries())) return "the same text compiled again differs";

  // The items the statement will give, and the record an accepted format writes.
  const bool rejected = entries[0].op == FormatOp::error;
  int64_t record_len = 0;
  int32_t failing_code = rejected ? entries[0].w : 0;
  for (std::size_t i = 0; !rejected && i + 1 < entries.size(); ++i) {
    const FormatEntry& e = entries[i];
    if (e.op == FormatOp::i || e.op == FormatOp::f) {
      failing_code = 234;
      break;
    }
    record_len += e.op == FormatOp::a ? kLabelLen : e.w;
  }
  if (record_len > kMaxRecord) {
    textio::detail::compiled_format().clear();
    return "";
  }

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

  std::remove("fort.100");
  const bool completed = detail::run_statements([&] {
    textio::set_statement_location(197, "TAVIK", 5);
    textio::format_write_begin(100);
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
      switch (entries[i].op) {
        case FormatOp::a_width:
        case FormatOp::a:
          textio::format_write_chars(kLabel, kLabelLen);
          break;
        case FormatOp::i_width:
        case FormatOp::i:
          textio::format_write_int(int_value);
          break;
        default:
          textio::format_write_real(real_value);
          break;
      }
    }
    textio::format_write_end();
  });
  const int32_t code = textio::last_failure_code();
  textio::detail::compiled_format().clear();  // a failed statement leaves its format behind
  const textio::Connection* unit = textio::find_unit(100);
  if (unit == nullptr) return "unit 100 not connected";
  const int64_t record_number = unit->record_number;
  if (std::fflush(unit->stream) != 0) return "unit 100 cannot be flushed";
  bool exists = false;
  const std::string file = detail::read_whole_file("fort.100", &exists);
  detail::reset_layer();
  if (!exists) return "fort.100 missing";
  if (record_number != 1) return "record number " + std::to_string(record_number);

  if (failing_code != 0) {
    if (completed) return "statement completed; expected code " + std::to_string(failing_code);
    if (code != failing_code) {
      return "failed with " + std::to_string(code) + ", expected " + std::to_string(failing_code);
    }
    if (!file.empty()) return "a failed statement wrote " + std::to_string(file.size()) + " bytes";
    return "";
  }
  if (!completed) return "accepted format failed with " + std::to_string(code);
  if (static_cast<int64_t>(file.size()) != record_len + 1 || file.back() != '\n') {
    return "record of " + std::to_string(file.size()) + " bytes, expected " +
           std::to_string(record_len) + " and a newline";
  }
  int64_t column = 0;
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    const FormatEntry& e = entries[i];
    const int64_t width = e.op == FormatOp::a ? kLabelLen : e.w;
    const std::string field =
        file.substr(static_cast<std::size_t>(column), static_cast<std::size_t>(width));
    column += width;
    std::string broken;
    switch (e.op) {
      case FormatOp::a:
        broken = field == kLabel ? "" : "A field " + field;
        break;
      case FormatOp::a_width: {
        const std::string expected =
            e.w > kLabelLen ? std::string(static_cast<std::size_t>(e.w - kLabelLen), ' ') + kLabel
                            : std::string(kLabel, static_cast<std::size_t>(e.w));
        broken = field == expected ? "" : "A" + std::to_string(e.w) + " field " + field;
        break;
      }
      case FormatOp::i_width:
        broken = check_i_field(field, int_value, e.d);
        break;
      default:
        broken = check_f_field(field, real_value, e.d);
        break;
    }
    if (!broken.empty()) return broken;
  }
  return "";
}

}  // namespace tavik_fuzz
