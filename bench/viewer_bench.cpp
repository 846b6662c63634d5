// What a user of the viewer waits for, on llvmpipe: a key press from the key handler to the
// finished upload (SPACE and F at every level 0 to 6, flat and smooth) and the frame at levels 3
// and 6. Each figure is taken in fresh processes (this program runs itself as children, one
// viewer each, with the default allocator), several presses a process, and reported as the
// median and the maximum over all of them, beside floors measured in the same presses: the same
// bytes written into new pages, and the same bytes uploaded into an existing GL buffer, which is
// the viewer's own share of a press (it writes into storage it keeps); the rest is the mesh's.
// The summary at the end sets the presses to level 6 against their floor, the two summed, with the
// load average. This program, its Xvfb and every viewer it starts run on three cores, which the
// output names.
//
//   viewer_bench                  on the last three cores this program may use
//   viewer_bench --cores=2,3,4    on these cores
#include "app/desktop/DesktopViewer.h"
#include "bench/ProcessFigures.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

#include "gl/Gl.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <vector>

using namespace icosphere;

namespace {

using Clock = std::chrono::steady_clock;

const char* const CHILD_FLAG = "--child";
const int PROCESSES = 5;
const int PRESSES = 12;           // of each kind at each level, in every process
const int FRAMES = 12;            // at each level, in every process
const int FRAME_LEVELS[] = {3, 6};
const int CORES = 3;
// A press may take this many times its floor: the viewer's share of it (writing the mesh's bytes
// into pages and uploading them) is the floor itself, the rest is making the mesh, which at level 6
// must cost less than half of that for the press to feel as quick as the bytes allow.
const double PRESS_TARGET = 1.5;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// --- The child: one viewer, its presses timed --------------------------------------------------

// One line per measured press or frame: "<figure> <level> <ms>".
class Results {
public:
    explicit Results(const char* path) : out(path) {}
    void add(const std::string& figure, int level, double ms) { out << figure << ' ' << level << ' ' << ms << '\n'; }
    bool ok() const { return bool(out); }

private:
    std::ofstream out;
};

// The floors of a press that leaves the mesh of `sphere`: its bytes written into pages the process
// has not touched, and into the GL buffer `floorBuffer`, which has room for the largest level.
void measureFloors(Results& results, const std::string& kind, const Icosphere& sphere, GLuint floorBuffer)
{
    const size_t vertexBytes = sphere.getInterleavedVertexSize(), indexBytes = sphere.getIndexSize();
    const int level = sphere.getSubdivision();

    // Pages straight from the kernel, as a fresh allocation of this size gets them once the
    // allocator has given its freed ones back.
    Clock::time_point start = Clock::now();
    void* pages = mmap(nullptr, vertexBytes + indexBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return;
    std::memcpy(pages, sphere.getInterleavedVertices(), vertexBytes);
    std::memcpy(static_cast<unsigned char*>(pages) + vertexBytes, sphere.getIndices(), indexBytes);
    benchmark::ClobberMemory();
    munmap(pages, vertexBytes + indexBytes);
    results.add(kind + ".pages", level, msSince(start));

    glBindBuffer(GL_ARRAY_BUFFER, floorBuffer);
    start = Clock::now();
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertexBytes), sphere.getInterleavedVertices());
    glBufferSubData(GL_ARRAY_BUFFER, GLsizeiptr(vertexBytes), GLsizeiptr(indexBytes), sphere.getIndices());
    glFinish();
    results.add(kind + ".upload", level, msSince(start));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// One press as the viewer takes it, timed from the key handler to the finished GL work; the
// floors of the mesh it left; one frame, as the viewer draws between presses. The mesh's share of
// the press is the press less the upload of the same bytes.
void press(DesktopViewer& viewer, Results& results, const std::string& kind, int key, GLuint floorBuffer)
{
    const Clock::time_point start = Clock::now();
    viewer.keyCallback(key, GLFW_PRESS);
    glFinish();
    results.add(kind, viewer.core().getSphere().getSubdivision(), msSince(start));
    measureFloors(results, kind, viewer.core().getSphere(), floorBuffer);
    viewer.frame();
    glFinish();
}

// scenario: "space-flat", "space-smooth" (SPACE round the levels from the start at 3), "f" (F
// twice at every level), "frames" or "frames-equirect" (the program that pays for the
// longitude-latitude lookup, with the template as its map).
int runChild(const std::string& scenario, const char* resultFile)
{
    Results results(resultFile);
    ViewerOptions options;
    options.hidden = true;
    options.smooth = scenario == "space-smooth";
    if (scenario == "frames-equirect") options.mapping = TextureMapping::Equirect;
    auto viewer = std::make_unique<DesktopViewer>(options, "viewer_bench");
    if (!viewer->ok() || !results.ok()) return 1;
    glfwSwapInterval(0);
    viewer->frame();
    glFinish();

    long long largest = 0;
    {
        Icosphere level6(1, ViewerOptions::MAX_SPACE_LEVEL, false);
        largest = (long long)level6.getInterleavedVertexSize() + level6.getIndexSize();
    }
    GLuint floorBuffer = 0;
    glGenBuffers(1, &floorBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, floorBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(largest), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const int levels = ViewerOptions::MAX_SPACE_LEVEL + 1;
    if (scenario == "frames" || scenario == "frames-equirect") {
        const std::string figure = scenario == "frames" ? "frame" : "frame.equirect";
        for (int level : FRAME_LEVELS) {
            while (viewer->core().getSphere().getSubdivision() != level) viewer->keyCallback(GLFW_KEY_SPACE, GLFW_PRESS);
            for (int i = 0; i < FRAMES; ++i) {
                const Clock::time_point start = Clock::now();
                viewer->frame();
                glFinish();
                results.add(figure, level, msSince(start));
            }
        }
    } else if (scenario == "f") {
        for (int round = 0; round < PRESSES; ++round)
            for (int i = 0; i < levels; ++i) {
                press(*viewer, results, "F.smooth", GLFW_KEY_F, floorBuffer);
                press(*viewer, results, "F.flat", GLFW_KEY_F, floorBuffer);
                viewer->keyCallback(GLFW_KEY_SPACE, GLFW_PRESS);
                viewer->frame();
                glFinish();
            }
    } else {
        const std::string kind = options.smooth ? "SPACE.smooth" : "SPACE.flat";
        for (int i = 0; i < PRESSES * levels; ++i) press(*viewer, results, kind, GLFW_KEY_SPACE, floorBuffer);
    }
    glDeleteBuffers(1, &floorBuffer);
    return results.ok() ? 0 : 1;
}

// --- The parent: children run one after another, their figures gathered -------------------------

// Every sample of every process, by figure and level; and each process's own samples apart.
struct Samples {
    std::vector<double> all;
    std::vector<std::vector<double>> byProcess;
};
using Gathered = std::map<std::pair<std::string, int>, Samples>;

bool runChildren(const std::string& scenario, Gathered& gathered, std::string& error)
{
    testsupport::TempDir dir;
    for (int p = 0; p < PROCESSES; ++p) {
        const std::string file = dir.path("results-" + std::to_string(p));
        // The viewer's own lines are thrown away; its errors stay on standard error.
        if (!benchsupport::runChild({"/proc/self/exe", CHILD_FLAG, scenario, file}).ok()) {
            error = "the " + scenario + " child failed";
            return false;
        }
        std::ifstream in(file);
        std::map<std::pair<std::string, int>, std::vector<double>> mine;
        std::string figure;
        int level;
        double ms;
        while (in >> figure >> level >> ms) mine[{figure, level}].push_back(ms);
        for (auto& [key, values] : mine) {
            Samples& s = gathered[key];
            s.all.insert(s.all.end(), values.begin(), values.end());
            s.byProcess.push_back(values);
        }
    }
    return true;
}

// The figure's median as the benchmark's time; its maximum, the spread of the processes'
// medians and the floors as counters.
void report(benchmark::State& state, const Gathered& gathered, const std::string& figure, int level)
{
    auto found = gathered.find({figure, level});
    if (found == gathered.end()) {
        state.SkipWithError("no samples");
        return;
    }
    const Samples& s = found->second;
    const double med = benchsupport::median(s.all);
    for (auto _ : state) state.SetIterationTime(med / 1000);
    std::vector<double> processMedians;
    for (const auto& values : s.byProcess) processMedians.push_back(benchsupport::median(values));
    auto ms = [](double v) { return benchmark::Counter(v); };
    state.counters["max_ms"] = ms(benchsupport::maxOf(s.all));
    state.counters["proc_med_lo"] = ms(*std::min_element(processMedians.begin(), processMedians.end()));
    state.counters["proc_med_hi"] = ms(benchsupport::maxOf(processMedians));
    state.counters["samples"] = ms(double(s.all.size()));
    for (const char* floor : {"pages", "upload"}) {
        auto f = gathered.find({figure + "." + floor, level});
        if (f != gathered.end()) state.counters[std::string(floor) + "_ms"] = ms(benchsupport::median(f->second.all));
    }
    // The mesh's share, press by press: the press less its upload.
    auto upload = gathered.find({figure + ".upload", level});
    if (upload != gathered.end() && upload->second.all.size() == s.all.size()) {
        std::vector<double> mesh;
        for (size_t i = 0; i < s.all.size(); ++i) mesh.push_back(s.all[i] - upload->second.all[i]);
        state.counters["mesh_ms"] = ms(benchsupport::median(mesh));
    }
}

// The presses to SPACE's last level and the frames: median, maximum, the floor of the same
// presses (their bytes written into new pages plus their upload, each the median) and the verdict.
void summarise(const Gathered& gathered, const std::string& cores, double startLoad)
{
    const int coreCount = benchsupport::coreCount(cores);
    std::printf("\nload average %.2f (%.2f at the start); %d fresh processes each, on %d core%s (%s)\n",
                benchsupport::loadAverage(), startLoad, PROCESSES, coreCount, coreCount == 1 ? "" : "s",
                cores.empty() ? "not pinned" : cores.c_str());
    std::printf("%-26s %9s %9s %9s %7s %7s  %s\n", "figure", "median ms", "max ms", "floor ms", "ratio", "target",
                "verdict");
    const auto samples = [&](const std::string& figure, int level) {
        const auto found = gathered.find({figure, level});
        return found == gathered.end() ? std::vector<double>() : found->second.all;
    };
    const int level = ViewerOptions::MAX_SPACE_LEVEL;
    for (const char* figure : {"SPACE.flat", "SPACE.smooth", "F.flat", "F.smooth"}) {
        const std::vector<double> presses = samples(figure, level);
        const std::vector<double> pages = samples(std::string(figure) + ".pages", level);
        const std::vector<double> upload = samples(std::string(figure) + ".upload", level);
        if (presses.empty() || pages.empty() || upload.empty()) continue;
        const double med = benchsupport::median(presses);
        const double floor = benchsupport::median(pages) + benchsupport::median(upload);
        const double ratio = med / floor;
        char target[16];
        std::snprintf(target, sizeof target, "%.1fx", PRESS_TARGET);
        std::printf("%-26s %9.2f %9.2f %9.2f %6.2fx %7s  %s\n",
                    ("KeyPress/" + std::string(figure) + "/" + std::to_string(level)).c_str(), med,
                    benchsupport::maxOf(presses), floor, ratio, target, ratio <= PRESS_TARGET ? "met" : "TIME MISSED");
    }
    const struct { const char* figure; const char* name; } frames[] = {{"frame", "net"}, {"frame.equirect", "equirect"}};
    for (const auto& f : frames)
        for (int frameLevel : FRAME_LEVELS) {
            const std::vector<double> times = samples(f.figure, frameLevel);
            if (times.empty()) continue;
            std::printf("%-26s %9.2f %9.2f %9s %7s %7s  %s\n",
                        ("Frame/" + std::string(f.name) + "/" + std::to_string(frameLevel)).c_str(),
                        benchsupport::median(times), benchsupport::maxOf(times), "-", "-", "-", "-");
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], CHILD_FLAG) == 0) return runChild(argv[2], argv[3]);

    // Pinned first, so that the server and the viewers run on the same cores.
    const std::string cores = benchsupport::pinCores(argc, argv, CORES);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const double startLoad = benchsupport::loadAverage();
    std::printf("load average %.2f at the start; on cores %s\n", startLoad, cores.empty() ? "(not pinned)" : cores.c_str());
    std::fflush(stdout);
    std::unique_ptr<testsupport::XvfbServer> server;
    if (!std::getenv("DISPLAY") && !(server = testsupport::startDisplayForThisProgram())) return 1;

    Gathered gathered;
    for (const char* scenario : {"space-flat", "space-smooth", "f", "frames", "frames-equirect"}) {
        std::string error;
        if (!runChildren(scenario, gathered, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    for (const char* figure : {"SPACE.flat", "SPACE.smooth", "F.smooth", "F.flat"})
        for (int level = 0; level <= ViewerOptions::MAX_SPACE_LEVEL; ++level)
            benchmark::RegisterBenchmark((std::string("KeyPress/") + figure + "/level:" + std::to_string(level)).c_str(),
                                         [&gathered, figure, level](benchmark::State& s) {
                                             report(s, gathered, figure, level);
                                         })
                ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    const struct { const char* figure; const char* name; } frames[] = {{"frame", "net"}, {"frame.equirect", "equirect"}};
    for (const auto& f : frames)
        for (int level : FRAME_LEVELS)
            benchmark::RegisterBenchmark((std::string("Frame/") + f.name + "/level:" + std::to_string(level)).c_str(),
                                         [&gathered, figure = f.figure, level](benchmark::State& s) {
                                             report(s, gathered, figure, level);
                                         })
                ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    summarise(gathered, cores, startLoad);
    return 0;
}
