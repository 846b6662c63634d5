// Plain threads, one a part.
#include "export/Parallel.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace icosphere {

namespace Export {

// The cores this process may run on (taskset, a container's share), which the number of the
// machine's cores overstates.
unsigned coresToRunOn()
{
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
#endif
    // Also reached on Linux when the affinity call fails; may return 0 when the count is unknown.
    return std::thread::hardware_concurrency();
}

unsigned workerThreads()
{
    // Worked out once, on the first call; the lower bound turns an unknown count of 0 into 1.
    static const unsigned threads = std::max(1u, std::min(coresToRunOn(), 6u));
    return threads;
}

void inParts(std::uint64_t count, const std::function<void(unsigned k, std::uint64_t first, std::uint64_t n)>& part)
{
    // A count of 0 still gives one part, so part(0, 0, 0) runs in the caller.
    const unsigned parts = unsigned(std::max<std::uint64_t>(1, std::min<std::uint64_t>(workerThreads(), count)));
    std::vector<std::exception_ptr> thrown(parts);
    const auto run = [&](unsigned k) {
        // Neighbouring parts share a boundary, so none overlap or leave gaps: 10 items in 4 parts
        // start at 0, 2, 5 and 7.
        const std::uint64_t first = count * k / parts, end = count * (k + 1) / parts;
        try {
            part(k, first, end - first);
        } catch (...) {
            // An exception leaving a thread's function would end the process; each part has its
            // own slot, so no lock is needed.
            thrown[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    // Keeps push_back from allocating, and so from throwing while it holds a running thread.
    threads.reserve(parts);
    std::exception_ptr starting;
    try {
        for (unsigned k = 1; k < parts; ++k) threads.push_back(startThread(run, k));
    } catch (...) {
        starting = std::current_exception();
    }
    if (!starting) run(0);
    // Joined before any rethrow, since the threads use this call's locals.
    for (std::thread& t : threads) t.join();
    if (starting) std::rethrow_exception(starting);
    // When several parts threw, the lowest-numbered one's exception is passed on.
    for (const std::exception_ptr& e : thrown)
        if (e) std::rethrow_exception(e);
}

}  // namespace Export

}  // namespace icosphere
