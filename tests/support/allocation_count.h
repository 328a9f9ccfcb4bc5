// Counts every allocation through operator new in the test program that uses it, so a test
// can show that a path allocates nothing.
#pragma once

namespace tavik_test {

// Allocations through operator new since the program started.
long allocation_count();

}  // namespace tavik_test
