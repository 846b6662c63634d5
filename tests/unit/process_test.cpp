// The tests' process runner: how a child ended, in either way of starting it, and what it printed.
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using subprocess::Options;
using subprocess::Process;

// posix_spawn, and fork for a child that dies with the test.
Options plain() { return Options(); }
Options dyingWithUs()
{
    Options o;
    // Options like these come from a function, not a shared object, so a test can change its own
    // copy, as the folder and environment test does, without touching another's.
    o.ownGroup = true;
    o.deathSignal = SIGKILL;
    return o;
}

// The parameter is a function pointer, hence GetParam()(): the first call fetches the function,
// the second builds the Options.
class Runner : public testing::TestWithParam<Options (*)()> {};

TEST_P(Runner, SaysHowTheChildEnded)
{
    struct Case { const char* name; subprocess::Args args; bool started; int code, signal; };
    // A signal death is reported twice, as the signal and as 128 plus its number, so SIGKILL (9)
    // gives code 137. A child that never started has code -1 and signal 0. In the shell lines $$
    // is the shell's own pid, so the shell itself dies by the signal.
    const Case cases[] = {
        {"exit 0", {"sh", "-c", "exit 0"}, true, 0, 0},
        {"exit 3", {"sh", "-c", "exit 3"}, true, 3, 0},
        {"SIGTERM", {"sh", "-c", "kill -TERM $$"}, true, 128 + SIGTERM, SIGTERM},
        {"SIGKILL", {"sh", "-c", "kill -KILL $$"}, true, 128 + SIGKILL, SIGKILL},
        {"no such program", {"icosphere-no-such-program"}, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Process child(c.args, GetParam()());
        EXPECT_EQ(child.started(), c.started);
        // Also reached when nothing was started: wait() has to return a result then too.
        const subprocess::Result r = child.wait();
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.ok(), c.code == 0);
    }
}

TEST_P(Runner, CatchesBothStreamsApartRunsInItsFolderWithItsEnvironment)
{
    testsupport::TempDir dir;
    // Set in the test itself so that there is something for the child to inherit and for the bare
    // "NAME=" entry below to remove.
    setenv("ICOSPHERE_PROCESS_TEST_GONE", "ours", 1);
    Options o = GetParam()();
    o.workDir = dir.path();
    o.env = {"ICOSPHERE_PROCESS_TEST_SET=set", "ICOSPHERE_PROCESS_TEST_GONE="};
    // ${NAME-unset} without a colon prints "unset" only if the variable is absent; an empty one
    // would print nothing. The line "set unset" therefore shows removal, not blanking.
    Process child({"sh", "-c", "pwd; echo \"$ICOSPHERE_PROCESS_TEST_SET ${ICOSPHERE_PROCESS_TEST_GONE-unset}\"; echo err >&2"}, o);
    const subprocess::Result r = child.wait();
    unsetenv("ICOSPHERE_PROCESS_TEST_GONE");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(child.outputLines(), (std::vector<std::string>{dir.path(), "set unset"}));
    EXPECT_EQ(r.out, child.output());
    EXPECT_EQ(r.err, "err\n");
}

TEST_P(Runner, WaitsForTextAndKillsAChildThatOutlivesItsTime)
{
    // exec puts sleep in the shell's place under the same pid, so ending the child ends the sleep.
    Process talker({"sh", "-c", "echo ready; exec sleep 1000"}, GetParam()());
    EXPECT_TRUE(talker.waitForOutput("ready", 20s));
    EXPECT_TRUE(talker.running());
    // 10 ms against a sleep of 1000 s, so the limit surely runs out first. The code is then -1,
    // not 128 plus a signal.
    const subprocess::Result late = talker.wait(10ms);
    EXPECT_EQ(late.code, -1) << "killed at the end of its time";
    EXPECT_FALSE(talker.running());
    EXPECT_EQ(late.out, "ready\n");

    Process quiet({"sh", "-c", "echo other"}, GetParam()());
    EXPECT_FALSE(quiet.waitForOutput("ready", 20s)) << "it ended without it";
}

INSTANTIATE_TEST_SUITE_P(Spawned, Runner, testing::Values(plain));
INSTANTIATE_TEST_SUITE_P(Forked, Runner, testing::Values(dyingWithUs));

TEST(Forked, ACopyOfTheTestEndsAsItsBodySaysWithTheSameConvention)
{
    EXPECT_EQ(subprocess::runForked([] { return 7; }).code, 7);
    const subprocess::Result killed = subprocess::runForked([] {
        raise(SIGABRT);
        // Reached only if the signal did not end the copy; the signal would then not be SIGABRT
        // and the checks below fail.
        return 0;
    });
    EXPECT_EQ(killed.signal, SIGABRT);
    EXPECT_EQ(killed.code, 128 + SIGABRT);
}

}  // namespace
