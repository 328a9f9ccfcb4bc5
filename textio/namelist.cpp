// The namelist read statement: finds the group, then reads items of the form name = value
// up to the end sign and stores each value the moment it is read.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "textio/namelist_detail.h"
#include "textio/report.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace tavik::textio {

namespace {

using detail::Constant;
using detail::ConstKind;
using detail::Lexer;
using detail::RecordBuffer;
using detail::Scalar;
using detail::to_lower;
using detail::Token;
using detail::TokenKind;

// Passes over records until one starts the group: blanks, "&" or "$", the group name in any
// case, then a blank, a tab, a carriage return or the end of the record. Scanning goes on
// right after the name.
void find_group(Connection& unit, const NamelistGroup& group) {
  RecordBuffer& b = detail::rbuf();
  for (;;) {
    if (!detail::read_record(unit)) report_failure(Code::eof_before_group);
    std::size_t p = 0;
    while (p < b.len && b.data[p] == ' ') ++p;
    if (p == b.len || (b.data[p] != '&' && b.data[p] != '$')) continue;
    ++p;
    if (b.len - p < group.name_len) continue;
    std::size_t k = 0;
    while (k < group.name_len &&
           to_lower(static_cast<unsigned char>(b.data[p + k])) == group.name[k]) {
      ++k;
    }
    if (k < group.name_len) continue;
    p += group.name_len;
    if (p < b.len && b.data[p] != ' ' && b.data[p] != '\t' && b.data[p] != '\r') continue;
    b.pos = p;
    return;
  }
}

// After an item name only "=" may follow: no item takes a subscript, a substring or a
// component.
void parse_ref(Lexer& lexer) {
  const Token& t = lexer.get_token(true);
  if (t.kind == TokenKind::equals) return;
  if (t.kind == TokenKind::percent) lexer.get_token();
  report_failure(Code::group_syntax);
}

// The start of an item: its item, or nullptr when the end sign completes the group.
const NamelistItem* do_parse(Lexer& lexer, const NamelistGroup& group) {
  const Token& t = lexer.get_token();
  if (t.kind == TokenKind::end_sign) return nullptr;
  if (t.kind != TokenKind::name) report_failure(Code::name_expected);
  const NamelistItem* item = nullptr;
  for (std::size_t k = 0; k < group.count && item == nullptr; ++k) {
    const NamelistItem& candidate = group.items[k];
    if (std::strlen(candidate.name) == t.len && std::memcmp(candidate.name, t.text, t.len) == 0) {
      item = &candidate;
    }
  }
  if (item == nullptr) report_failure(Code::not_a_member);
  parse_ref(lexer);
  return item;
}

int32_t to_integer(const Scalar& s) {
  switch (s.kind) {
    case ConstKind::integer:  // modulo 2^32, taken as signed
      return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s.integer)));
    case ConstKind::real: {
      const double t = std::trunc(s.real);
      if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
      return static_cast<int32_t>(t);
    }
    default:
      return s.logical ? -1 : 0;
  }
}

float to_real(const Scalar& s) {
  switch (s.kind) {
    case ConstKind::integer:  // to double first, then to single: two roundings
      return static_cast<float>(static_cast<double>(s.integer));
    case ConstKind::real:
      return static_cast<float>(s.real);
    default:
      return s.logical ? -1.0f : 0.0f;
  }
}

// Stores a constant into its item; a complex constant stores its real part.
void store_value(const NamelistItem& item, const Constant& c) {
  if (c.kind == ConstKind::character) report_failure(Code::conversion_error);
  if (item.kind == ItemKind::integer32) {
    const int32_t v = to_integer(c.part[0]);
    std::memcpy(item.storage, &v, sizeof v);
  } else {
    const float v = to_real(c.part[0]);
    std::memcpy(item.storage, &v, sizeof v);
  }
}

// The value list of one item, after "=": one position, filled by a constant or used up by a
// null value; a constant once the position is taken is one too many.
void assign_values(Lexer& lexer, const NamelistItem& item) {
  bool comma_live = true;
  bool used = false;
  for (bool value_list = true; value_list;) {
    const Token& t = lexer.get_token();
    switch (t.kind) {
      case TokenKind::comma:
        if (comma_live) used = true;  // a comma while comma_live is set is a null value
        comma_live = true;
        break;
      case TokenKind::null_value:
        used = true;
        comma_live = false;
        lexer.drop_repeats();  // its further deliveries would change nothing
        break;
      case TokenKind::constant:
        if (used) report_failure(Code::too_many_constants);
        store_value(item, t.constval);
        value_list = false;
        break;
      default:
        lexer.put_back();
        value_list = false;
        break;
    }
  }
  // What follows the value: at most one separating comma, and no further constant.
  const Token* t = &lexer.get_token();
  if (t->kind == TokenKind::constant) report_failure(Code::too_many_constants);
  if (t->kind == TokenKind::comma) {
    t = &lexer.get_token();
    if (t->kind == TokenKind::constant) report_failure(Code::too_many_constants);
  }
  lexer.put_back();
}

}  // namespace

void namelist_read(int32_t unit, const NamelistGroup& group) {
  begin_statement("namelist read", unit);
  // The configuration unit always has the decimal point: "." is the decimal sign and ","
  // separates values.
  Connection& connection = prepare_transfer(unit, Form::formatted, Direction::read);
  Lexer lexer(connection);
  find_group(connection, group);
  while (const NamelistItem* item = do_parse(lexer, group)) assign_values(lexer, *item);
  end_statement();
}

}  // namespace tavik::textio
