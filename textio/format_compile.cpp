// format_compile: turns the text of a format into the entry list the writer walks.
//
// The writer edits character items with A, integers with I and reals with F; these three
// descriptors, commas, groups in parentheses and the closing parenthesis of the outer pair
// are compiled. The other constructs of the format language are recognised and rejected with
// code 234 ("invalid edit descriptor"): the descriptors written with B, D, E, G, H, L, O, P,
// Q, R, S, T, X and Z, quoted strings (' and "), the slash, the colon, the dollar sign, signed
// numbers (scale factors), repeat counts before descriptors and groups, and a width of 0 (the
// minimal-width form). The letters C, J, K, M, N, U, V, W and Y give 226, and every character
// outside the format language (control characters other than tab and carriage return, NUL,
// bytes above 127, '*', ';' and the like) gives 251.
//
// Descriptors need not be separated by commas ("(a8i5)" compiles like "(a8,i5)"), but a comma
// must stand between two items: a leading, doubled or trailing comma gives 221. A point where
// no I or F width precedes it gives 221, and so does a number that does not fit 32 bits.
// A compiled I without width, or F without width, is rejected with 234 when an item meets it.
// When the entry list cannot be allocated the result is 210, as for the record buffer.
// When the text ends inside the outer pair the result is 222 if a group is still open and 241
// otherwise, whatever token was in progress.
//
// The scan is one pass over the text without recursion; it reads no character at or past the
// given length and stops at the first error.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "textio/ascii.h"
#include "textio/format_detail.h"
#include "textio/report_codes.h"
#include "textio/textio.h"

namespace tavik::textio {

namespace detail {

CompiledFormat::~CompiledFormat() {
  std::free(overflow_);
}

void CompiledFormat::push_back(const FormatEntry& e) {
  if (out_of_memory_) return;
  if (!spilled_ && size_ < inline_capacity) {
    inline_[size_++] = e;
    return;
  }
  if (size_ >= overflow_capacity_) {
    const std::size_t capacity = 2 * size_;
    void* grown = capacity <= SIZE_MAX / sizeof(FormatEntry)
                      ? std::realloc(overflow_, capacity * sizeof(FormatEntry))
                      : nullptr;
    if (grown == nullptr) {
      out_of_memory_ = true;
      return;
    }
    overflow_ = static_cast<FormatEntry*>(grown);
    overflow_capacity_ = capacity;
  }
  if (!spilled_) {
    std::copy(inline_.begin(), inline_.begin() + size_, overflow_);
    spilled_ = true;
  }
  overflow_[size_++] = e;
}

void CompiledFormat::set_error(int32_t code) {
  clear();
  inline_[0] = FormatEntry{FormatOp::error, code, 0};
  size_ = 1;
}

CompiledFormat& compiled_format() {
  static CompiledFormat slot;
  return slot;
}

}  // namespace detail

namespace {

using detail::CompiledFormat;
using detail::FormatEntry;
using detail::FormatOp;

// Groups inside the outer pair nest at most this deep.
constexpr int max_group_depth = 20;

using ascii::is_digit;
using ascii::to_upper;

// The code a character gives where an item may begin but cannot: the letters without a
// descriptor give 226, the rest of the language not compiled here 234, anything else 251.
int32_t code_of_stray(unsigned char c) {
  // The sets hold no NUL, so a NUL byte of the text falls through to 251.
  const auto in = [c](const char* set) {
    return c != 0 && std::strchr(set, to_upper(c)) != nullptr;
  };
  if (in("CJKMNUVWY")) return code_value(Code::unknown_descriptor_letter);
  if (in("BDEGHLOPQRSTXZ'\"/:$+-")) return code_value(Code::invalid_descriptor);
  return code_value(Code::illegal_format_character);
}

class Compiler {
 public:
  Compiler(const char* text, std::size_t len, CompiledFormat& out)
      : text_(reinterpret_cast<const unsigned char*>(text)), len_(text ? len : 0), out_(out) {}

  // Fills the output with the entries and the end entry; returns 0 or an error code.
  int32_t run();

 private:
  bool at_end() const { return pos_ >= len_; }
  unsigned char peek() const { return text_[pos_]; }
  // Blanks, tabs and carriage returns between tokens.
  void skip_separators() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\r')) ++pos_;
  }
  // The code for a text that ends inside the outer pair.
  int32_t end_code() const {
    return code_value(depth_ > 0 ? Code::format_unbalanced : Code::format_unexpected_end);
  }
  // Reads the number at a digit; blanks inside it are skipped. 0 or an error code.
  int32_t read_number(int32_t& value);
  // Reads the descriptor at the letter A, I or F and appends its entry. 0 or an error code.
  int32_t read_descriptor(unsigned char letter);

  const unsigned char* text_;
  std::size_t len_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  CompiledFormat& out_;
};

int32_t Compiler::read_number(int32_t& value) {
  int64_t v = 0;
  while (!at_end() && (is_digit(peek()) || peek() == ' ')) {
    if (peek() != ' ') {
      v = v * 10 + (peek() - '0');
      if (v > INT32_MAX) return code_value(Code::format_syntax);
    }
    ++pos_;
  }
  value = static_cast<int32_t>(v);
  return 0;
}

int32_t Compiler::read_descriptor(unsigned char letter) {
  ++pos_;  // the letter
  skip_separators();
  if (at_end()) return end_code();
  if (!is_digit(peek())) {
    out_.push_back({letter == 'A' ? FormatOp::a : letter == 'I' ? FormatOp::i : FormatOp::f});
    return 0;
  }
  FormatEntry e;
  if (int32_t code = read_number(e.w)) return code;
  if (e.w == 0) return code_value(Code::invalid_descriptor);
  if (letter == 'A') {
    e.op = FormatOp::a_width;
    out_.push_back(e);
    return 0;
  }
  skip_separators();
  if (at_end()) return end_code();
  if (peek() != '.') {
    if (letter == 'F') return code_value(Code::illegal_f_descriptor);
    e.op = FormatOp::i_width;
    e.d = 1;
    out_.push_back(e);
    return 0;
  }
  ++pos_;  // the point
  skip_separators();
  if (at_end()) return end_code();
  if (!is_digit(peek())) return code_value(Code::number_missing);
  if (int32_t code = read_number(e.d)) return code;
  e.op = letter == 'I' ? FormatOp::i_width : FormatOp::f_width;
  out_.push_back(e);
  return 0;
}

int32_t Compiler::run() {
  while (!at_end() && peek() == ' ') ++pos_;
  if (at_end() || peek() != '(') return code_value(Code::no_left_parenthesis);
  ++pos_;

  // What the last token was: the comma and group rules depend on it.
  enum class Last { open, comma, item } last = Last::open;
  // Entry index at which each open group began; [1] is the current top-level group.
  std::size_t group_start[max_group_depth + 1] = {};
  int32_t reversion = 0;

  for (;;) {
    skip_separators();
    if (at_end()) return end_code();
    const unsigned char c = peek();
    const unsigned char u = to_upper(c);
    if (c == ',') {
      if (last != Last::item) return code_value(Code::format_syntax);
      last = Last::comma;
      ++pos_;
    } else if (c == '(') {
      if (depth_ == max_group_depth) return code_value(Code::format_syntax);
      ++depth_;
      group_start[depth_] = out_.size();
      last = Last::open;
      ++pos_;
    } else if (c == ')') {
      if (last == Last::comma) return code_value(Code::format_syntax);
      ++pos_;
      if (depth_ == 0) break;  // the outer pair is closed; the rest of the text is ignored
      if (last == Last::open) return code_value(Code::format_syntax);  // empty group
      if (depth_ == 1) reversion = static_cast<int32_t>(group_start[1]);
      --depth_;
      last = Last::item;
    } else if (u == 'A' || u == 'I' || u == 'F') {
      if (int32_t code = read_descriptor(u)) return code;
      last = Last::item;
    } else if (is_digit(c)) {
      // A number where an item begins would be a repeat count, or the count of H, X or P.
      int32_t count = 0;
      if (int32_t code = read_number(count)) return code;
      skip_separators();
      if (at_end()) return end_code();
      const unsigned char next = peek();
      if (next == ',' || next == ')' || next == '.' || is_digit(next))
        return code_value(Code::format_syntax);
      const unsigned char nu = to_upper(next);
      if (next == '(' || nu == 'A' || nu == 'I' || nu == 'F')
        return code_value(Code::invalid_descriptor);
      return code_of_stray(next);
    } else if (c == '.') {
      return code_value(Code::format_syntax);
    } else {
      return code_of_stray(c);
    }
  }
  out_.push_back({FormatOp::end, reversion, 0});
  return 0;
}

}  // namespace

void format_compile(const char* text, std::size_t len) {
  CompiledFormat& out = detail::compiled_format();
  out.clear();
  int32_t code = Compiler(text, len, out).run();
  // An entry list that found no storage is reported like the record buffer's.
  if (code == 0 && out.out_of_memory()) code = code_value(Code::no_memory);
  if (code != 0) out.set_error(code);
}

}  // namespace tavik::textio
