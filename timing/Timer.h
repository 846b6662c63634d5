// Stopwatch over the system's monotonic high-resolution counter.
#pragma once

#include <cstdint>

namespace icosphere {

class Timer {
public:
    // Not started: until start() the elapsed time counts from the counter's origin, at least a
    // second in the past on every platform (the system's start on a desktop, a second before a
    // page's load in a browser).
    Timer();
    ~Timer() = default;

    void start();
    void stop();
    // A running timer measures up to now, a stopped one up to its stop().
    double getElapsedTime();             // seconds
    double getElapsedTimeInSec();
    double getElapsedTimeInMilliSec();
    double getElapsedTimeInMicroSec();

private:
    double startMicros = 0;
    double endMicros = 0;
    int isStopped = 0;
    int64_t ticksPerSecond = 0;
    int64_t startTicks = 0;
    int64_t endTicks = 0;
};

}  // namespace icosphere
