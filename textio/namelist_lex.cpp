// Records and tokens of the namelist reader: read_record, get_token and scan_number.
#include "textio/namelist_lex.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/report.h"

namespace textio::detail {

namespace {

constexpr int32_t lexical_error = 225;
constexpr int32_t eof_in_group = 229;
constexpr int32_t conversion_error = 231;
constexpr int32_t group_syntax_error = 245;
constexpr int32_t allocation_failed = 210;

constexpr std::size_t initial_capacity = 256;
constexpr std::size_t growth_step = 128;

// Character classes of the namelist text, independent of the locale.
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
unsigned char to_lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_name_char(unsigned char c) {
  return is_letter(c) || is_digit(c) || c == '.' || c == '_' || c == '$';
}
bool is_number_char(unsigned char c) {
  return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == '+' ||
         c == '-';
}
bool is_sign(unsigned char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(unsigned char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }
bool is_logical_letter(unsigned char c) { return c == 't' || c == 'T' || c == 'f' || c == 'F'; }

// Makes room for one more character besides the end-of-record mark. The capacity the reader
// promises is the character count plus 128 whenever the record fills the buffer; growing by
// that step alone would copy a long record once per 128 characters (quadratic in its length),
// so the buffer at least doubles, and falls back to the plain step when memory is short. The
// capacity itself is never visible. Exhausted memory is reported as a failed memory request.
void grow(RecordBuffer& b) {
  const std::size_t step = b.len + growth_step;
  const std::size_t doubled = b.cap <= SIZE_MAX / 2 ? b.cap * 2 : step;
  for (std::size_t want : {doubled > step ? doubled : step, step}) {
    if (want <= b.cap) continue;
    if (void* p = std::realloc(b.data, want)) {
      b.data = static_cast<char*>(p);
      b.cap = want;
      return;
    }
  }
  report_failure(allocation_failed);
}

}  // namespace

RecordBuffer& rbuf() {
  static RecordBuffer buffer;
  return buffer;
}

bool read_record(Connection& unit) {
  RecordBuffer& b = rbuf();
  ++unit.record_number;
  b.len = 0;
  b.pos = 0;
  if (b.data == nullptr) {
    b.data = static_cast<char*>(std::malloc(initial_capacity));
    if (b.data == nullptr) report_failure(allocation_failed);
    b.cap = initial_capacity;
  }
  std::FILE* stream = unit.stream;
  for (;;) {
    const int c = getc_unlocked(stream);
    if (c == EOF) {
      if (std::ferror(stream)) report_failure(errno != 0 ? errno : EIO);
      unit.eof_seen = true;
      if (b.len == 0) {
        b.data[0] = '\n';
        return false;
      }
      break;
    }
    if (c == '\n') break;
    if (b.len + 1 >= b.cap) grow(b);
    b.data[b.len++] = static_cast<char>(c);
  }
  b.data[b.len] = '\n';
  return true;
}

Scalar scan_number(const char* text, std::size_t len) {
  const auto at = [&](std::size_t i) -> unsigned char {
    return i < len ? static_cast<unsigned char>(text[i]) : 0;
  };
  std::size_t i = 0;
  const bool negative = at(0) == '-';
  if (is_sign(at(0))) ++i;
  const std::size_t int_begin = i;
  while (is_digit(at(i))) ++i;
  const std::size_t int_end = i;
  bool point = false;
  std::size_t frac_begin = i, frac_end = i;
  if (at(i) == '.') {
    point = true;
    frac_begin = ++i;
    while (is_digit(at(i))) ++i;
    frac_end = i;
  }
  if (int_end == int_begin && frac_end == frac_begin) report_failure(conversion_error);

  Scalar result;
  if (!point && i == len) {
    // An integer: the signed decimal number, within the signed 64-bit range.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (std::size_t k = int_begin; k < int_end; ++k) {
      const unsigned digit = static_cast<unsigned char>(text[k]) - '0';
      if (magnitude > (limit - digit) / 10) report_failure(conversion_error);
      magnitude = magnitude * 10 + digit;
    }
    result.kind = ConstKind::integer;
    result.integer = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return result;
  }

  // A real: an optional exponent, with its letter or as a signed number alone; a letter or a
  // sign with no digit after it is passed over.
  char exponent_sign = '+';
  std::size_t exp_begin = i, exp_end = i;
  if (is_exponent_letter(at(i)) || is_sign(at(i))) {
    std::size_t j = i;
    if (is_exponent_letter(at(j))) ++j;
    if (is_sign(at(j))) exponent_sign = text[j++];
    if (is_digit(at(j))) {
      exp_begin = j;
      while (is_digit(at(j))) ++j;
      exp_end = j;
    }
    i = j;
  }
  if (i != len) report_failure(conversion_error);

  // The C library rounds the decimal text to the nearest double; the text handed to it has
  // only digits, one point and an "e", so the "C" locale's point is the only one it can meet.
  char buf[token_max + 8];
  std::size_t n = 0;
  if (negative) buf[n++] = '-';
  std::memcpy(buf + n, text + int_begin, int_end - int_begin);
  n += int_end - int_begin;
  buf[n++] = '.';
  std::memcpy(buf + n, text + frac_begin, frac_end - frac_begin);
  n += frac_end - frac_begin;
  if (exp_end > exp_begin) {
    buf[n++] = 'e';
    buf[n++] = exponent_sign;
    std::memcpy(buf + n, text + exp_begin, exp_end - exp_begin);
    n += exp_end - exp_begin;
  }
  buf[n] = '\0';
  const int saved_errno = errno;
  result.kind = ConstKind::real;
  result.real = std::strtod(buf, nullptr);
  errno = saved_errno;
  return result;
}

unsigned char Lexer::peek(std::size_t ahead) const {
  const RecordBuffer& b = rbuf();
  return b.pos + ahead < b.len ? static_cast<unsigned char>(b.data[b.pos + ahead]) : '\n';
}

bool Lexer::at_record_end() const { return rbuf().pos >= rbuf().len; }

void Lexer::next_record() {
  if (!read_record(unit_)) report_failure(eof_in_group);
}

void Lexer::read_token(bool after_name) {
  RecordBuffer& b = rbuf();
  const auto single = [&](TokenKind kind) {
    ++b.pos;
    token_.kind = kind;
  };
  for (;;) {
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
        report_failure(lexical_error);
    }
  }
}

void Lexer::read_name() {
  RecordBuffer& b = rbuf();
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
    if (at_record_end()) {
      next_record();
    } else if (is_blank(peek())) {
      ++b.pos;
    } else {
      break;
    }
  }
  const unsigned char c = peek();
  if (c == '=' || c == '(' || c == '%') return;
  token_.kind = TokenKind::constant;
  token_.constval.kind = ConstKind::logical;
  token_.constval.part[0] = Scalar{ConstKind::logical, 0, 0.0, token_.text[0] == 't'};
}

void Lexer::read_logical_with_point() {
  RecordBuffer& b = rbuf();
  const bool value = to_lower(peek(1)) == 't';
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
  RecordBuffer& b = rbuf();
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
  RecordBuffer& b = rbuf();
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

void Lexer::read_repeat() {
  if (nesting_ != Nesting::top) report_failure(lexical_error);
  RecordBuffer& b = rbuf();
  // Only whether the count is 1 matters; a count too large for 64 bits stays at the maximum.
  uint64_t count = 0;
  while (b.data[b.pos] != '*') {
    const unsigned digit = static_cast<unsigned char>(b.data[b.pos++]) - '0';
    count = count > (UINT64_MAX - digit) / 10 ? UINT64_MAX : count * 10 + digit;
  }
  ++b.pos;  // the "*"
  const unsigned char c = peek();
  if (at_record_end() || c == ',' || is_blank(c) || c == '&' || c == '$') {
    token_.kind = TokenKind::null_value;
  } else {
    nesting_ = Nesting::repeat;
    read_token(false);
    if (token_.kind != TokenKind::constant) report_failure(group_syntax_error);
    nesting_ = Nesting::top;
  }
  // A count of 0 is delivered like a count larger than one.
  live_token_ = count == 0 ? UINT64_MAX : count - 1;
}

void Lexer::read_complex() {
  if (nesting_ == Nesting::complex) report_failure(group_syntax_error);
  ++rbuf().pos;
  nesting_ = Nesting::complex;
  Scalar part[2];
  for (int k = 0; k < 2; ++k) {
    read_token(false);
    if (token_.kind != TokenKind::constant || token_.constval.kind == ConstKind::character) {
      report_failure(group_syntax_error);
    }
    part[k] = token_.constval.part[0];
    read_token(false);
    if (token_.kind != (k == 0 ? TokenKind::comma : TokenKind::right_paren)) {
      report_failure(group_syntax_error);
    }
  }
  nesting_ = Nesting::top;
  token_.kind = TokenKind::constant;
  token_.constval.kind = ConstKind::complex;
  token_.constval.part[0] = part[0];
  token_.constval.part[1] = part[1];
}

const Token& Lexer::get_token(bool after_name) {
  if (live_token_ != 0) {
    --live_token_;
    return token_;
  }
  read_token(after_name);
  return token_;
}

}  // namespace textio::detail
