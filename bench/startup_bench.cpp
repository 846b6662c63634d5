// The viewer's start-up as a user meets it: a fresh process from its start until it has shown its
// first frame and ended (`icosphere --frames 1` in a visible window, in the folder with the
// template), beside its floor in the same run: startup_floor, a minimal GLFW program that opens
// the same window and makes the same 2048 x 1024 texture with mipmaps, and the same program
// without the texture. The programs take turns, one process each, so that a change in the
// machine's load falls on all three alike. Cores: whatever this program is pinned to (taskset),
// which the children inherit; the summary says how many, and the load average.
#include "bench/ProcessFigures.h"
#include "tests/support/Xvfb.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef STARTUP_FLOOR
#error "STARTUP_FLOOR, ICOSPHERE_VIEWER and RUN_DIR are set by the build"
#endif

namespace {

const int ROUNDS = 9;
// The viewer's first frame may take this much longer than the floor with the texture.
const double TARGET_RATIO = 1.15;

struct Program {
    const char* name;
    std::vector<std::string> args;
};

std::map<std::string, std::vector<double>> times;   // milliseconds, by program

void report(benchmark::State& state, const std::string& name)
{
    const std::vector<double>& t = times[name];
    const double median = benchsupport::median(t);
    for (auto _ : state) state.SetIterationTime(median / 1000);
    state.counters["max_ms"] = benchsupport::maxOf(t);
    state.counters["runs"] = double(t.size());
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0;
    in >> one >> five;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f (1 min), %.1f (5 min)", one, five);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::unique_ptr<testsupport::XvfbServer> server;
    if (!std::getenv("DISPLAY")) {
        server = std::make_unique<testsupport::XvfbServer>();
        if (!server->ok()) {
            std::fprintf(stderr, "could not start Xvfb\n");
            return 1;
        }
        setenv("DISPLAY", server->display().c_str(), 1);
    }
    // The viewer reads its template from the folder it runs in; the floor is given the same file.
    if (chdir(RUN_DIR) != 0) {
        std::perror(RUN_DIR);
        return 1;
    }
    const Program programs[] = {
        {"viewer", {ICOSPHERE_VIEWER, "--frames", "1"}},
        {"floor_with_texture", {STARTUP_FLOOR, "icosahedron_template1.bmp"}},
        {"floor_without_texture", {STARTUP_FLOOR}},
    };
    for (const Program& p : programs) benchsupport::runChild(p.args, true);   // the files in the page cache
    for (int round = 0; round < ROUNDS; ++round)
        for (const Program& p : programs) {
            const subprocess::Result r = benchsupport::runChild(p.args);
            if (!r.ok()) {
                std::fprintf(stderr, "%s failed\n", p.name);
                return 1;
            }
            times[p.name].push_back(r.seconds * 1000);
        }

    for (const Program& p : programs)
        benchmark::RegisterBenchmark((std::string("Startup/") + p.name).c_str(),
                                     [name = std::string(p.name)](benchmark::State& s) { report(s, name); })
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    cpu_set_t cores;
    CPU_ZERO(&cores);
    sched_getaffinity(0, sizeof cores, &cores);
    const double viewer = benchsupport::median(times["viewer"]);
    const double floor = benchsupport::median(times["floor_with_texture"]);
    const double ratio = viewer / floor;
    const int coreCount = CPU_COUNT(&cores);
    std::printf("\nFirst frame, median of %d processes each, pinned to %d core%s, load average %s:\n", ROUNDS,
                coreCount, coreCount == 1 ? "" : "s", loadAverage().c_str());
    std::printf("viewer %.1f ms (max %.1f), floor with the texture %.1f ms (max %.1f), without it %.1f ms\n", viewer,
                benchsupport::maxOf(times["viewer"]), floor, benchsupport::maxOf(times["floor_with_texture"]),
                benchsupport::median(times["floor_without_texture"]));
    std::printf("ratio %.2fx, target %.2fx: %s\n", ratio, TARGET_RATIO, ratio <= TARGET_RATIO ? "met" : "TIME MISSED");
    return 0;
}
