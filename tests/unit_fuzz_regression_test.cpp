// Every input of the fuzz targets' seed corpora, and every input the fuzzers ever found, run
// through the same property checks as the fuzzers, in the normal and the sanitizer builds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "support/run_tavik.h"
#include "support/text_layer_fixture.h"

namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(const uint8_t*, std::size_t);

struct Target {
  const char* name;
  Check check;
};

const Target kTargets[] = {
    {"namelist", tavik_fuzz::check_namelist},
    {"format_compile", tavik_fuzz::check_format_compile},
};

std::vector<fs::path> inputs_in(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
      out.push_back(entry.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The checks work in the working directory: each test runs in a fresh one, with the layer's
// state as at the start of a run.
class FuzzInputs : public tavik_test::TextLayerTest {
 protected:
  void replay(const fs::path& base, bool must_exist) {
    for (const Target& t : kTargets) {
      const fs::path dir = base / t.name;
      const std::vector<fs::path> inputs = inputs_in(dir);
      if (must_exist) {
        EXPECT_FALSE(inputs.empty()) << "no seed corpus in " << dir;
      }
      for (const fs::path& p : inputs) {
        const std::string bytes = tavik_test::read_file(p.string());
        EXPECT_EQ(t.check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "") << p;
      }
    }
  }
};

TEST_F(FuzzInputs, SeedCorpora) {
  replay(TAVIK_FUZZ_CORPUS, true);
}

TEST_F(FuzzInputs, FoundInputs) {
  replay(fs::path(TAVIK_TEST_DATA) / "fuzz-regressions", false);
}

}  // namespace
