// Reading the 2048 x 1024 texture template with Image::Bmp, beside a plain read of the same file's
// bytes: first in a fresh process, as the viewer reads it once at start, then again and again in one.
#include "image/Bmp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The argument that makes this program a child that does one read and prints its time.
const char* CHILD_FLAG = "--first-read";

long fileSize(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// Baseline: open, measure, allocate, read and close, as the reader does at the least. The bytes
// are left to the caller, as the reader's arrays are.
unsigned char* readFileBytes(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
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
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    char self[] = "/proc/self/exe";
    char flag[64], kind[16], path[4096];
    std::snprintf(flag, sizeof flag, "%s", CHILD_FLAG);
    std::snprintf(kind, sizeof kind, "%s", what);
    std::snprintf(path, sizeof path, "%s", TEMPLATE_BMP);
    char* argv[] = {self, flag, kind, path, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char out[64] = {};
    size_t used = 0;
    for (ssize_t n; used + 1 < sizeof out && (n = read(fds[0], out + used, sizeof out - 1 - used)) > 0;)
        used += size_t(n);
    close(fds[0]);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::strtod(out, nullptr) * 1e-9;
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
