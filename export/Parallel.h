// The threads the writers make their files in: how many, and a split of one job among them.
#pragma once

#include <cstdint>
#include <functional>

namespace icosphere {

namespace Export {

// Enough threads to keep ahead of the stream, few enough to leave the machine to others: one for
// each core the process may run on, up to 6.
unsigned workerThreads();

// Items 0 .. count - 1 in at most workerThreads() parts of about the same size, in order, each
// part(k, first, n) in a thread of its own (part 0 in the caller's). An exception of a part is
// thrown here once every part has ended.
void inParts(std::uint64_t count, const std::function<void(unsigned k, std::uint64_t first, std::uint64_t n)>& part);

}  // namespace Export

}  // namespace icosphere
