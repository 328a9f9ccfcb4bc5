// Storage the layer cannot obtain: the handler the allocator calls ends the statement in
// progress with 210, or between statements writes the message of 210 alone, and never lets an
// exception (which would need storage of its own) leave the allocation.
#include <cstddef>
#include <new>
#include <vector>

#include "support/text_layer_fixture.h"
#include "textio/report.h"

namespace {

using tavik_test::capture_failure;
using tavik_test::Captured;

class StorageExhaustion : public tavik_test::TextLayerTest {};

constexpr const char* k210InARecordStatement =
    "PGFIO-F-210/list-directed write/unit=100/dynamic memory allocation failed.\n"
    " In source file TAVIK, at line number 120\n";

TEST_F(StorageExhaustion, TheAllocatorsHandlerIsInstalled) {
  EXPECT_NE(std::get_new_handler(), nullptr);
}

TEST_F(StorageExhaustion, InsideAStatementTheStatementFailsWith210) {
  at(120);
  const Captured c = capture_failure([] {
    tavik::textio::begin_statement("list-directed write", 100);
    std::get_new_handler()();
  });
  EXPECT_EQ(c.status, 127);
  EXPECT_EQ(c.err, k210InARecordStatement);
}

TEST_F(StorageExhaustion, BetweenStatementsTheMessageAlone) {
  at(120);
  const Captured c = capture_failure([] {
    tavik::textio::begin_statement("list-directed write", 100);
    tavik::textio::end_statement();
    std::get_new_handler()();
  });
  EXPECT_EQ(c.status, 127);
  EXPECT_EQ(c.err, "0: dynamic memory allocation failed\n");
}

// A container's request that no allocator can meet reaches the handler, not a std::bad_alloc.
TEST_F(StorageExhaustion, AFailingContainerAllocationIsReported) {
#if defined(TAVIK_SANITIZED)
  GTEST_SKIP() << "the sanitizers' allocator ends the process itself on such a request";
#endif
  at(120);
  bool threw_bad_alloc = false;
  const Captured c = capture_failure([&threw_bad_alloc] {
    tavik::textio::begin_statement("list-directed write", 100);
    std::vector<char> v;
    try {
      v.reserve(std::size_t{1} << 60);
    } catch (const std::bad_alloc&) {
      threw_bad_alloc = true;
    }
  });
  EXPECT_FALSE(threw_bad_alloc);
  EXPECT_EQ(c.status, 127);
  EXPECT_EQ(c.err, k210InARecordStatement);
}

}  // namespace
