// A number's whole field as a string, through the conversion core's entries into memory: for
// the exhaustive verifier, the tests and the benchmarks, which compare or time whole fields.
// The program's writers convert straight into their records instead.
#pragma once

#include <cstdint>
#include <string>

#include "textio/numtext.h"

namespace numtext_fields {

// Integer editing Iw.m.
inline std::string fmt_i(int32_t v, int32_t w, int32_t m) {
  std::string field(tavik::textio::field_room(w), '\0');
  tavik::textio::put_i(v, w, m, field.data());
  field.resize(w < 1 ? 0 : static_cast<std::size_t>(w));
  return field;
}

// F editing Fw.d.
inline std::string fmt_f(float x, int32_t w, int32_t d) {
  std::string field(tavik::textio::field_room(w), '\0');
  tavik::textio::put_f(x, w, d, field.data());
  field.resize(w < 1 ? 0 : static_cast<std::size_t>(w));
  return field;
}

// General editing of width w with d significant digits and e exponent digits.
inline std::string fmt_g(float x, int32_t w, int32_t d, int32_t e) {
  std::string field(tavik::textio::field_room(w), '\0');
  tavik::textio::put_g(x, w, d, e, field.data());
  field.resize(w < 1 ? 0 : static_cast<std::size_t>(w));
  return field;
}

}  // namespace numtext_fields
