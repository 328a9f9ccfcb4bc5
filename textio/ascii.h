// ASCII digits, letters and letter case, independent of the locale: for the configuration
// reader, the format compiler, the connect statement's keywords and the products' file names.
#pragma once

#include <cstddef>
#include <cstring>

namespace tavik::textio::ascii {

constexpr bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr unsigned char to_upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
constexpr unsigned char to_lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whether the n characters of text are the word, letters compared without regard to case.
inline bool equal_ignoring_case(const char* text, std::size_t n, const char* word) {
  if (n != std::strlen(word)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (to_lower(static_cast<unsigned char>(text[i])) !=
        to_lower(static_cast<unsigned char>(word[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace tavik::textio::ascii
