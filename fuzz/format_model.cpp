// The expectations of the format_compile check, formed without the writer: the text of each
// field, and the walk of a compiled format over a list of items.
#include "fuzz/format_model.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavik_fuzz::detail {

namespace {

using tavik::textio::detail::FormatEntry;
using tavik::textio::detail::FormatOp;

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

std::vector<Item> walk_items(const std::vector<FormatEntry>& e, int n, bool wrong_last) {
  std::vector<Item> items;
  std::size_t pos = 0;
  for (int k = 0; k < n; ++k) {
    int ends = 0;
    while (e[pos].op == FormatOp::end && ends < 2) {
      ++ends;
      pos = static_cast<std::size_t>(e[pos].w);
    }
    if (e[pos].op == FormatOp::end) {
      items.push_back(Item::chars);
      continue;
    }
    const FormatOp op = e[pos++].op;
    int type = op == FormatOp::a || op == FormatOp::a_width   ? 0
               : op == FormatOp::i || op == FormatOp::i_width ? 1
                                                              : 2;
    if (k == n - 1 && wrong_last) type = (type + 1) % 3;
    items.push_back(type == 0 ? Item::chars : type == 1 ? Item::integer : Item::real);
  }
  return items;
}

// The walk as the writer does it: each item takes the next data edit descriptor; the end
// entry writes the record and reverts, and meeting it twice for one item is 246; an item of
// the wrong type is 235, I or F without a width 234; the end of the statement writes the
// record unless it has just been written.
Walk model_walk(const std::vector<FormatEntry>& e, const std::vector<Item>& items) {
  Walk walk;
  std::size_t pos = 0;
  int64_t record = 0;  // width of the record being built
  bool ended = false;
  const auto write_record = [&] {
    ++walk.records;
    walk.bytes += record + 1;
    record = 0;
    ended = true;
  };
  for (Item item : items) {
    bool end_met = false;
    while (e[pos].op == FormatOp::end) {
      if (end_met) {
        walk.code = 246;
        return walk;
      }
      end_met = true;
      write_record();
      pos = static_cast<std::size_t>(e[pos].w);
    }
    const FormatEntry& d = e[pos++];
    const bool is_a = d.op == FormatOp::a || d.op == FormatOp::a_width;
    if (item == Item::chars && !is_a) walk.code = 235;
    if (item == Item::integer)
      walk.code = d.op == FormatOp::i ? 234 : d.op != FormatOp::i_width ? 235 : 0;
    if (item == Item::real)
      walk.code = d.op == FormatOp::f ? 234 : d.op != FormatOp::f_width ? 235 : 0;
    if (walk.code != 0) return walk;
    record += d.op == FormatOp::a ? kLabelLen : d.w;
    ended = false;
  }
  if (e[pos].op == FormatOp::end || !ended) write_record();
  return walk;
}

std::string check_fields(const std::vector<FormatEntry>& entries, const std::string& file,
                         int32_t int_value, float real_value) {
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

}  // namespace tavik_fuzz::detail
