// Icosphere builds as users meet them, each beside the floor of writing the same bytes in the same
// run, every figure from fresh processes with the default allocator (median and max across them):
// - a new object in a fresh process, as the viewer starts and the exporter runs, flat and smooth
//   at levels 0 to 8 and smooth at 10; also the median of the new objects made after it there;
// - rebuilds in a process that has been stepping levels as the viewer's keys do (SPACE through
//   0 to 6 in turn, F twice at each level), per level and shading;
// - beside the new smooth objects, other icosphere generators timed as black boxes (icomesh and
//   three.js from npm, Open3D from Debian; see bench/icosphere_peers.*).
// This program runs itself as each child process; --processes=N sets how many a figure takes
// (5 by default). It and every child run on one core, the last this program may use unless
// --cores=N names it, as the builds do on the viewer's thread; the output names it.
#include "geometry/Icosphere.h"
#include "bench/ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

const char* CHILD_FLAG = "--child";
int processes = 5;

// --- what the children measure --------------------------------------------------------------

using Clock = std::chrono::steady_clock;

long minorFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The six arrays of a mesh, as element counts (floats or indices) in the class's order: vertices,
// normals, texture coordinates, indices, line indices, interleaved.
struct Sizes {
    size_t n[6];
    size_t bytes() const { return 4 * (n[0] + n[1] + n[2] + n[3] + n[4] + n[5]); }
};

Sizes sizesOf(const Icosphere& s)
{
    return {{3 * size_t(s.getVertexCount()), 3 * size_t(s.getNormalCount()), 2 * size_t(s.getTexCoordCount()),
             s.getIndexCount(), s.getLineIndexCount(), 8 * size_t(s.getInterleavedVertexCount())}};
}

// One figure of a child: seconds, and minor page faults over the same span.
struct Sample {
    double seconds;
    long faults;
};

// The build a fresh process makes first, then `repeats` more new objects in that process: of the
// level, or of the frequency when it is above 0. Prints the first's seconds and faults, then the
// median seconds of the others.
int childBuild(int level, bool smooth, int repeats, int frequency)
{
    std::vector<double> later;
    Sample first{};
    for (int i = 0; i <= repeats; ++i) {
        const long faults = minorFaults();
        const auto start = Clock::now();
        std::unique_ptr<Icosphere> sphere(frequency > 0 ? new Icosphere(Icosphere::withFrequency(1.0f, frequency, smooth))
                                                        : new Icosphere(1.0f, level, smooth));
        benchmark::DoNotOptimize(sphere->getInterleavedVertices());
        const double seconds = secondsSince(start);
        if (i == 0)
            first = {seconds, minorFaults() - faults};
        else
            later.push_back(seconds);
    }
    std::sort(later.begin(), later.end());
    std::printf("%.9g %ld %.9g\n", first.seconds, first.faults, later.empty() ? first.seconds : later[later.size() / 2]);
    return 0;
}

// The floor of a new object: its six arrays allocated and written once, into the new pages a
// fresh process gets, and kept, as the object keeps them.
Sample writeArrays(const Sizes& sizes, std::vector<std::vector<float>>& arrays)
{
    const long faults = minorFaults();
    const auto start = Clock::now();
    for (size_t n : sizes.n) {
        arrays.emplace_back(n, 1.0f);
        benchmark::DoNotOptimize(arrays.back().data());
    }
    benchmark::ClobberMemory();
    return {secondsSince(start), minorFaults() - faults};
}

int childBuildFloor(const Sizes& sizes)
{
    std::vector<std::vector<float>> arrays;
    const Sample s = writeArrays(sizes, arrays);
    std::printf("%.9g %ld %.9g\n", s.seconds, s.faults, s.seconds);
    return 0;
}

// A viewer's session: the level-3 flat sphere it starts with, then rounds of SPACE through the
// levels in turn (4, 5, 6, 0, ... 3) with F twice at each (to the other shading and back); every
// other round starts with F, so SPACE builds smooth spheres as often as flat ones. After two
// rounds to warm up, prints the median and max seconds and the median faults of the builds of
// `level` in that shading over `rounds` rounds.
// The same object without the storage a rebuild keeps for the next one, to show what it saves.
struct WithoutSpare : Icosphere {
    using Icosphere::Icosphere;
    void dropSpare() { spare = Spare(); }
};

int childKeys(int level, bool smooth, int rounds, bool keepSpare)
{
    WithoutSpare sphere(1.0f, 3, false);
    std::vector<Sample> samples;
    auto press = [&](bool space, int round) {
        const long faults = minorFaults();
        const auto start = Clock::now();
        if (space)
            sphere.setSubdivision((sphere.getSubdivision() + 1) % 7);
        else
            sphere.setSmooth(!sphere.getSmooth());
        benchmark::DoNotOptimize(sphere.getInterleavedVertices());
        const Sample s{secondsSince(start), minorFaults() - faults};
        if (!keepSpare) sphere.dropSpare();
        if (round >= 2 && sphere.getSubdivision() == level && sphere.getSmooth() == smooth) samples.push_back(s);
    };
    for (int round = 0; round < rounds + 2; ++round) {
        if (round % 2) press(false, round);
        for (int step = 0; step < 7; ++step) {
            press(true, round);
            press(false, round);
            press(false, round);
        }
        if (round % 2) press(false, round);
    }
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
    std::vector<long> faults;
    for (const Sample& s : samples) faults.push_back(s.faults);
    std::sort(faults.begin(), faults.end());
    std::printf("%.9g %ld %.9g\n", samples[samples.size() / 2].seconds, faults[faults.size() / 2],
                samples.back().seconds);
    return 0;
}

// Floors of a rebuild in that session, `rounds` times: the same bytes written into storage the
// process holds already (the least a rebuild can cost), or into new pages, mapped and unmapped
// each time (what a rebuild costs once the allocator has returned the arrays it freed).
int childKeysFloor(const Sizes& sizes, bool newPages, int rounds)
{
    std::vector<std::vector<float>> held;
    std::vector<Sample> samples;
    for (int round = 0; round < rounds + 2; ++round) {
        const long faults = minorFaults();
        const auto start = Clock::now();
        if (newPages) {
            const size_t bytes = sizes.bytes();
            void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages == MAP_FAILED) return 1;
            std::fill_n(static_cast<float*>(pages), bytes / 4, 1.0f);
            benchmark::ClobberMemory();
            munmap(pages, bytes);
        } else if (held.empty()) {
            writeArrays(sizes, held);
        } else {
            for (auto& a : held) std::fill(a.begin(), a.end(), 1.0f);
            benchmark::ClobberMemory();
        }
        const Sample s{secondsSince(start), minorFaults() - faults};
        if (round >= 2) samples.push_back(s);
    }
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
    std::printf("%.9g %ld %.9g\n", samples[samples.size() / 2].seconds, samples[samples.size() / 2].faults,
                samples.back().seconds);
    return 0;
}

int child(int argc, char** argv)
{
    const std::string what = argv[2];
    std::vector<long> a;
    for (int i = 3; i < argc; ++i) a.push_back(std::strtol(argv[i], nullptr, 10));
    auto sizes = [&a](size_t from) {
        Sizes s;
        for (int i = 0; i < 6; ++i) s.n[i] = size_t(a[from + i]);
        return s;
    };
    if (what == "build" && a.size() == 4) return childBuild(int(a[0]), a[1] != 0, int(a[2]), int(a[3]));
    if (what == "build-floor" && a.size() == 6) return childBuildFloor(sizes(0));
    if (what == "keys" && a.size() == 4) return childKeys(int(a[0]), a[1] != 0, int(a[2]), a[3] != 0);
    if (what == "keys-floor" && a.size() == 8) return childKeysFloor(sizes(2), a[0] != 0, int(a[1]));
    std::fprintf(stderr, "unknown child %s\n", what.c_str());
    return 2;
}

// --- the figures ----------------------------------------------------------------------------

// What a child printed: its figure in seconds, its faults, a second figure in seconds.
struct Reply {
    double seconds = -1, other = -1;
    double faults = 0;
};

// The numbers a child printed on its standard output; none when it failed.
std::vector<double> numbersFrom(const std::string& program, const std::vector<std::string>& args)
{
    subprocess::Args command = {program};
    command.insert(command.end(), args.begin(), args.end());
    const subprocess::Result child = subprocess::run(command, subprocess::Stream::Caught, subprocess::Stream::Shared);
    std::vector<double> numbers;
    std::istringstream in(child.out);
    for (double n; child.ok() && in >> n;) numbers.push_back(n);
    return numbers;
}

Reply run(const std::string& program, const std::vector<std::string>& args)
{
    const std::vector<double> n = numbersFrom(program, args);
    Reply r;
    if (n.size() >= 3) r = {n[0], n[2], n[1]};
    return r;
}

Reply runSelf(const std::string& what, const std::vector<long>& numbers)
{
    std::vector<std::string> args = {CHILD_FLAG, what};
    for (long n : numbers) args.push_back(std::to_string(n));
    return run("/proc/self/exe", args);
}

std::vector<long> withSizes(std::vector<long> numbers, const Sizes& s)
{
    numbers.insert(numbers.end(), s.n, s.n + 6);
    return numbers;
}

// One child process per iteration; its figure is the iteration's time.
template <typename Child>
void perProcess(benchmark::State& state, uint64_t triangles, Child&& child,
                const char* failure = "the child process failed")
{
    double faults = 0, other = 0, seconds = 0;
    for (auto _ : state) {
        const Reply r = child();
        if (r.seconds < 0) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(r.seconds);
        seconds += r.seconds;
        faults += r.faults;
        other = std::max(other, r.other);
    }
    state.counters["faults"] = faults / double(state.iterations());
    state.counters["ns_per_triangle"] = seconds * 1e9 / (double(triangles) * double(state.iterations()));
    state.counters["other_ms"] = other * 1e3;
}

struct Mesh {
    Sizes sizes;
    uint64_t triangles;
};

Mesh meshOf(int level, bool smooth)
{
    const Icosphere s(1.0f, level, smooth);
    return {sizesOf(s), s.getTriangleCount()};
}

const char* shading(bool smooth)
{
    return smooth ? "smooth" : "flat";
}

benchmark::internal::Benchmark* perProcessFigure(const std::string& name,
                                                 std::function<void(benchmark::State&)> body)
{
    return benchsupport::acrossProcesses(benchmark::RegisterBenchmark(name.c_str(), std::move(body)), processes);
}

// New objects: the first in a fresh process ("other_ms" the median of the next five there, the
// slowest process's), beside writing its bytes into new pages.
void registerBuilds(int level, bool smooth)
{
    const std::string suffix = std::string("/") + shading(smooth) + "/" + std::to_string(level);
    const int repeats = level >= 9 ? 1 : 5;
    perProcessFigure("NewPagesFloor" + suffix, [level, smooth](benchmark::State& state) {
        const Mesh m = meshOf(level, smooth);
        perProcess(state, m.triangles, [&] { return runSelf("build-floor", withSizes({}, m.sizes)); });
    });
    perProcessFigure("NewObject" + suffix, [level, smooth, repeats](benchmark::State& state) {
        const uint64_t triangles = uint64_t(20) << (2 * level);
        perProcess(state, triangles, [&] { return runSelf("build", {level, smooth, repeats, 0}); });
    });
}

// New objects of a frequency, as registerBuilds times a level's (ν = 2^n has level n's triangles).
void registerFrequencyBuilds(int frequency, bool smooth)
{
    const std::string suffix = std::string("/") + shading(smooth) + "/" + std::to_string(frequency);
    const int repeats = frequency >= 512 ? 1 : 5;
    perProcessFigure("NewObjectByFrequency" + suffix, [frequency, smooth, repeats](benchmark::State& state) {
        const uint64_t triangles = 20 * uint64_t(frequency) * uint64_t(frequency);
        perProcess(state, triangles, [&] { return runSelf("build", {0, smooth, repeats, frequency}); });
    });
}

// Rebuilds at each level in a viewer's session ("other_ms" its slowest press), beside the floors,
// and the same session with the spare storage dropped after every press.
void registerKeys(int level, bool smooth)
{
    const std::string suffix = std::string("/") + shading(smooth) + "/" + std::to_string(level);
    const int rounds = 12;
    for (bool newPages : {false, true})
        perProcessFigure(std::string(newPages ? "RewriteNewPagesFloor" : "RewriteFloor") + suffix,
                         [=](benchmark::State& state) {
                             const Mesh m = meshOf(level, smooth);
                             perProcess(state, m.triangles, [&] {
                                 return runSelf("keys-floor", withSizes({newPages, rounds}, m.sizes));
                             });
                         });
    for (bool keepSpare : {true, false})
        perProcessFigure(std::string(keepSpare ? "KeyRebuild" : "KeyRebuildWithoutSpare") + suffix,
                         [=](benchmark::State& state) {
                             perProcess(state, uint64_t(20) << (2 * level),
                                        [&] { return runSelf("keys", {level, smooth, rounds, keepSpare}); });
                         });
}

// Other generators of the smooth mesh, where they are installed ("other_ms" the median of the
// meshes made after the first in that process).
// three-frequency: three.js at that frequency, `level` being the frequency.
void registerPeer(const char* peer, int level)
{
    const std::string name = std::string("Peer/") + peer + "/" + std::to_string(level);
    perProcessFigure(name, [peer, level](benchmark::State& state) {
        const bool byFrequency = std::strcmp(peer, "three-frequency") == 0;
        const int repeats = level >= 10 ? (std::strcmp(peer, "open3d") == 0 ? 0 : 1) : 5;
        // Debian's Python packages are Debian's python3's; node is wherever PATH has it.
        std::vector<std::string> args;
        std::string program = "/usr/bin/python3";
        if (std::strcmp(peer, "open3d") == 0) {
            args = {ICOSPHERE_PEERS_PY, std::to_string(level), std::to_string(repeats)};
        } else {
            program = "/usr/bin/env";
            args = {"node", ICOSPHERE_PEERS_JS, ICOSPHERE_NPM_DIR, peer, std::to_string(level), std::to_string(repeats)};
        }
        const uint64_t triangles = byFrequency ? 20 * uint64_t(level) * uint64_t(level) : uint64_t(20) << (2 * level);
        perProcess(state, triangles, [&] {
            // Nanoseconds of the first mesh and the median of the later ones.
            const std::vector<double> n = numbersFrom(program, args);
            Reply r;
            if (n.size() >= 2) r = {n[0] * 1e-9, n[1] * 1e-9, 0};
            return r;
        }, "not installed? bash -c 'source scripts/common.sh && install_bench_peers build/main/npm'");
    });
}

// Prints the median and the max across processes of each figure, under its own name.
class FiguresReporter : public benchmark::ConsoleReporter {
public:
    FiguresReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> kept;
        for (Run r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median" && r.aggregate_name != "max") continue;
            r.run_name.iterations.clear();
            r.run_name.repetitions.clear();
            r.run_name.time_type.clear();
            kept.push_back(r);
        }
        ConsoleReporter::ReportRuns(kept);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], CHILD_FLAG) == 0) return child(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--processes=", 12) == 0) {
            processes = std::max(1, std::atoi(argv[i] + 12));
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }

    for (int level = 0; level <= 8; ++level)
        for (bool smooth : {false, true}) registerBuilds(level, smooth);
    registerBuilds(10, true);
    registerBuilds(10, false);
    for (int frequency : {64, 256, 1024})
        for (bool smooth : {false, true}) registerFrequencyBuilds(frequency, smooth);
    for (int level = 0; level <= 6; ++level)
        for (bool smooth : {false, true}) registerKeys(level, smooth);
    for (int level : {6, 8, 10}) {
        registerPeer("icomesh", level);
        // three.js makes a mesh of non-indexed vertices; at level 10 it would take about 10 GB.
        if (level < 10) registerPeer("three", level);
        registerPeer("open3d", level);
    }
    // The same meshes as our frequencies; at 1024, as at level 10, three.js would need about 10 GB.
    for (int frequency : {64, 256}) registerPeer("three-frequency", frequency);
    const std::string cores = benchsupport::pinCores(argc, argv, 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchsupport::sayCores(cores);
    FiguresReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
