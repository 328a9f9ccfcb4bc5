// libFuzzer target: arbitrary bytes as the content of NAMELIST_CONF (see namelist_check.cpp).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavik_fuzz::enter_private_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string broken = tavik_fuzz::check_namelist(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "namelist property violated: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
