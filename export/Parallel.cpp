// Plain threads, one a part.
#include "export/Parallel.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace icosphere {

namespace Export {

unsigned workerThreads()
{
    return std::max(1u, std::min(std::thread::hardware_concurrency(), 6u));
}

void inParts(std::uint64_t count, const std::function<void(unsigned k, std::uint64_t first, std::uint64_t n)>& part)
{
    const unsigned parts = unsigned(std::max<std::uint64_t>(1, std::min<std::uint64_t>(workerThreads(), count)));
    std::vector<std::exception_ptr> thrown(parts);
    const auto run = [&](unsigned k) {
        const std::uint64_t first = count * k / parts, end = count * (k + 1) / parts;
        try {
            part(k, first, end - first);
        } catch (...) {
            thrown[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(parts);
    std::exception_ptr starting;
    try {
        for (unsigned k = 1; k < parts; ++k) threads.push_back(startThread(run, k));
    } catch (...) {
        starting = std::current_exception();
    }
    if (!starting) run(0);
    for (std::thread& t : threads) t.join();
    if (starting) std::rethrow_exception(starting);
    for (const std::exception_ptr& e : thrown)
        if (e) std::rethrow_exception(e);
}

}  // namespace Export

}  // namespace icosphere
