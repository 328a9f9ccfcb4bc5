// The namelist reader's records and tokens: the input buffer, the tokenizer and the number
// scanner. Internal to the reader (namelist.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/ascii.h"
#include "textio/units.h"

namespace tavik::textio::detail {

// Character classes of the namelist text, independent of the locale.
using ascii::is_digit;
using ascii::is_letter;
using ascii::to_lower;
inline bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r';
}
inline bool is_name_char(unsigned char c) {
  return is_letter(c) || is_digit(c) || c == '.' || c == '_' || c == '$';
}
inline bool is_number_char(unsigned char c) {
  return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == '+' ||
         c == '-';
}
inline bool is_sign(unsigned char c) {
  return c == '+' || c == '-';
}
inline bool is_exponent_letter(unsigned char c) {
  return c == 'e' || c == 'E' || c == 'd' || c == 'D';
}
inline bool is_logical_letter(unsigned char c) {
  return c == 't' || c == 'T' || c == 'f' || c == 'F';
}

// Longest name, numeric text or character constant a token holds.
inline constexpr std::size_t token_max = 300;

// The characters of the current record followed by one end-of-record mark (a line feed, which
// no record can otherwise hold), and the scan position.
struct RecordBuffer {
  char* data = nullptr;
  std::size_t len = 0;  // characters of the record, the mark not counted
  std::size_t cap = 0;  // allocated bytes, the mark included
  std::size_t pos = 0;  // next character to examine; data[len] is the mark
};

// The input buffer of the namelist reader; its grown capacity stays for the run.
RecordBuffer& rbuf();

// Reads the next record of the unit into rbuf() and advances the unit's record number, also
// when the attempt meets the end of the file. False at end of file (no character read).
bool read_record(Connection& unit);

enum class TokenKind {
  none,
  name,
  comma,
  equals,
  constant,
  end_sign,
  null_value,
  left_paren,
  right_paren,
  colon,
  percent,
};

enum class ConstKind { integer, real, logical, character, complex };

// An integer, real or logical constant, or one part of a complex constant.
struct Scalar {
  ConstKind kind = ConstKind::integer;
  int64_t integer = 0;
  double real = 0.0;
  bool logical = false;
};

// constval: part[0] holds an integer, real or logical constant and the real part of a complex
// constant, part[1] its imaginary part; a character constant's text is in the token text.
struct Constant {
  ConstKind kind = ConstKind::integer;
  Scalar part[2];
};

struct Token {
  TokenKind kind = TokenKind::none;
  // token_buff: a name in lower case, a numeric text or the characters of a character constant
  char text[token_max];
  std::size_t len = 0;
  Constant constval;
};

// Classifies and converts the text of a numeric constant into an integer (64-bit) or a real
// (double precision); rejected text ends the statement with 231.
Scalar scan_number(const char* text, std::size_t len);

// The tokenizer of one statement: re-delivery, nesting and the current token.
class Lexer {
 public:
  explicit Lexer(Connection& unit) : unit_(unit), rbuf_(rbuf()) {}

  // The next token. after_name: the token right after an item name, where "(" is a left
  // parenthesis instead of the start of a complex constant.
  const Token& get_token(bool after_name = false);

  // Puts back the current token: the next get_token delivers it once more.
  void put_back() { live_token_ = 1; }

  // Drops the remaining deliveries of a repeated token (a repeated null value changes
  // nothing after its first delivery, so the rest need not be delivered one by one).
  void drop_repeats() { live_token_ = 0; }

 private:
  enum class Nesting { top, repeat, complex };

  // The character at the scan position; the end-of-record mark at the end of the record.
  unsigned char peek(std::size_t ahead = 0) const;
  bool at_record_end() const;
  void next_record();  // read_record; end of file is 229

  void read_token(bool after_name);
  void read_name();
  void read_logical_with_point();
  void read_character(unsigned char mark);
  void read_number();
  void read_repeat();
  void read_complex();

  Connection& unit_;
  RecordBuffer& rbuf_;
  Token token_;
  uint64_t live_token_ = 0;
  Nesting nesting_ = Nesting::top;
};

}  // namespace tavik::textio::detail
