// The JSON reader: a recursive descent over the text, numbers by the C library's strtod (the
// program keeps the "C" locale), strings with their escapes decoded to UTF-8.
#include "products/json.h"

#include <cstdlib>
#include <cstring>

namespace tavik::products::json {

// Turns JSON text into a tree of Value nodes and looks up members in it. parse() resets the
// caller's Value and runs a Reader, whose methods share one position in the text: value() picks
// the kind by the first character, and array() and object() call it again for their contents. A
// failure passes back as false through the callers to parse(), which reports the message with its
// line.
const Value* Value::member(const std::string& name) const {
  if (kind != Kind::object) return nullptr;
  // Searching from the back lets the last of several equal names win; k is tested before it is
  // lowered, so the unsigned index does not wrap at 0.
  for (std::size_t k = keys.size(); k-- > 0;)
    if (keys[k] == name) return &items[k];
  return nullptr;
}

std::string Value::text_of(const std::string& name) const {
  const Value* v = member(name);
  return v != nullptr && v->kind == Kind::string ? v->string : "";
}

namespace {

// The outermost value has depth 0, so 200 arrays or objects can be open at once and the 201st
// fails, which bounds the recursion.
constexpr int kDeepest = 200;

class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}

  bool document(Value& v) {
    if (!value(v, 0)) return false;
    blanks();
    return at_ == s_.size() || fail("text after the end of the value");
  }
  std::string error() const { return "line " + std::to_string(line_) + ": " + error_; }

 private:
  // Keeps the first message, and returns false so that a caller can return the call itself.
  bool fail(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  void blanks() {
    for (; at_ < s_.size(); ++at_) {
      const char c = s_[at_];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      if (c == '\n') ++line_;
    }
  }
  // Blanks are skipped even without a match, so the caller can then test for another character at
  // the same place.
  bool take(char c) {
    blanks();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Compares only the word's own length: truex passes here, and the x left over fails in the
  // caller.
  bool word(const char* w) {
    const std::size_t n = std::strlen(w);
    if (s_.compare(at_, n, w) != 0) return fail("not a JSON value");
    at_ += n;
    return true;
  }

  bool value(Value& v, int depth) {
    blanks();
    if (at_ >= s_.size()) return fail("the text ends where a value should be");
    const char c = s_[at_];
    if (c == '{' || c == '[') {
      if (depth >= kDeepest) return fail("arrays and objects nest too deep");
      ++at_;
      return c == '{' ? object(v, depth + 1) : array(v, depth + 1);
    }
    if (c == '"') {
      v.kind = Value::Kind::string;
      return string(v.string);
    }
    if (c == 't' || c == 'f') {
      v.kind = Value::Kind::boolean;
      v.boolean = c == 't';
      return word(c == 't' ? "true" : "false");
    }
    // No kind is set, because each Value arrives fresh and so is already null.
    if (c == 'n') return word("null");
    v.kind = Value::Kind::number;
    return number(v.number);
  }

  bool array(Value& v, int depth) {
    v.kind = Value::Kind::array;
    // The loop demands a value after each comma, so the empty array is settled first; [1,] fails.
    if (take(']')) return true;
    do {
      v.items.emplace_back();
      if (!value(v.items.back(), depth)) return false;
    } while (take(','));
    return take(']') || fail("expected ',' or ']' in an array");
  }

  bool object(Value& v, int depth) {
    v.kind = Value::Kind::object;
    if (take('}')) return true;
    do {
      // string() steps over the opening quote unchecked, so the position must be brought to it and
      // tested here.
      blanks();
      v.keys.emplace_back();
      if (at_ >= s_.size() || s_[at_] != '"') return fail("expected a member's name in quotes");
      if (!string(v.keys.back())) return false;
      if (!take(':')) return fail("expected ':' after a member's name");
      // One item for each name keeps keys and items in step, which member() relies on.
      v.items.emplace_back();
      if (!value(v.items.back(), depth)) return false;
    } while (take(','));
    return take('}') || fail("expected ',' or '}' in an object");
  }

  // The number's text as the grammar has it, then its value.
  bool number(double& out) {
    const std::size_t start = at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    // A leading 0 stands alone: 012 reads as 0, and the caller then fails on the 12.
    if (at_ < s_.size() && s_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return fail("not a JSON value");
    }
    if (at_ < s_.size() && s_[at_] == '.' && (++at_, !digits())) return fail("a bad number");
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      if (!digits()) return fail("a bad number");
    }
    // The grammar was checked above, so strtod never sees the forms it would also take, such as
    // hexadecimal, inf or nan.
    out = std::strtod(s_.substr(start, at_ - start).c_str(), nullptr);
    return true;
  }

  // Appends one code point as one to four bytes, six bits in each continuation byte: 0xE9 becomes
  // C3 A9.
  static void utf8(std::string& out, unsigned long c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  bool hex4(unsigned long& c) {
    if (at_ + 4 > s_.size()) return fail("a bad \\u escape");
    c = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[at_++];
      const char* digits = "0123456789abcdef";
      const char* p = h != '\0' ? std::strchr(digits, h | 0x20) : nullptr;
      if (p == nullptr) return fail("a bad \\u escape");
      c = c * 16 + static_cast<unsigned long>(p - digits);
    }
    return true;
  }

  bool escape(std::string& out) {
    if (at_ >= s_.size()) return fail("the text ends inside a string");
    const char e = s_[at_++];
    const char* from = "\"\\/bfnrt";
    const char* to = "\"\\/\b\f\n\r\t";
    // The test for a null character is needed because strchr would find the terminator of from and
    // accept it as an escape.
    if (const char* p = e != '\0' ? std::strchr(from, e) : nullptr; p != nullptr) {
      out += to[p - from];
      return true;
    }
    if (e != 'u') return fail("a bad escape in a string");
    unsigned long c;
    if (!hex4(c)) return false;
    // A high surrogate and its low one make one code point beyond the basic plane.
    if (c >= 0xD800 && c < 0xDC00 && s_.compare(at_, 2, "\\u") == 0) {
      at_ += 2;
      unsigned long low;
      if (!hex4(low)) return false;
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      } else {
        utf8(out, c);
        c = low;
      }
    }
    utf8(out, c);
    return true;
  }

  bool string(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == '"') return true;
      // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as control
      // characters.
      if (static_cast<unsigned char>(c) < 0x20) return fail("a control character in a string");
      if (c != '\\') {
        out += c;
      } else if (!escape(out)) {
        return false;
      }
    }
    return fail("the text ends inside a string");
  }

  const std::string& s_;
  std::size_t at_ = 0;
  // Only blanks() advances it, which is enough because a raw line break inside a string is an
  // error.
  long line_ = 1;
  std::string error_;
};

}  // namespace

bool parse(const std::string& text, Value& value, std::string& error) {
  Reader reader(text);
  // Clears old content even if reading then fails; after a failure the tree may be partly filled,
  // so use it only when the result is true.
  value = Value{};
  if (reader.document(value)) return true;
  error = reader.error();
  return false;
}

}  // namespace tavik::products::json
