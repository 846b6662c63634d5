// Build cost of the icosphere at levels 0 to 8: flat and smooth, beside a plain write of the flat
// build's output bytes into fresh vectors.
#include "geometry/Icosphere.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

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

void build(benchmark::State& state, bool smooth)
{
    const int level = int(state.range(0));
    size_t bytes = 0;
    unsigned int vertices = 0;
    for (auto _ : state) {
        Icosphere sphere(1.0f, level, smooth);
        benchmark::DoNotOptimize(sphere.getInterleavedVertices());
        bytes = sizesOf(sphere).bytes();
        vertices = sphere.getVertexCount();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["vertices"] = double(vertices);
}

void BM_FlatBuild(benchmark::State& state) { build(state, false); }
void BM_SmoothBuild(benchmark::State& state) { build(state, true); }

// The floor for the flat build: its six arrays written once into fresh storage.
void BM_ByteWriteBaseline(benchmark::State& state)
{
    const OutputSizes n = sizesOf(Icosphere(1.0f, int(state.range(0)), false));
    for (auto _ : state) {
        std::vector<float> vertices(n.vertexFloats, 1.0f);
        std::vector<float> normals(n.normalFloats, 1.0f);
        std::vector<float> texCoords(n.texCoordFloats, 1.0f);
        std::vector<unsigned int> indices(n.indices, 1u);
        std::vector<unsigned int> lineIndices(n.lineIndices, 1u);
        std::vector<float> interleaved(n.interleavedFloats, 1.0f);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(normals.data());
        benchmark::DoNotOptimize(texCoords.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(lineIndices.data());
        benchmark::DoNotOptimize(interleaved.data());
        benchmark::ClobberMemory();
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
    for (int level = 0; level <= 8; ++level) {
        benchmark::RegisterBenchmark("ByteWriteBaseline", BM_ByteWriteBaseline)->Arg(level)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("FlatBuild", BM_FlatBuild)->Arg(level)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("SmoothBuild", BM_SmoothBuild)->Arg(level)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
