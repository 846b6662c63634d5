// Reading the 2048 x 1024 texture template with Image::Bmp, beside a plain read of the same
// file's bytes into memory: the reader should stay within twice the plain read.
#include "image/Bmp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

long fileSize(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// Baseline: open, measure, allocate, read and close, as the reader does at the least.
void BM_ReadFileBytes(benchmark::State& state)
{
    const long expected = fileSize(TEMPLATE_BMP);
    if (expected <= 0) {
        state.SkipWithError("template missing; build the icosahedron_template target");
        return;
    }
    for (auto _ : state) {
        std::FILE* file = std::fopen(TEMPLATE_BMP, "rb");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(size)]);
        const size_t got = std::fread(bytes.get(), 1, size_t(size), file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(bytes.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * expected);
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

void BM_BmpRead(benchmark::State& state)
{
    const long expected = fileSize(TEMPLATE_BMP);
    for (auto _ : state) {
        Image::Bmp bmp;
        if (!bmp.read(TEMPLATE_BMP)) {
            state.SkipWithError(bmp.getError().c_str());
            return;
        }
        benchmark::DoNotOptimize(bmp.getDataRGB());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * expected);
}
BENCHMARK(BM_BmpRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
