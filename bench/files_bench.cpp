// What whole-or-nothing files cost, beside their floors in the same run:
// - the atomic writer making a new file, and replacing one (flushed to the disk first), beside
//   fwrite of as many bytes into a new file, and fwrite + fsync over an existing one;
// - how soon icosphere-export gives up on a full disk, as a user runs it (fresh processes, level
//   9, every format), beside the same export failing at its very first write (/dev/full) and the
//   whole export written to /dev/null.
#include "bench/ProcessFigures.h"
#include "files/AtomicWriter.h"

#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const int MB = 1 << 20;

std::vector<char> bytesOf(int64_t size) { return std::vector<char>(size_t(size), 'x'); }

// Removes the file of the last round, untimed, so that every round makes a new one.
void removeUntimed(benchmark::State& state, const std::string& path)
{
    state.PauseTiming();
    unlink(path.c_str());
    state.ResumeTiming();
}

// The whole of `bytes` to `path` with fwrite; with `durable`, on the disk before it returns.
bool fwriteFile(const std::string& path, const std::vector<char>& bytes, bool durable)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
              (!durable || fdatasync(fileno(f)) == 0);
    return std::fclose(f) == 0 && ok;
}

// Rounds of writing range(0) MB to one file: a new one each round, or over the last round's.
template <typename Write> void writeRounds(benchmark::State& state, bool replace, Write write)
{
    testsupport::TempDir dir;
    const std::string path = dir.path("file");
    const std::vector<char> bytes = bytesOf(state.range(0) * MB);
    fwriteFile(path, {}, false);
    for (auto _ : state) {
        if (!replace) removeUntimed(state, path);
        if (!write(path, bytes)) {
            state.SkipWithError("the write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

bool writeAtomically(const std::string& path, const std::vector<char>& bytes)
{
    icosphere::AtomicWriter writer;
    const int i = writer.add(path);
    return i >= 0 && writer.write(i, bytes.data(), bytes.size()) && writer.commit();
}

void BM_FwriteNewFile(benchmark::State& state)
{
    writeRounds(state, false, [](const std::string& p, const std::vector<char>& b) { return fwriteFile(p, b, false); });
}
void BM_AtomicNewFile(benchmark::State& state) { writeRounds(state, false, writeAtomically); }
void BM_FwriteFsyncOverFile(benchmark::State& state)
{
    writeRounds(state, true, [](const std::string& p, const std::vector<char>& b) { return fwriteFile(p, b, true); });
}
void BM_AtomicReplaceFile(benchmark::State& state) { writeRounds(state, true, writeAtomically); }

BENCHMARK(BM_FwriteNewFile)->Arg(1)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomicNewFile)->Arg(1)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteFsyncOverFile)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomicReplaceFile)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

// --- The exporter on a full disk ------------------------------------------------------------

const char* const FORMATS[][2] = {{"obj", ""}, {"ply", "--ascii"}, {"ply", ""}, {"glb", ""}};

// Seconds from start to end of one run of the exporter, its output thrown away.
double timeExport(std::vector<std::string> args)
{
    args.insert(args.begin(), ICOSPHERE_EXPORT);
    return benchsupport::runChild(args, true).seconds;
}

// Each repetition one fresh process; where: "disk" a 1 MB file system, or a device path.
void exportTo(benchmark::State& state, const std::string& where)
{
    const char* const* format = FORMATS[state.range(0)];
    state.SetLabel(std::string(format[0]) + (*format[1] ? " ascii" : ""));
    testsupport::SmallDisk disk(1024);
    if (where == "disk" && !disk.ready()) {
        state.SkipWithError("no private mount namespace can be made here");
        return;
    }
    for (auto _ : state) {
        std::vector<std::string> args = {"--level", "9", "--format", format[0]};
        if (*format[1]) args.push_back(format[1]);
        args.insert(args.end(), {"--output", where == "disk" ? disk.path(std::string("s.") + format[0]) : where});
        state.SetIterationTime(timeExport(args));
    }
}

void BM_ExportFailsOnAFullDisk(benchmark::State& state) { exportTo(state, "disk"); }
void BM_ExportFailsAtTheFirstWrite(benchmark::State& state) { exportTo(state, "/dev/full"); }
void BM_ExportWholeToDevNull(benchmark::State& state) { exportTo(state, "/dev/null"); }

void fiveProcesses(benchmark::internal::Benchmark* b) { benchsupport::acrossProcesses(b, 5); }

// The direct targets take no OBJ, which writes files beside its own: formats 1 to 3 there.
BENCHMARK(BM_ExportFailsOnAFullDisk)->DenseRange(0, 3)->Apply(fiveProcesses);
BENCHMARK(BM_ExportFailsAtTheFirstWrite)->DenseRange(1, 3)->Apply(fiveProcesses);
BENCHMARK(BM_ExportWholeToDevNull)->DenseRange(1, 3)->Apply(fiveProcesses);

}  // namespace

// The writer and the exporter as on the three cores the exporter's own figures use.
int main(int argc, char** argv) { return benchsupport::runPinned(argc, argv, 3); }
