// Figures taken across fresh processes, as users meet the programs: a program run and timed from
// its start to its exit (tests/support/Process.h), a benchmark that takes one process a
// repetition and reports the median and the maximum over them, and the median of samples.
#pragma once

#include "tests/support/Process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
