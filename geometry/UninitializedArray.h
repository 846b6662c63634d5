// A std::vector whose resize leaves new elements unwritten, for arrays sized once and then written
// element by element: no pass of zeros before the real values, and no page touched twice.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace icosphere {

template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UninitializedAllocator<U>; };
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using UninitializedArray = std::vector<T, UninitializedAllocator<T>>;

}  // namespace icosphere
