// icosphere-export as a user runs it: every export a fresh process with the default allocator,
// timed from its start to its exit, with its peak memory (the child's ru_maxrss), beside the floor
// measured in the same run the same way: a fresh process writing as many bytes to a new file in
// the same folder with fwrite, the two in turn. Each figure is the median and the maximum over 5
// processes; the summary at the end sets each against its target, with the load average. A smooth
// level-10 export is also timed to its first byte, read from its standard output. This program and
// every process it starts run on three cores, which the output names.
// Also in process: the weld of a smooth level-8 mesh beside copying its arrays.
//
//   export_bench                                   every case (level 10 needs about 3 GB of disk)
//   export_bench --benchmark_filter=Level8         a subset by name
//   export_bench --cores=4,5,6                     on these cores
//   export_bench --exporter=PATH                   another build of icosphere-export
//   export_bench --before=PATH                     the text formats also timed with that build (the
//                                                  exporter before its text formatting), in the
//                                                  same turns, against a 3x speedup
#include "bench/ProcessFigures.h"
#include "tests/support/TempDir.h"
#include "export/Weld.h"
#include "geometry/Icosphere.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace icosphere;

namespace {

const char* const FLOOR_MODE = "--write-floor";   // the child that writes the floor's bytes
const int PROCESSES = 5;
const int CORES = 3;

std::string self;                       // this program, re-run for the floor
std::string exporter = ICOSPHERE_EXPORT;
std::string before;                     // an older build the text formats are set against; "" for none
std::string folder;                     // where every file goes
std::string cores;                      // the cores everything runs on

using Child = subprocess::Result;
using benchsupport::median;
using benchsupport::runChild;

// The floor's child: `bytes` bytes to a new file through fwrite, a mebibyte at a time from one
// buffer, as a writer that streams at disk speed would hand them over.
int writeFloor(const char* path, unsigned long long bytes)
{
    std::vector<char> chunk(size_t(1) << 20, 'x');
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return 1;
    bool ok = true;
    for (unsigned long long left = bytes; ok && left > 0;) {
        const size_t n = size_t(std::min<unsigned long long>(left, chunk.size()));
        ok = std::fwrite(chunk.data(), 1, n, file) == n;
        left -= n;
    }
    return std::fclose(file) == 0 && ok ? 0 : 1;
}

struct Case {
    const char* name;
    std::vector<std::string> options;   // after --output
    const char* file;                   // its extension names the format
    double timeTarget;                  // ratio to the floor's median; 0 for none
    double memoryTargetMB;              // peak memory; 0 for none
    double firstByteTarget;             // seconds to the first byte on standard output; 0 for none
};

// Binary flat exports within 1.5x of their floor, level 10 under 64 MB; smooth level 10 within 2x,
// under 300 MB and its first byte within 0.1 s; a flat level-8 OBJ within 1.6x.
const double SMOOTH_MEMORY_MB = 300;
const Case CASES[] = {
    {"Level10/flat/glb", {"--level", "10"}, "sphere.glb", 1.5, 64, 0},
    {"Level10/flat/ply", {"--level", "10"}, "sphere.ply", 1.5, 64, 0},
    {"Level10/flat/stl", {"--level", "10"}, "sphere.stl", 1.5, 64, 0},
    {"Level10/smooth/glb", {"--level", "10", "--smooth"}, "sphere.glb", 2, SMOOTH_MEMORY_MB, 0.1},
    {"Level10/smooth/ply", {"--level", "10", "--smooth"}, "sphere.ply", 2, SMOOTH_MEMORY_MB, 0.1},
    {"Level10/smooth/stl", {"--level", "10", "--smooth"}, "sphere.stl", 2, SMOOTH_MEMORY_MB, 0.1},
    // Frequency 1024, as many triangles as level 10, under the same targets.
    {"Frequency1024/flat/glb", {"--frequency", "1024"}, "sphere.glb", 1.5, 64, 0},
    {"Frequency1024/flat/ply", {"--frequency", "1024"}, "sphere.ply", 1.5, 64, 0},
    {"Frequency1024/flat/stl", {"--frequency", "1024"}, "sphere.stl", 1.5, 64, 0},
    {"Frequency1024/smooth/glb", {"--frequency", "1024", "--smooth"}, "sphere.glb", 2, SMOOTH_MEMORY_MB, 0},
    {"Frequency1024/smooth/ply", {"--frequency", "1024", "--smooth"}, "sphere.ply", 2, SMOOTH_MEMORY_MB, 0},
    {"Frequency1024/smooth/stl", {"--frequency", "1024", "--smooth"}, "sphere.stl", 2, SMOOTH_MEMORY_MB, 0},
    {"Level8/flat/stl", {"--level", "8"}, "sphere.stl", 1.5, 0, 0},
    {"Level8/flat/glb", {"--level", "8"}, "sphere.glb", 1.5, 0, 0},
    {"Level8/flat/ply", {"--level", "8"}, "sphere.ply", 1.5, 0, 0},
    {"Level8/smooth/glb", {"--level", "8", "--smooth"}, "sphere.glb", 0, 0, 0},
    {"Level8/flat/obj", {"--level", "8"}, "sphere.obj", 1.6, 0, 0},
    {"Level8/flat/ascii-stl", {"--level", "8", "--ascii"}, "sphere.stl", 0, 0, 0},
    {"Level8/flat/ascii-ply", {"--level", "8", "--ascii"}, "sphere.ply", 0, 0, 0},
};

// Each process's figures by benchmark name; the seconds to the first byte by case.
std::map<std::string, std::vector<Child>> results;
std::map<std::string, std::vector<double>> firstBytes;

// OBJ and the ASCII formats: text, where numbers are formatted.
bool isText(const Case& c)
{
    return std::string(c.file).rfind(".obj") != std::string::npos ||
           std::find(c.options.begin(), c.options.end(), "--ascii") != c.options.end();
}

// The text formats' speedup over the build before at least this.
const double TEXT_SPEEDUP_TARGET = 3;

std::vector<std::string> exportArgs(const Case& c, const std::string& program = exporter)
{
    std::vector<std::string> args = {program, "--output", folder + "/" + c.file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    return args;
}

// A fresh export to standard output, a pipe, from its start to the first byte read from it; -1
// when none came. The process is ended then.
double firstByteSeconds(const Case& c)
{
    std::string file = c.file;
    std::vector<std::string> args = {exporter, "--output", "-", "--format", file.substr(file.rfind('.') + 1)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    double seconds = -1;
    {
        subprocess::Process child(args, ends[1]);
        close(ends[1]);
        char byte;
        if (child.started() && read(ends[0], &byte, 1) == 1)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    close(ends[0]);
    return seconds;
}

// Every file the export leaves in the folder, removed after their size is counted.
unsigned long long takeFiles()
{
    unsigned long long bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        bytes += entry.file_size();
        std::filesystem::remove(entry.path());
    }
    return bytes;
}

// Each repetition a pair of fresh processes, the floor then the export, so that both meet the
// machine (its load, the page cache) alike; the export's time is the figure, the floor's and
// their ratio are counters beside it. The floor writes as many bytes as the case's files hold,
// measured by one export before the first pair.
void BM_Export(benchmark::State& state, const Case* c, unsigned long long* bytes)
{
    if (*bytes == 0) {
        if (!runChild(exportArgs(*c)).ok()) {
            state.SkipWithError("icosphere-export failed");
            return;
        }
        *bytes = takeFiles();
    }
    for (auto _ : state) {
        const Child floor = runChild({self, FLOOR_MODE, folder + "/floor.bin", std::to_string(*bytes)});
        takeFiles();
        const Child exported = runChild(exportArgs(*c));
        const unsigned long long written = takeFiles();
        if (!floor.ok() || !exported.ok() || written != *bytes) {
            state.SkipWithError(!floor.ok() ? "the floor's write failed" : "icosphere-export failed");
            break;
        }
        state.SetIterationTime(exported.seconds);
        state.counters["floor_s"] = floor.seconds;
        state.counters["ratio"] = exported.seconds / floor.seconds;
        state.counters["peak_MB"] = exported.peakMB;
        state.counters["bytes"] = double(written);
        results[std::string("Export/") + c->name].push_back(exported);
        results[std::string("Floor/") + c->name].push_back(floor);
        if (!before.empty() && isText(*c)) {
            const Child old = runChild(exportArgs(*c, before));
            takeFiles();
            if (!old.ok()) {
                state.SkipWithError("the build given by --before failed");
                break;
            }
            state.counters["before_s"] = old.seconds;
            results[std::string("Before/") + c->name].push_back(old);
        }
        if (c->firstByteTarget > 0) {
            const double first = firstByteSeconds(*c);
            state.counters["first_byte_s"] = first;
            firstBytes[c->name].push_back(first);
        }
    }
}

// The weld of a smooth level-8 mesh as the exporter makes it, beside copying the same records and
// indices into new arrays.
const int WELD_LEVEL = 8;
const double WELD_TARGET_SECONDS = 0.3;

double weldSeconds = 0;   // per weld, for the summary

void BM_Weld(benchmark::State& state)
{
    const Icosphere mesh(1.0f, WELD_LEVEL, true);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Export::MeshArrays welded = Export::exportedMesh(mesh);
        benchmark::DoNotOptimize(welded.records());
    }
    weldSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    state.counters["vertices"] = double(Export::exportedMesh(mesh).info().vertexCount);
}

void BM_WeldFloor(benchmark::State& state)
{
    const Icosphere mesh(1.0f, WELD_LEVEL, true);
    const float* r = mesh.getInterleavedVertices();
    const unsigned int* t = mesh.getIndices();
    for (auto _ : state) {
        std::vector<float> records(r, r + 8 * size_t(mesh.getVertexCount()));
        std::vector<unsigned int> indices(t, t + mesh.getIndexCount());
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(indices.data());
    }
}

// One line per case: median and maximum of the export and of its floor, their ratio and the peak
// memory, each against its target.
void summarise()
{
    std::printf("\nload average %.2f; figures of %d fresh processes each, floor and export in turn, on %d cores (%s)\n",
                benchsupport::loadAverage(), PROCESSES, benchsupport::coreCount(cores), cores.c_str());
    std::printf("%-24s %9s %9s %9s %7s %8s %9s %11s  %s\n", "case", "median s", "max s", "floor s", "ratio", "target",
                "peak MB", "1st byte s", "verdict");
    for (const Case& c : CASES) {
        const auto exported = results.find(std::string("Export/") + c.name);
        const auto floor = results.find(std::string("Floor/") + c.name);
        if (exported == results.end() || floor == results.end()) continue;
        std::vector<double> times, floors, peaks;
        for (const Child& child : exported->second) times.push_back(child.seconds), peaks.push_back(child.peakMB);
        for (const Child& child : floor->second) floors.push_back(child.seconds);
        const double ratio = median(times) / median(floors);
        const double peak = benchsupport::maxOf(peaks);
        const bool timeMet = c.timeTarget == 0 || ratio <= c.timeTarget;
        const bool memoryMet = c.memoryTargetMB == 0 || peak <= c.memoryTargetMB;
        const std::vector<double>& first = firstBytes[c.name];
        const double firstByte = benchsupport::maxOf(first);   // the slowest of them
        const bool firstMet =
            c.firstByteTarget == 0 || (!first.empty() && *std::min_element(first.begin(), first.end()) >= 0 &&
                                       firstByte <= c.firstByteTarget);
        char target[32] = "-", firstText[32] = "-";
        if (c.timeTarget) std::snprintf(target, sizeof target, "%.1fx", c.timeTarget);
        if (c.firstByteTarget) std::snprintf(firstText, sizeof firstText, "%.3f", firstByte);
        std::printf("%-24s %9.3f %9.3f %9.3f %6.2fx %8s %9.1f %11s  %s\n", c.name, median(times),
                    benchsupport::maxOf(times), median(floors), ratio, target, peak, firstText,
                    timeMet && memoryMet && firstMet ? "met"
                    : !timeMet                       ? "TIME MISSED"
                    : !memoryMet                     ? "MEMORY MISSED"
                                                     : "FIRST BYTE MISSED");
    }

    // The text formats against the build before, from the same turns.
    bool heading = false;
    for (const Case& c : CASES) {
        const auto exported = results.find(std::string("Export/") + c.name);
        const auto old = results.find(std::string("Before/") + c.name);
        if (exported == results.end() || old == results.end()) continue;
        if (!heading) {
            std::printf("\nagainst %s, run in the same turns\n", before.c_str());
            std::printf("%-24s %9s %9s %9s %8s  %s\n", "case", "median s", "before s", "speedup", "target", "verdict");
            heading = true;
        }
        std::vector<double> times, oldTimes;
        for (const Child& child : exported->second) times.push_back(child.seconds);
        for (const Child& child : old->second) oldTimes.push_back(child.seconds);
        const double speedup = median(oldTimes) / median(times);
        std::printf("%-24s %9.3f %9.3f %8.2fx %7.1fx  %s\n", c.name, median(times), median(oldTimes), speedup,
                    TEXT_SPEEDUP_TARGET, speedup >= TEXT_SPEEDUP_TARGET ? "met" : "TIME MISSED");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], FLOOR_MODE) == 0) return writeFloor(argv[2], std::strtoull(argv[3], nullptr, 10));

    self = argv[0];
    for (auto [option, value] : {std::pair<const char*, std::string*>{"--exporter=", &exporter}, {"--before=", &before}})
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], option, std::strlen(option)) == 0) {
                *value = argv[i] + std::strlen(option);
                std::copy(argv + i + 1, argv + argc + 1, argv + i);
                --argc;
                break;
            }
    cores = benchsupport::pinCores(argc, argv, CORES);
    const testsupport::TempDir dir;
    folder = dir.path();

    static unsigned long long bytes[sizeof CASES / sizeof CASES[0]] = {};
    for (size_t i = 0; i < sizeof CASES / sizeof CASES[0]; ++i)
        benchsupport::acrossProcesses(
            benchmark::RegisterBenchmark((std::string("Export/") + CASES[i].name).c_str(), BM_Export, &CASES[i], &bytes[i]),
            PROCESSES);
    benchmark::RegisterBenchmark("WeldFloor/8", BM_WeldFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Weld/8", BM_Weld)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("load average %.2f at the start; %s on cores %s\n", benchsupport::loadAverage(), exporter.c_str(),
                cores.empty() ? "(not pinned)" : cores.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summarise();
    if (weldSeconds > 0) {
        char target[32];
        std::snprintf(target, sizeof target, "<%.1f s", WELD_TARGET_SECONDS);
        std::printf("%-24s %9.3f %29s %8s %9s %11s  %s\n", "Weld/8", weldSeconds, "", target, "", "",
                    weldSeconds < WELD_TARGET_SECONDS ? "met" : "TIME MISSED");
    }
    return 0;
}
