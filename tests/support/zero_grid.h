// The configuration and the echo lines of a grid, for the end-to-end tests; and a grid whose
// every record is known without the transform: both steps 0 and the centre at the origin, so
// every point lies at latitude and longitude +0.0 exactly, with its configuration, its echo
// lines and its records.
#pragma once

#include <cstdio>
#include <string>

namespace tavik_test {

// A configuration of the group parmconf: IM and JM, then the further items given (such as
// ", dlmd = 0.5"), on one record.
inline std::string parmconf(int IM, int JM, const std::string& more = "") {
  return "&parmconf im = " + std::to_string(IM) + ", jm = " + std::to_string(JM) + more + " /\n";
}

// A grid of IM x JM points with steps of 0.04 and 0.03 degrees about a centre at 97W 40N (the
// benchmarks' grid): a grid of any shape whose records hold real coordinates.
inline std::string stepped_grid(int IM, int JM) {
  return parmconf(IM, JM, ", dlmd = 0.04, dphd = 0.03, tlm0d = -97.0, tph0d = 40.0");
}

inline std::string zero_grid(int IM, int JM) {
  return parmconf(IM, JM);
}

// The echo lines of a grid: IM and JM under I5, then the lines of the steps and the centre as
// given.
inline std::string echo_lines(int IM, int JM, const char* steps_and_centre) {
  char text[32];
  std::snprintf(text, sizeof text, "IM    = %5d\nJM    = %5d\n", IM, JM);
  return text + std::string(steps_and_centre);
}

inline std::string zero_echo(int IM, int JM) {
  return echo_lines(IM, JM,
                    "DLMD  = 0.000000000000000000\nDPHD  = 0.000000000000000000\n"
                    "TLM0D =    0.00\nTPH0D =    0.00\n");
}

// One list-directed record: a blank, I and J in 12 columns, then 0.0 twice under G15.7 (the F
// form: three blanks, 0.000000, four blanks), single blanks between the items.
inline std::string zero_record(int I, int J) {
  char text[96];
  std::snprintf(text, sizeof text, " %12d %12d %15s %15s\n", I, J, "   0.000000    ",
                "   0.000000    ");
  return text;
}

// The all-points records, row by row.
inline std::string all_points(int IM, int JM) {
  std::string out;
  for (int J = 1; J <= JM; ++J) {
    for (int I = 1; I <= IM; ++I) out += zero_record(I, J);
  }
  return out;
}

// The ring records: first column, last column, then the interior of the first and last rows.
inline std::string zero_ring(int IM, int JM) {
  std::string out;
  for (int J = 1; J <= JM; ++J) out += zero_record(1, J);
  for (int J = 1; J <= JM; ++J) out += zero_record(IM, J);
  for (int I = 2; I <= IM - 1; ++I) out += zero_record(I, 1);
  for (int I = 2; I <= IM - 1; ++I) out += zero_record(I, JM);
  return out;
}

}  // namespace tavik_test
