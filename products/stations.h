// The stations that --locate reads: comma-separated text whose header row names the columns
// lat and lon (or latitude and longitude, in any case); every other column is passed through
// as written. Fields may be quoted ("Oslo, Blindern"), lines may end in CR LF, empty lines are
// passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::products {

// A coordinate's value from its text (blanks around it and a leading '+' allowed, and the
// quotes of a quoted field): "" with the value, or why the text is none: empty, not a number,
// not finite, or for a latitude outside [-90, 90]. Longitudes may take any finite value.
std::string coordinate_value(std::string_view text, bool latitude, double& value);

class StationReader {
 public:
  // Reads the header row of text (the whole input, which must outlive the reader); error()
  // says what is wrong with it.
  explicit StationReader(std::string_view text);

  // "" while every row so far was sound; else "line N: ..." or "line N, column K (NAME): ...".
  const std::string& error() const { return error_; }

  // The line the last record read (or the one in error) starts on.
  int64_t line() const { return record_line_; }

  // The header row as written, without its line end.
  std::string_view header() const { return header_; }

  // The next station: its row as written, without its line end, and its coordinates. False at
  // the end of the text or at a row in error (then error() says why).
  bool next(std::string_view& row, double& lat, double& lon);

  // Passes over up to n stations without looking at their fields; how many it passed. A
  // quoted field left open is an error.
  int64_t skip(int64_t n);

  // Where the next record starts; a copy of the reader resumed there reads on from it.
  struct Mark {
    std::size_t at;
    int64_t line;
  };
  Mark mark() const { return {at_, line_}; }
  void resume(Mark m) {
    at_ = m.at;
    line_ = m.line;
  }

 private:
  // The next record from at_: its text, and its fields when asked; false at the end or on an
  // open quote.
  bool record(std::string_view& row, bool fields = true);
  // Finds the coordinate columns among the header's fields.
  void find_columns();
  void fail(const std::string& why);
  void fail_in_column(std::size_t column, const std::string& why);

  std::string_view text_;
  std::size_t at_ = 0;
  int64_t line_ = 1;         // the line the next record starts on
  int64_t record_line_ = 0;  // the line the current record started on
  std::vector<std::string_view> fields_;
  std::vector<std::string> names_;  // the header's fields, trimmed and unquoted
  std::size_t lat_ = 0, lon_ = 0;   // their columns
  std::string_view header_;
  std::string error_;
};

}  // namespace tavik::products
