// The source location every statement of the run carries: the source name "TAVIK" and the
// statement's line, which a failure report names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/textio.h"

namespace tavik::run {

inline constexpr char SOURCE[] = "TAVIK";
inline constexpr std::size_t SOURCE_LEN = sizeof SOURCE - 1;

inline void at_line(int32_t line) {
  textio::set_statement_location(line, SOURCE, SOURCE_LEN);
}

}  // namespace tavik::run
