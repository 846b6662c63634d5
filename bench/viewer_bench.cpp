// The viewer's costs on llvmpipe: a SPACE press at level 6 (rebuild and re-upload) and the frame
// time at levels 3 and 6 with and without the text overlay, swap interval 0, on a private Xvfb.
#include "app/Viewer.h"
#include "tests/support/CoutCapture.h"
#include "tests/support/Xvfb.h"

#include "gl/Gl.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

Viewer* viewer = nullptr;

// Presses SPACE until the sphere is at the level.
void useLevel(int level)
{
    while (viewer->getSphere().getSubdivision() != level) viewer->keyCallback(GLFW_KEY_SPACE, GLFW_PRESS);
    glFinish();
}

void BM_SpaceToLevel6(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        useLevel(5);
        state.ResumeTiming();
        viewer->keyCallback(GLFW_KEY_SPACE, GLFW_PRESS);
        glFinish();
    }
    state.counters["triangles"] = double(viewer->getSphere().getTriangleCount());
}
BENCHMARK(BM_SpaceToLevel6)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_Frame(benchmark::State& state)
{
    useLevel(int(state.range(0)));
    for (auto _ : state) {
        viewer->frame();
        glFinish();
    }
}
BENCHMARK(BM_Frame)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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

    std::unique_ptr<Viewer> v;
    {
        testsupport::CoutCapture quiet;   // the viewer's console lines stay out of the report
        ViewerOptions options;
        options.hidden = true;
        v = std::make_unique<Viewer>(options, "viewer_bench");
    }
    if (!v->ok()) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    viewer = v.get();
    glfwSwapInterval(0);
    if (!viewer->getTextureId()) std::fprintf(stderr, "note: no texture template found\n");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
