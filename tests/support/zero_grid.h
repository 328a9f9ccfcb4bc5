// A grid whose every record is known without the transform: both steps 0 and the centre at the
// origin, so every point lies at latitude and longitude +0.0 exactly. Its configuration, its
// echo lines and its records, for the end-to-end tests.
#pragma once

#include <cstdio>
#include <string>

namespace tavik_test {

inline std::string zero_grid(int IM, int JM) {
  return "&parmconf im = " + std::to_string(IM) + ", jm = " + std::to_string(JM) + " /\n";
}

inline std::string zero_echo(int IM, int JM) {
  char text[256];
  std::snprintf(text, sizeof text,
                "IM    = %5d\nJM    = %5d\nDLMD  = 0.000000000000000000\n"
                "DPHD  = 0.000000000000000000\nTLM0D =    0.00\nTPH0D =    0.00\n",
                IM, JM);
  return text;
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

}  // namespace tavik_test
