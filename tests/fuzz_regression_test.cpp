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

// Found by the format_compile fuzzer: F with more fraction digits than its width generated all
// of them (two thousand million for F5.2147483647) before finding that the field is asterisks,
// and failed with 210 where memory is short. Descriptor operands beyond the width need no
// memory: under a small address-space limit the fields are asterisks.
TEST(FieldOperandsBeyondTheWidth, NeedNoMemory) {
#ifdef TAVIK_SANITIZED
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  struct Case {
    const char* format;
    const char* item;
    std::size_t width;
  };
  const Case cases[] = {
      {"format:(f5.2147483647)", "real:1.5", 5},
      {"format:(f5.2147483647)", "real:0", 5},
      {"format:(f1.2000000000)", "real:-3e38", 1},
      {"format:(i5.2147483647)", "int:7", 5},
  };
  for (const Case& c : cases) {
    tavik_test::RunOptions o;
    o.program = FORMAT_WRITE_DRIVER;
    o.args = {"at:197", c.format, "begin:6", c.item, "end"};
    o.address_space_limit = 256ull << 20;
    const tavik_test::RunResult r = tavik_test::run_tavik(o);
    EXPECT_EQ(r.err, "") << c.format;
    EXPECT_EQ(r.status, 0) << c.format;
    EXPECT_EQ(r.out, std::string(c.width, '*') + "\n") << c.format;
  }
}
