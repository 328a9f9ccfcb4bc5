// The stations' text: records and fields (with quotes), the header's coordinate columns, and
// each coordinate checked, an error naming its line and column.
#include "products/stations.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>
#include <tuple>

namespace tavik::products {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A field's text without blanks around it and without the quotes of a quoted field.
std::string_view bare(std::string_view field) {
  std::string_view s = trimmed(field);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = trimmed(s.substr(1, s.size() - 2));
  return s;
}

bool names(std::string_view name, const char* short_name, const char* long_name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == short_name || lower == long_name;
}

}  // namespace

std::string coordinate_value(std::string_view text, bool latitude, double& value) {
  const std::string_view shown = bare(text);
  if (shown.empty()) return "empty";
  std::string_view digits = shown;
  if (digits.front() == '+' && digits.size() > 1 && digits[1] != '-' && digits[1] != '+')
    digits.remove_prefix(1);
  double v = 0.0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (r.ptr != digits.data() + digits.size() || r.ec == std::errc::invalid_argument)
    return "'" + std::string(shown) + "' is not a number";
  // Beyond the range of doubles: infinite when too large, 0 or a subnormal when too small.
  if (r.ec == std::errc::result_out_of_range) v = std::strtod(std::string(digits).c_str(), nullptr);
  if (!std::isfinite(v)) return "'" + std::string(shown) + "' is not a finite number";
  if (latitude && (v < -90.0 || v > 90.0))
    return "'" + std::string(shown) + "' is outside [-90, 90]";
  value = v;
  return "";
}

StationReader::StationReader(std::string_view text) : text_(text) {
  // A byte-order mark before the header belongs to the file, not to its first name.
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
  std::string_view row;
  if (!record(row)) {
    if (error_.empty())
      error_ = "line 1: no header row: the first line must name the columns lat and lon";
    return;
  }
  header_ = row;
  for (std::string_view field : fields_) names_.emplace_back(bare(field));
  find_columns();
}

void StationReader::find_columns() {
  const struct {
    const char *short_name, *long_name, *what;
    std::size_t* column;
  } wanted[2] = {{"lat", "latitude", "latitude", &lat_}, {"lon", "longitude", "longitude", &lon_}};
  for (const auto& w : wanted) {
    bool found = false;
    for (std::size_t k = 0; k < names_.size() && error_.empty(); ++k) {
      if (!names(names_[k], w.short_name, w.long_name)) continue;
      if (found) {
        fail("columns " + std::to_string(*w.column + 1) + " (" + names_[*w.column] + ") and " +
             std::to_string(k + 1) + " (" + names_[k] + ") both name the " + w.what);
      }
      *w.column = k;
      found = true;
    }
    if (!found && error_.empty())
      fail(std::string("no column ") + w.short_name + " or " + w.long_name);
  }
}

// Fields are separated by commas; a field that starts with a quote runs to the next lone
// quote (a doubled one is a quote within it), over commas and line ends.
bool StationReader::record(std::string_view& row, bool fields) {
  const std::size_t size = text_.size();
  while (at_ < size) {
    const std::size_t start = at_;
    record_line_ = line_;
    fields_.clear();
    std::size_t field = start, i = start;
    bool quoted = false;
    for (; i < size; ++i) {
      const char c = text_[i];
      if (quoted) {
        if (c == '"' && i + 1 < size && text_[i + 1] == '"') {
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else if (c == '\n') {
          ++line_;
        }
      } else if (c == '"' && i == field) {
        quoted = true;
      } else if (c == ',') {
        if (fields) fields_.push_back(text_.substr(field, i - field));
        field = i + 1;
      } else if (c == '\n') {
        break;
      }
    }
    if (quoted) {
      fail("a quoted field is not closed");
      return false;
    }
    std::size_t end = i;
    at_ = i < size ? i + 1 : size;
    if (i < size) ++line_;
    if (end > field && text_[end - 1] == '\r') --end;
    if (fields) fields_.push_back(text_.substr(field, end - field));
    row = text_.substr(start, end - start);
    if (!row.empty()) return true;  // an empty line is no record
  }
  return false;
}

int64_t StationReader::skip(int64_t n) {
  std::string_view row;
  int64_t k = 0;
  while (k < n && error_.empty() && record(row, false)) ++k;
  return k;
}

bool StationReader::next(std::string_view& row, double& lat, double& lon) {
  if (!error_.empty() || !record(row)) return false;
  if (fields_.size() != names_.size()) {
    fail(std::to_string(fields_.size()) + (fields_.size() == 1 ? " column" : " columns") +
         ", the header has " + std::to_string(names_.size()));
    return false;
  }
  for (const auto& [column, value, latitude] :
       {std::tuple{lat_, &lat, true}, std::tuple{lon_, &lon, false}}) {
    const std::string why = coordinate_value(fields_[column], latitude, *value);
    if (!why.empty()) {
      fail_in_column(column, why);
      return false;
    }
  }
  return true;
}

void StationReader::fail(const std::string& why) {
  error_ = "line " + std::to_string(record_line_) + ": " + why;
}

void StationReader::fail_in_column(std::size_t column, const std::string& why) {
  error_ = "line " + std::to_string(record_line_) + ", column " + std::to_string(column + 1) +
           " (" + names_[column] + "): " + why;
}

}  // namespace tavik::products
