// A number's whole field as a string, through the conversion core's entries into memory: for
// the exhaustive verifier, the tests and the benchmarks, which compare or time whole fields.
// The program's writers convert straight into their records instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "textio/numtext.h"

namespace numtext_fields {

// The field of width w that put writes into the room the core asks for (empty for w < 1).
template <typename Put>
std::string whole_field(int32_t w, Put put) {
  std::string field(tavik::textio::field_room(w), '\0');
  put(field.data());
  field.resize(w < 1 ? 0 : static_cast<std::size_t>(w));
  return field;
}

// Integer editing Iw.m.
inline std::string fmt_i(int32_t v, int32_t w, int32_t m) {
  return whole_field(w, [&](char* out) { tavik::textio::put_i(v, w, m, out); });
}

// F editing Fw.d.
inline std::string fmt_f(float x, int32_t w, int32_t d) {
  return whole_field(w, [&](char* out) { tavik::textio::put_f(x, w, d, out); });
}

// General editing of width w with d significant digits and e exponent digits.
inline std::string fmt_g(float x, int32_t w, int32_t d, int32_t e) {
  return whole_field(w, [&](char* out) { tavik::textio::put_g(x, w, d, e, out); });
}

}  // namespace numtext_fields
