// The program's operator new and delete, failing as tests/support/FailingAllocator.h says.
#include "tests/support/FailingAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace testsupport {

// Checks plain and array new against a size limit, then a shared countdown, before malloc serves
// them; an oversized request throws without using up the count.
std::atomic<long> allocationsLeft{-1};
std::size_t largestAllocation = SIZE_MAX;

}  // namespace testsupport

void* operator new(std::size_t size)
{
    if (size > testsupport::largestAllocation) throw std::bad_alloc();
    long left = testsupport::allocationsLeft.load();
    // A failed exchange reloads left, so racing threads cannot take the count below zero, where it
    // would mean no limit.
    while (left > 0 && !testsupport::allocationsLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for exhaustion.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
