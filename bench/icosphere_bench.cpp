// Build cost of the icosphere at levels 0 to 8, flat and smooth, in a fresh object and in a reused
// one (setSubdivision), each beside a plain write of the same output bytes.
#include "geometry/Icosphere.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <utility>
#include <vector>

using namespace icosphere;

namespace {

struct OutputSizes {
    size_t vertexFloats, normalFloats, texCoordFloats, indices, lineIndices, interleavedFloats;
    size_t bytes() const
    {
        return 4 * (vertexFloats + normalFloats + texCoordFloats + indices + lineIndices + interleavedFloats);
    }
};

OutputSizes sizesOf(const Icosphere& s)
{
    return {3 * size_t(s.getVertexCount()), 3 * size_t(s.getNormalCount()), 2 * size_t(s.getTexCoordCount()),
            s.getIndexCount(), s.getLineIndexCount(), 8 * size_t(s.getInterleavedVertexCount())};
}

void report(benchmark::State& state, const Icosphere& sphere)
{
    state.SetBytesProcessed(int64_t(state.iterations() * sizesOf(sphere).bytes()));
    state.counters["vertices"] = double(sphere.getVertexCount());
}

// A new object per build, as a caller that makes one sphere does.
void fresh(benchmark::State& state, bool smooth)
{
    const int level = int(state.range(0));
    for (auto _ : state) {
        Icosphere sphere(1.0f, level, smooth);
        benchmark::DoNotOptimize(sphere.getInterleavedVertices());
    }
    report(state, Icosphere(1.0f, level, smooth));
}

// One object rebuilt again and again, as the viewer's SPACE key does.
void reused(benchmark::State& state, bool smooth)
{
    const int level = int(state.range(0));
    Icosphere sphere(1.0f, level, smooth);
    for (auto _ : state) {
        sphere.setSubdivision(level);
        benchmark::DoNotOptimize(sphere.getInterleavedVertices());
    }
    report(state, sphere);
}

// The six arrays of a build of that shading, each written once into fresh storage.
struct Arrays {
    std::vector<float> vertices, normals, texCoords;
    std::vector<unsigned int> indices, lineIndices;
    std::vector<float> interleaved;

    explicit Arrays(const OutputSizes& n)
        : vertices(n.vertexFloats, 1.0f), normals(n.normalFloats, 1.0f), texCoords(n.texCoordFloats, 1.0f),
          indices(n.indices, 1u), lineIndices(n.lineIndices, 1u), interleaved(n.interleavedFloats, 1.0f)
    {
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(normals.data());
        benchmark::DoNotOptimize(texCoords.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(lineIndices.data());
        benchmark::DoNotOptimize(interleaved.data());
        benchmark::ClobberMemory();
    }
};

// The floor of a fresh build: the arrays written and freed.
void freshBaseline(benchmark::State& state, bool smooth)
{
    const OutputSizes n = sizesOf(Icosphere(1.0f, int(state.range(0)), smooth));
    for (auto _ : state) Arrays arrays(n);
    state.SetBytesProcessed(int64_t(state.iterations() * n.bytes()));
}

// The floor of a rebuild that keeps the old mesh until the new one is whole: new arrays written
// while the old ones are held, then swapped in and the old ones freed.
void reusedBaseline(benchmark::State& state, bool smooth)
{
    const OutputSizes n = sizesOf(Icosphere(1.0f, int(state.range(0)), smooth));
    Arrays held(n);
    for (auto _ : state) {
        Arrays next(n);
        std::swap(held, next);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * n.bytes()));
}

}  // namespace

int main(int argc, char** argv)
{
    // glibc moves its mmap threshold as large blocks are freed, so whether an array lands on
    // recycled heap or on fresh zeroed pages would depend on what ran before. Fixed thresholds
    // put builds and baselines in the same regime: arrays up to 32 MiB reuse the heap, larger
    // ones (levels 7 and 8) get fresh pages every time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    // Level by level, so each build sits beside its baseline in the output.
    using Run = void (*)(benchmark::State&, bool);
    const std::pair<const char*, Run> runs[] = {
        {"ByteWriteBaseline", freshBaseline}, {"Build", fresh},
        {"ByteRewriteBaseline", reusedBaseline}, {"Rebuild", reused},
    };
    for (int level = 0; level <= 8; ++level)
        for (bool smooth : {false, true})
            for (const auto& [name, run] : runs)
                benchmark::RegisterBenchmark((std::string(smooth ? "Smooth" : "Flat") + name).c_str(),
                                             [run = run, smooth](benchmark::State& s) { run(s, smooth); })
                    ->Arg(level)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
