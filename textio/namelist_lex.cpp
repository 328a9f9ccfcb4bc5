// The tokenizer of the namelist reader: get_token and the forms of its tokens.
#include <cstdint>

#include "textio/namelist_detail.h"
#include "textio/report.h"

namespace tavik::textio::detail {

// Turns the characters of the records into tokens for the namelist parser. get_token either
// delivers the held token again or has read_token skip blanks, comments and record ends and choose
// a reader by the first character that remains. The readers share one scan position and one
// token_, so a reference from get_token shows new contents once another token is read. Repeats and
// complex constants call read_token recursively, and nesting_ limits what may stand inside them.
// Past the record's end this returns a line feed, which matches no token character.
unsigned char Lexer::peek(std::size_t ahead) const {
  return rbuf_.pos + ahead < rbuf_.len ? static_cast<unsigned char>(rbuf_.data[rbuf_.pos + ahead])
                                       : '\n';
}

bool Lexer::at_record_end() const {
  return rbuf_.pos >= rbuf_.len;
}

void Lexer::next_record() {
  if (!read_record(unit_)) report_failure(Code::eof_in_group);
}

void Lexer::read_token(bool after_name) {
  RecordBuffer& b = rbuf_;
  const auto single = [&](TokenKind kind) {
    ++b.pos;
    token_.kind = kind;
  };
  for (;;) {
    // Must come before the switch: the line feed that peek gives at the record's end would
    // otherwise count as a lexical error.
    if (at_record_end()) {
      next_record();
      continue;
    }
    const unsigned char c = peek();
    if (is_blank(c)) {
      ++b.pos;
      continue;
    }
    if (is_letter(c) || c == '_') return read_name();
    if (is_digit(c)) {
      // Looks ahead with q and leaves b.pos on the first digit, since the chosen reader scans the
      // digits again: "12*3" is a repeat, "12.3" a number.
      std::size_t q = b.pos;
      while (q < b.len && is_digit(static_cast<unsigned char>(b.data[q]))) ++q;
      if (q < b.len && b.data[q] == '*') return read_repeat();
      return read_number();
    }
    switch (c) {
      case '!':  // a comment: the rest of the record is passed over
        next_record();
        continue;
      case '+':
      case '-':
        return read_number();
      case '.':
        // ".t" or ".F" begins a logical constant, ".5" a number.
        if (is_logical_letter(peek(1))) return read_logical_with_point();
        return read_number();
      case '\'':
      case '"':
        return read_character(c);
      case '(':
        if (after_name) return single(TokenKind::left_paren);
        return read_complex();
      case ')':
        return single(TokenKind::right_paren);
      case ',':
        return single(TokenKind::comma);
      case '=':
        return single(TokenKind::equals);
      case ':':
        return single(TokenKind::colon);
      case '%':
        return single(TokenKind::percent);
      case '/':
      case '&':
      case '$':
        return single(TokenKind::end_sign);
      default:
        // Every other character starts no token, the semicolon among them.
        report_failure(Code::lexical_error);
    }
  }
}

void Lexer::read_name() {
  RecordBuffer& b = rbuf_;
  std::size_t n = 0;
  while (n < token_max && !at_record_end() && is_name_char(peek())) {
    token_.text[n++] = static_cast<char>(to_lower(peek()));
    ++b.pos;
  }
  token_.len = n;
  token_.kind = TokenKind::name;
  if (token_.text[0] != 't' && token_.text[0] != 'f') return;

  // A word beginning with t or f is a name only when "=", "(" or "%" follows it, past blanks
  // and record ends (not comments); otherwise it is a logical constant.
  for (;;) {
    // Crossing into the next record is harmless to the word, which is already copied into
    // token_.text. End of file here ends the statement, even after a complete logical value.
    if (at_record_end()) {
      next_record();
    } else if (is_blank(peek())) {
      ++b.pos;
    } else {
      break;
    }
  }
  // The deciding character is only examined, so the "=" after a name is still there for the next
  // get_token.
  const unsigned char c = peek();
  if (c == '=' || c == '(' || c == '%') return;
  token_.kind = TokenKind::constant;
  token_.constval.kind = ConstKind::logical;
  token_.constval.part[0] = Scalar{ConstKind::logical, 0, 0.0, token_.text[0] == 't'};
}

void Lexer::read_logical_with_point() {
  RecordBuffer& b = rbuf_;
  const bool value = to_lower(peek(1)) == 't';
  // Steps over the point and the deciding letter; for ".true." the loop then passes over "rue.".
  b.pos += 2;
  while (!at_record_end()) {
    const unsigned char c = peek();
    if (!is_letter(c) && c != '.' && c != '_' && c != '$') break;
    ++b.pos;
  }
  token_.kind = TokenKind::constant;
  token_.constval.kind = ConstKind::logical;
  token_.constval.part[0] = Scalar{ConstKind::logical, 0, 0.0, value};
}

void Lexer::read_character(unsigned char mark) {
  RecordBuffer& b = rbuf_;
  ++b.pos;
  std::size_t n = 0;
  while (n < token_max) {
    if (at_record_end()) {  // the text goes on at the start of the next record
      next_record();
      continue;
    }
    const unsigned char c = peek();
    ++b.pos;
    if (c == mark) {
      // A mark that ends the record closes the constant, even if the next record begins with the
      // same mark. Within a record, 'it''s' yields it's.
      if (at_record_end() || peek() != mark) break;
      ++b.pos;  // the mark written twice stands for one
    }
    token_.text[n++] = static_cast<char>(c);
  }
  token_.len = n;
  token_.kind = TokenKind::constant;
  token_.constval.kind = ConstKind::character;
}

void Lexer::read_number() {
  RecordBuffer& b = rbuf_;
  std::size_t n = 0;
  while (n < token_max && !at_record_end() && is_number_char(peek())) {
    token_.text[n++] = static_cast<char>(peek());
    ++b.pos;
  }
  token_.len = n;
  const Scalar value = scan_number(token_.text, n);
  token_.kind = TokenKind::constant;
  token_.constval.kind = value.kind;
  token_.constval.part[0] = value;
}

// Reads "count*value" and keeps the further deliveries in live_token_: "3*7" returns 7 now and
// leaves 2, so the next two get_token calls return it without scanning.
void Lexer::read_repeat() {
  if (nesting_ != Nesting::top) report_failure(Code::lexical_error);
  RecordBuffer& b = rbuf_;
  // Only whether the count is 1 matters; a count too large for 64 bits stays at the maximum.
  uint64_t count = 0;
  // Needs no bounds check, because read_token has already found the "*" after the digits.
  while (b.data[b.pos] != '*') {
    const unsigned digit = static_cast<unsigned char>(b.data[b.pos++]) - '0';
    // The division tests for overflow before multiplying; once at the maximum, the count stays
    // there for all later digits.
    count = count > (UINT64_MAX - digit) / 10 ? UINT64_MAX : count * 10 + digit;
  }
  ++b.pos;  // the "*"
  const unsigned char c = peek();
  if (at_record_end() || c == ',' || is_blank(c) || c == '&' || c == '$') {
    token_.kind = TokenKind::null_value;
  } else {
    // Makes a second count, as in "2*3*1", a lexical error in the nested call.
    nesting_ = Nesting::repeat;
    read_token(false);
    if (token_.kind != TokenKind::constant) report_failure(Code::group_syntax);
    nesting_ = Nesting::top;
  }
  // A count of 0 is delivered like a count larger than one.
  live_token_ = count == 0 ? UINT64_MAX : count - 1;
}

void Lexer::read_complex() {
  if (nesting_ == Nesting::complex) report_failure(Code::group_syntax);
  ++rbuf_.pos;
  nesting_ = Nesting::complex;
  // The parts wait here because every nested read_token overwrites token_.
  Scalar part[2];
  for (int k = 0; k < 2; ++k) {
    read_token(false);
    if (token_.kind != TokenKind::constant || token_.constval.kind == ConstKind::character) {
      report_failure(Code::group_syntax);
    }
    part[k] = token_.constval.part[0];
    read_token(false);
    // A comma must follow the first part and ")" the second, so "(1,2)" passes and "(1)" is a
    // syntax error.
    if (token_.kind != (k == 0 ? TokenKind::comma : TokenKind::right_paren)) {
      report_failure(Code::group_syntax);
    }
  }
  nesting_ = Nesting::top;
  token_.kind = TokenKind::constant;
  token_.constval.kind = ConstKind::complex;
  token_.constval.part[0] = part[0];
  token_.constval.part[1] = part[1];
}

const Token& Lexer::get_token(bool after_name) {
  // A token delivered again keeps its first classification; after_name has no effect on it.
  if (live_token_ != 0) {
    --live_token_;
    return token_;
  }
  read_token(after_name);
  return token_;
}

}  // namespace tavik::textio::detail
