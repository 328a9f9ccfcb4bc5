// The namelist case table of tests/data/namelist_cases.txt read into cases.
#include "support/namelist_cases.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/legacy_texts.h"

namespace tavik_test {

namespace {

// Gives -1 for a character that is no hex digit, which decode_input tests before it combines two
// digits into a byte.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strips blanks and tabs at both ends only. For "  ab " the first kept index is 2 and the last is
// 3, so substr takes 3 - 2 + 1 = 2 characters. A string of nothing but blanks returns early, so
// the second search always finds something.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The whole string has to be consumed: std::stoll stops quietly at the first foreign character, so
// "12x" would pass as 12 without the comparison of used (2) with the size (3). A value out of
// range throws std::out_of_range from stoll itself.
long long whole_number(const std::string& s, int base = 10) {
  if (s.empty()) throw std::invalid_argument("empty number");
  std::size_t used = 0;
  const long long v = std::stoll(s, &used, base);
  if (used != s.size()) throw std::invalid_argument("bad number '" + s + "'");
  return v;
}

// Six values: two integers, then four reals as 0x-prefixed bit patterns.
void read_values(std::istringstream& in, NamelistCase& c) {
  std::string v[6];
  for (auto& s : v) {
    if (!(in >> s)) throw std::invalid_argument("six values expected");
  }
  c.im = static_cast<int32_t>(whole_number(v[0]));
  c.jm = static_cast<int32_t>(whole_number(v[1]));
  for (int k = 0; k < 4; ++k) {
    const std::string& s = v[2 + k];
    // A plain 0 is shorthand for all bits clear. Any other value needs exactly eight digits after
    // 0x, so 0x3f800000 (1.0f) is taken and 0x3f8 is refused.
    if (s == "0") {
      c.real_bits[k] = 0;
    } else if (s.size() == 10 && s.compare(0, 2, "0x") == 0) {
      c.real_bits[k] = static_cast<uint32_t>(whole_number(s.substr(2), 16));
    } else {
      throw std::invalid_argument("real bits 0xHHHHHHHH expected, got '" + s + "'");
    }
  }
  // Set only once all six values have been parsed, so an error thrown earlier leaves it untouched.
  c.values_given = true;
}

}  // namespace

// Turns the escaped text of a table field into the raw bytes of the input. Each escape leaves i on
// its last character, and the loop's own increment then steps past it.
std::string decode_input(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (++i == field.size()) throw std::invalid_argument("lone backslash");
    switch (field[i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      // Takes no further digits: \012 yields a null byte followed by the characters 12. The null
      // is kept as an ordinary byte of the string.
      case '0':
        out += '\0';
        break;
      case '\\':
        out += '\\';
        break;
      case 'x': {
        // The bounds checks make an escape cut off by the end of the field count as a bad digit.
        // For \x41, hi is 4 and lo is 1, giving 65, the letter A.
        const int hi = i + 1 < field.size() ? hex_value(field[i + 1]) : -1;
        const int lo = i + 2 < field.size() ? hex_value(field[i + 2]) : -1;
        if (hi < 0 || lo < 0) throw std::invalid_argument("\\x needs two hex digits");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      // Repeats a piece of text: \{3:ab} becomes ababab. The piece is decoded by recursion, so it
      // may hold escapes itself, but it ends at the first closing brace and therefore cannot
      // contain another repeat.
      case '{': {
        const auto colon = field.find(':', i);
        const auto close = field.find('}', i);
        if (colon == std::string::npos || close == std::string::npos || close < colon) {
          throw std::invalid_argument("\\{N:text} expected");
        }
        const long long n = whole_number(field.substr(i + 1, colon - i - 1));
        const std::string piece = decode_input(field.substr(colon + 1, close - colon - 1));
        out.reserve(out.size() + piece.size() * static_cast<std::size_t>(n));
        for (long long k = 0; k < n; ++k) out += piece;
        i = close;
        break;
      }
      default:
        throw std::invalid_argument(std::string("unknown escape \\") + field[i]);
    }
  }
  return out;
}

std::vector<NamelistCase> load_namelist_cases(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<NamelistCase> cases;
  std::string line;
  // The counter advances for skipped blank and comment lines too, so it stays the true line number
  // in the file for error messages and for c.line.
  for (int number = 1; std::getline(in, line); ++number) {
    if (trim(line).empty() || trim(line)[0] == '#') continue;
    try {
      // name | input | expectation; the input may hold "|" itself.
      const auto first = line.find('|');
      const auto last = line.rfind('|');
      if (first == std::string::npos || first == last) throw std::invalid_argument("two '|'");
      NamelistCase c;
      c.name = trim(line.substr(0, first));
      c.line = number;
      // Stored still escaped; the caller passes it to decode_input. Trimming comes before
      // decoding, so a blank wanted at either edge must be written as \x20.
      c.input = trim(line.substr(first + 1, last - first - 1));
      std::istringstream expect(line.substr(last + 1));
      std::string verdict;
      expect >> verdict;
      if (verdict == "ok") {
        c.accepted = true;
        read_values(expect, c);
      } else if (verdict == "err") {
        long long code = 0, record = 0;
        if (!(expect >> code >> record)) throw std::invalid_argument("code and record expected");
        c.code = static_cast<int32_t>(code);
        c.record = record;
        std::string rest;
        std::getline(expect, rest);
        // The six values are optional after an err verdict; without them values_given is not set
        // here.
        if (!trim(rest).empty()) {
          std::istringstream values(rest);
          read_values(values, c);
        }
      } else {
        throw std::invalid_argument("'ok' or 'err' expected");
      }
      std::string extra;
      if (expect >> extra) throw std::invalid_argument("unexpected '" + extra + "'");
      cases.push_back(std::move(c));
    } catch (const std::exception& e) {
      // Rethrows with file and line in front, so one malformed line ends the whole load instead of
      // dropping a case unnoticed.
      throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  return cases;
}

// Returns nullptr for a code outside the table, which namelist_report below shows as "?".
const char* namelist_message(int32_t code) {
  switch (code) {
    case 210:
      return "dynamic memory allocation failed";
    case 225:
      return "lexical error-- unknown token type";
    case 228:
      return "end of file reached without finding group";
    case 229:
      return "end of file reached while processing group";
    case 231:
      return "error on data conversion";
    case 233:
      return "too many constants to initialize group item";
    case 239:
      return "entity name is not member of group";
    case 244:
      return "syntax error - entity name expected";
    case 245:
      return "syntax error within group definition";
    default:
      return nullptr;
  }
}

std::string namelist_report(int32_t code, int64_t record) {
  const char* text = namelist_message(code);
  // Three arguments select the overload from legacy_texts.h, so this is no recursion.
  return namelist_report(code, text ? text : "?", record);
}

}  // namespace tavik_test
