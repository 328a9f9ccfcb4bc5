// Numeric text conversion: exact decimal fields of a fixed width.
// Each result is a view of the conversion buffer, valid until the next conversion.
#pragma once

#include <cstdint>
#include <string_view>

namespace textio {

// Integer editing Iw.m.
std::string_view fmt_i(int32_t v, int32_t w, int32_t m);
// F editing Fw.d of a single-precision value (widened exactly).
std::string_view fmt_f(float x, int32_t w, int32_t d);
// General editing of width w with d significant digits and e exponent digits.
std::string_view fmt_g(float x, int32_t w, int32_t d, int32_t e);

}  // namespace textio
