// Reading the 2048 x 1024 texture template with Image::Bmp, beside a plain read of the same file's
// bytes: first in a fresh process, as the viewer reads it once at start, then again and again in one.
#include "image/Bmp.h"
#include "tests/unit/BmpFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace icosphere;

namespace {

// The argument that makes this program a child that does one read and prints its time.
const char* CHILD_FLAG = "--first-read";

// Leaves the file's position at its end.
long sizeOf(std::FILE* file)
{
    std::fseek(file, 0, SEEK_END);
    return std::ftell(file);
}

long fileSize(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    const long size = sizeOf(file);
    std::fclose(file);
    return size;
}

// Baseline: open, measure, allocate, read and close, as the reader does at the least. The bytes
// are left to the caller, as the reader's arrays are.
unsigned char* readFileBytes(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    const long size = sizeOf(file);
    std::fseek(file, 0, SEEK_SET);
    unsigned char* bytes = new unsigned char[size_t(size)];
    const size_t got = std::fread(bytes, 1, size_t(size), file);
    std::fclose(file);
    benchmark::DoNotOptimize(got);
    return bytes;
}

// The child: one timed read of `what` ("bmp" or "bytes"), its nanoseconds on standard output.
int firstRead(const std::string& what, const char* path)
{
    Image::Bmp bmp;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = what == "bmp" ? bmp.read(path) : readFileBytes(path) != nullptr;
    const auto stop = std::chrono::steady_clock::now();
    if (!ok) return 1;
    std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(stop - start).count()));
    return 0;
}

// Runs this program as a child that reads once; returns the child's time in seconds, or -1.
double timeFirstRead(const char* what)
{
    bmptest::Bytes out;
    if (!bmptest::runProgram("/proc/self/exe", {CHILD_FLAG, what, TEMPLATE_BMP}, out)) return -1;
    return std::strtod(std::string(out.begin(), out.end()).c_str(), nullptr) * 1e-9;
}

void firstReadBenchmark(benchmark::State& state, const char* what)
{
    const long expected = fileSize(TEMPLATE_BMP);
    if (expected <= 0) {
        state.SkipWithError("template missing; build the icosahedron_template target");
        return;
    }
    for (auto _ : state) {
        const double seconds = timeFirstRead(what);
        if (seconds < 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * expected);
}

// What the viewer waits for: the first read in a process whose heap has never held the image.
void BM_FirstReadFileBytes(benchmark::State& state) { firstReadBenchmark(state, "bytes"); }
BENCHMARK(BM_FirstReadFileBytes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FirstBmpRead(benchmark::State& state) { firstReadBenchmark(state, "bmp"); }
BENCHMARK(BM_FirstBmpRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Reads repeated in one process, where the heap hands back warm memory.
void BM_ReadFileBytes(benchmark::State& state)
{
    const long expected = fileSize(TEMPLATE_BMP);
    if (expected <= 0) {
        state.SkipWithError("template missing; build the icosahedron_template target");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> bytes(readFileBytes(TEMPLATE_BMP));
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

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], CHILD_FLAG) == 0) return firstRead(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
