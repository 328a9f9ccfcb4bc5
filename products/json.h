// A small reader of JSON text (RFC 8259) into a tree of values, for the files tavik-grid reads
// (a GeoJSON area to cover).
#pragma once

#include <string>
#include <vector>

namespace tavik::products::json {

struct Value {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0.0;
  std::string string;
  std::vector<Value> items;       // an array's values; an object's values, in order
  std::vector<std::string> keys;  // an object's names, one for each of its items

  // The value of an object's member of that name (the last one when it repeats), or nullptr.
  const Value* member(const std::string& name) const;
  // An object member's text, or "" when there is no such member or it is not a string.
  std::string text_of(const std::string& name) const;
};

// Reads the whole text as one JSON value. On a syntax error returns false and says what and on
// which line in `error`. Arrays and objects may nest 200 deep.
bool parse(const std::string& text, Value& value, std::string& error);

}  // namespace tavik::products::json
