// Stopwatch on CLOCK_BOOTTIME: monotonic, nanosecond ticks, counted from the system's start.
#include "timing/Timer.h"

#include <ctime>

namespace icosphere {

namespace {

const int64_t NANOS_PER_SECOND = 1000000000;

// Boot time keeps counting through suspend, so its origin is the system's start, which a
// never-started timer reports as its elapsed time.
int64_t readCounter()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return int64_t(now.tv_sec) * NANOS_PER_SECOND + now.tv_nsec;
}

}  // namespace

Timer::Timer() : ticksPerSecond(NANOS_PER_SECOND) {}

void Timer::start()
{
    isStopped = 0;
    startTicks = readCounter();
}

void Timer::stop()
{
    isStopped = 1;
    endTicks = readCounter();
}

double Timer::getElapsedTimeInMicroSec()
{
    if (!isStopped) endTicks = readCounter();
    double microsPerTick = 1000000.0 / double(ticksPerSecond);
    startMicros = double(startTicks) * microsPerTick;
    endMicros = double(endTicks) * microsPerTick;
    return endMicros - startMicros;
}

double Timer::getElapsedTimeInMilliSec()
{
    return getElapsedTimeInMicroSec() * 0.001;
}

double Timer::getElapsedTimeInSec()
{
    return getElapsedTimeInMicroSec() * 0.000001;
}

double Timer::getElapsedTime()
{
    return getElapsedTimeInSec();
}

}  // namespace icosphere
