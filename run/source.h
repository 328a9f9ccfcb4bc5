// The source location every statement of the run carries: the source name "TAVIK" and the
// statement's line, which a failure report names. The lines are the table below, used by the
// run, the threaded run and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/textio.h"

namespace tavik::run {

inline constexpr char SOURCE[] = "TAVIK";
inline constexpr std::size_t SOURCE_LEN = sizeof SOURCE - 1;

// The line of each statement, in the order a run issues them.
namespace line {
inline constexpr int32_t connect_configuration = 102;  // connect unit 1 to NAMELIST_CONF
inline constexpr int32_t rewind_configuration = 103;   // rewind unit 1
inline constexpr int32_t read_parmconf = 104;          // read the group parmconf from unit 1
// The six echo lines on unit 6: IM, JM, DLMD, DPHD, TLM0D, TPH0D.
inline constexpr int32_t echo_IM = 197;
inline constexpr int32_t echo_JM = 198;
inline constexpr int32_t echo_DLMD = 199;
inline constexpr int32_t echo_DPHD = 200;
inline constexpr int32_t echo_TLM0D = 201;
inline constexpr int32_t echo_TPH0D = 202;
inline constexpr int32_t all_points = 120;  // the record of every point on unit 100
// The outer ring on unit 110: first column, last column, first row, last row.
inline constexpr int32_t ring_first_column = 125;
inline constexpr int32_t ring_last_column = 129;
inline constexpr int32_t ring_first_row = 133;
inline constexpr int32_t ring_last_row = 137;
}  // namespace line

inline void at_line(int32_t statement_line) {
  textio::set_statement_location(statement_line, SOURCE, SOURCE_LEN);
}

}  // namespace tavik::run
