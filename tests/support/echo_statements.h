// The echo statements of the worked example, as the format-directed writer is given them:
// the statement line, the format, the label and the value, and the line each one writes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "run/source.h"

namespace tavik_test {

struct Item {
  char kind;  // 'c' characters, 'i' integer, 'r' real
  std::string chars;
  int32_t i = 0;
  float x = 0;
};
inline Item C(std::string s) {
  return {'c', std::move(s)};
}
inline Item I(int32_t v) {
  return {'i', "", v};
}
inline Item R(float v) {
  return {'r', "", 0, v};
}

// The six echo lines of the worked example: line, format, label, value, the line written.
struct EchoCase {
  int line;
  const char* format;
  const char* label;
  Item value;
  std::string expected;
};

inline const EchoCase kWorkedExample[] = {
    {tavik::run::line::echo_IM, "(a8,i5)", "IM    = ", I(91), "IM    =    91"},
    {tavik::run::line::echo_JM, "(a8,i5)", "JM    = ", I(181), "JM    =   181"},
    {tavik::run::line::echo_DLMD, "(a8,f20.18)", "DLMD  = ", R(0.0833333f),
     "DLMD  = 0.083333298563957214"},
    {tavik::run::line::echo_DPHD, "(a8,f20.18)", "DPHD  = ", R(0.0769231f),
     "DPHD  = 0.076923102140426636"},
    {tavik::run::line::echo_TLM0D, "(a8,f7.2)", "TLM0D = ", R(-97.0f), "TLM0D =  -97.00"},
    {tavik::run::line::echo_TPH0D, "(a8,f7.2)", "TPH0D = ", R(40.0f), "TPH0D =   40.00"},
};

}  // namespace tavik_test
