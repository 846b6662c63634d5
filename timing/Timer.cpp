// Stopwatch on the standard library's steady clock: monotonic, nanosecond ticks, on every
// platform the library runs on (a page's clock included).
#include "timing/Timer.h"

#include <chrono>

namespace icosphere {

namespace {

const int64_t NANOS_PER_SECOND = 1000000000;

// A never-started timer reports the whole reading, which the frame-rate display takes for a
// period of more than a second. The steady clock's origin is the system's start on a desktop but
// the page's load in a browser, so the counter starts one second before it.
const int64_t ORIGIN_LEAD = NANOS_PER_SECOND;

int64_t readCounter()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) + ORIGIN_LEAD;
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
