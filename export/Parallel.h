// The threads the writers make their files in: how many, and a split of one job among them.
#pragma once

#include <cstdint>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace icosphere {

namespace Export {

// Enough threads to keep ahead of the stream, few enough to leave the machine to others: one for
// each core the process may run on, up to 6.
unsigned workerThreads();

// A thread running f(args...); a thread the system cannot give throws std::system_error saying so.
template <typename F, typename... Args> std::thread startThread(F&& f, Args&&... args)
{
    try {
        return std::thread(std::forward<F>(f), std::forward<Args>(args)...);
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), "cannot start a thread");
    }
}

// Items 0 .. count - 1 in at most workerThreads() parts of about the same size, in order, each
// part(k, first, n) in a thread of its own (part 0 in the caller's). An exception of a part, or
// of starting a thread, is thrown here once every part started has ended.
void inParts(std::uint64_t count, const std::function<void(unsigned k, std::uint64_t first, std::uint64_t n)>& part);

}  // namespace Export

}  // namespace icosphere
