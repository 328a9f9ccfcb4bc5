// One point's record statement, shared by the single-threaded run and the threaded one, so that
// both write every point alike (the conversion to degrees is record_degrees, geometry/longitude.h).
#pragma once

#include <cstdint>

#include "run/source.h"
#include "textio/textio.h"

namespace tavik::run {

// The list-directed record I, J, latitude, longitude on the unit, located at the line.
inline void write_point(int32_t statement_line, int32_t unit, int32_t I, int32_t J, float lat,
                        float lon) {
  at_line(statement_line);
  textio::list_write_begin(unit);
  textio::list_write_int(I);
  textio::list_write_int(J);
  textio::list_write_real(lat);
  textio::list_write_real(lon);
  textio::list_write_end();
}

}  // namespace tavik::run
