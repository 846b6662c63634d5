// Timer: the never-started reading, stop freezing the end, start beginning a new period.
#include "timing/Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace icosphere;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(Timer, NeverStartedReportsTheTimeSinceTheSystemStarted)
{
    Timer t;
    // The frame-rate display relies on this first reading being at least a second.
    EXPECT_GE(t.getElapsedTime(), 1.0);
}

TEST(Timer, StopFreezesTheEnd)
{
    Timer t;
    t.start();
    sleepMs(20);
    t.stop();
    // Kept as the reference: the second sleep would add at least 20000 to a timer still running,
    // so exact equality of the two doubles shows that the end is fixed.
    double first = t.getElapsedTimeInMicroSec();
    sleepMs(20);
    EXPECT_EQ(t.getElapsedTimeInMicroSec(), first);
    // sleep_for may oversleep but does not return early, so tests here put only a lower bound on a
    // slept period: 20 ms is 20000 microseconds.
    EXPECT_GE(first, 20000.0);
    EXPECT_DOUBLE_EQ(t.getElapsedTimeInMilliSec(), first * 0.001);
    EXPECT_DOUBLE_EQ(t.getElapsedTimeInSec(), first * 0.000001);
    EXPECT_DOUBLE_EQ(t.getElapsedTime(), t.getElapsedTimeInSec());
}

TEST(Timer, RunningTimerMeasuresUpToNow)
{
    Timer t;
    t.start();
    sleepMs(10);
    double a = t.getElapsedTimeInMicroSec();
    sleepMs(10);
    double b = t.getElapsedTimeInMicroSec();
    EXPECT_GE(a, 10000.0);
    // Reading must not move the start or stop the timer: the second reading holds both sleeps.
    EXPECT_GE(b - a, 10000.0);
}

TEST(Timer, StartAfterStopBeginsANewPeriod)
{
    Timer t;
    t.start();
    sleepMs(30);
    t.stop();
    EXPECT_GE(t.getElapsedTimeInMilliSec(), 30.0);
    t.start();
    double fresh = t.getElapsedTimeInMilliSec();
    EXPECT_GE(fresh, 0.0);
    // Had the first period been carried over, this reading would be 30 or more.
    EXPECT_LT(fresh, 30.0);
    sleepMs(5);
    EXPECT_GT(t.getElapsedTimeInMilliSec(), fresh) << "running again";
}

}  // namespace
