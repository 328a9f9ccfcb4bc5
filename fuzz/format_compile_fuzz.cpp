// libFuzzer target: arbitrary bytes as a format text (see format_compile_check.cpp).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The check writes fort.100 into the working directory, so the move must come before the first
  // input.
  tavik_fuzz::enter_private_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string broken = tavik_fuzz::check_format_compile(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "format_compile property violated: %s\n", broken.c_str());
    // libFuzzer saves an input as a finding when the process dies, not from a return value.
    std::abort();
  }
  return 0;
}
