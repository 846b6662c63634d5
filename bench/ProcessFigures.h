// Figures taken across fresh processes, as users meet the programs: a program run and timed from
// its start to its exit (tests/support/Process.h), a benchmark that takes one process a
// repetition and reports the median and the maximum over them, and the median of samples.
#pragma once

#include "tests/support/Process.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace benchsupport {

// Runs args[0], looked up on PATH, with standard output (and with quiet, standard error) thrown
// away: ok(), seconds and peakMB tell how it went.
inline subprocess::Result runChild(const std::vector<std::string>& args, bool quiet = false)
{
    using subprocess::Stream;
    return subprocess::run(args, Stream::Dropped, quiet ? Stream::Dropped : Stream::Shared);
}

inline double maxOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// The middle value, or the mean of the two middle ones; 0 for none.
inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Pins this program, and so every process it starts, to the cores of a --cores=a,b,c option (taken
// out of argv), else to the last `count` of the cores it may run on, so that a figure says on how
// many cores it was taken; returns their list ("12,13,14"), empty when nothing could be pinned.
inline std::string pinCores(int& argc, char** argv, int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "";
    std::vector<int> cores;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--cores=", 8) == 0) {
            for (const char* p = argv[i] + 8; *p;) {
                char* end;
                cores.push_back(int(std::strtol(p, &end, 10)));
                p = *end == ',' ? end + 1 : end + std::strlen(end);
            }
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }
    if (cores.empty())
        for (int c = CPU_SETSIZE - 1; c >= 0 && int(cores.size()) < count; --c)
            if (CPU_ISSET(c, &allowed)) cores.insert(cores.begin(), c);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    std::string list;
    for (int c : cores) {
        if (c < 0 || c >= CPU_SETSIZE) continue;
        CPU_SET(c, &pinned);
        list += (list.empty() ? "" : ",") + std::to_string(c);
    }
    if (list.empty() || sched_setaffinity(0, sizeof pinned, &pinned) != 0) return "";
    return list;
}

// The cores as a benchmark's first line names them.
inline void sayCores(const std::string& list)
{
    std::printf("every process on cores %s\n", list.empty() ? "(not pinned)" : list.c_str());
}

// A benchmark program's main: pinned as pinCores does, its cores said, then every benchmark.
inline int runPinned(int argc, char** argv, int count)
{
    const std::string cores = pinCores(argc, argv, count);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    sayCores(cores);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline int coreCount(const std::string& list)
{
    return list.empty() ? 0 : int(std::count(list.begin(), list.end(), ',')) + 1;
}

// The machine's load average over the last minute, as uptime says it; -1 when unknown.
inline double loadAverage()
{
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}

// One iteration a repetition, each a fresh process whose time the benchmark sets by hand, in
// milliseconds; only the aggregates are reported, the maximum among them.
inline benchmark::internal::Benchmark* acrossProcesses(benchmark::internal::Benchmark* b, int processes)
{
    return b->Iterations(1)
        ->Repetitions(processes)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("max", maxOf)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace benchsupport
