// The viewer's costs on llvmpipe: a SPACE press at level 6 (rebuild and re-upload) and the frame
// time at levels 3 and 6 with and without the text overlay, swap interval 0, on a private Xvfb.
#include "app/Viewer.h"
#include "tests/support/CoutCapture.h"
#include "tests/support/Xvfb.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Sets the sphere to a level and uploads it, as SPACE does.
void useLevel(int level)
{
    subdivision = level;
    sphere.setSubdivision(level);
    initVBO();
    glFinish();
}

void BM_SpaceToLevel6(benchmark::State& state)
{
    for (auto _ : state) {
        subdivision = 5;
        keyCallback(window, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
        glFinish();
    }
    state.counters["triangles"] = double(sphere.getTriangleCount());
}
BENCHMARK(BM_SpaceToLevel6)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Baseline of the above: the re-upload alone.
void BM_UploadLevel6(benchmark::State& state)
{
    useLevel(6);
    for (auto _ : state) {
        initVBO();
        glFinish();
    }
}
BENCHMARK(BM_UploadLevel6)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_Frame(benchmark::State& state)
{
    useLevel(int(state.range(0)));
    for (auto _ : state) {
        frame(0.0);
        glFinish();
    }
}
BENCHMARK(BM_Frame)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FrameWithoutOverlay(benchmark::State& state)
{
    useLevel(int(state.range(0)));
    for (auto _ : state) {
        drawScene();
        glfwSwapBuffers(window);
        glFinish();
    }
}
BENCHMARK(BM_FrameWithoutOverlay)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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

    bool started;
    {
        testsupport::CoutCapture quiet;   // the viewer's console lines stay out of the report
        started = startViewer("viewer_bench", 0);
    }
    if (!started) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    if (!texId) std::fprintf(stderr, "note: no texture template found\n");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    clearSharedMem();
    stopViewer();
    return 0;
}
