// A test program's own allocation functions, so that a test can make allocations fail: the n-th
// from now, or every one larger than a size. Linking the failing_allocator library replaces the
// program's operator new and delete.
#pragma once

#include <atomic>
#include <cstddef>

namespace testsupport {

// Allocations the program still grants before the next one throws; negative: no limit. Counted
// across threads alike.
extern std::atomic<long> allocationsLeft;
// Allocations larger than this many bytes throw.
extern std::size_t largestAllocation;

}  // namespace testsupport
