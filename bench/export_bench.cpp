// Writing the level-8 flat icosphere (1,310,720 triangles) to files: glb and binary PLY beside one
// fwrite of the same number of bytes (target: within 2x), the OBJ and ASCII PLY text writers, and
// the OBJ end to end as a user runs it (icosphere-export) beside assimp turning the same mesh's
// PLY into OBJ (`assimp export in.ply out.obj`), both as processes.
#include "export/MeshWriters.h"
#include "geometry/Icosphere.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

using namespace icosphere;

extern char** environ;

namespace {

const int LEVEL = 8;

// Shared by every benchmark: the mesh, a stand-in texture and a folder for the files.
struct Setup {
    Icosphere mesh{1.0f, LEVEL, false};
    std::vector<unsigned char> png = std::vector<unsigned char>(28 * 1024, 0x5A);  // about the default net's size
    std::string dir;
    Setup()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "icosphere-export-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
    }
    ~Setup()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string path(const char* name) const { return dir + "/" + name; }
};
Setup* setup = nullptr;

template <typename Write> void writeFile(benchmark::State& state, const char* name, Write write)
{
    const std::string path = setup->path(name);
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!write(out)) {
            state.SkipWithError("write failed");
            break;
        }
        out.close();
    }
    if (state.error_occurred()) return;
    const auto bytes = std::filesystem::file_size(path);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["bytes"] = double(bytes);
}

void BM_WriteGlb(benchmark::State& state)
{
    writeFile(state, "sphere.glb", [](std::ostream& out) {
        return Export::writeGlb(setup->mesh, setup->png, "export_bench", out);
    });
}
void BM_WritePlyBinary(benchmark::State& state)
{
    writeFile(state, "sphere.ply", [](std::ostream& out) { return Export::writePly(setup->mesh, false, out); });
}
void BM_WritePlyAscii(benchmark::State& state)
{
    writeFile(state, "ascii.ply", [](std::ostream& out) { return Export::writePly(setup->mesh, true, out); });
}
void BM_WriteObj(benchmark::State& state)
{
    writeFile(state, "sphere.obj", [](std::ostream& out) { return Export::writeObj(setup->mesh, "sphere.mtl", out); });
}

// The floor for a file of state.range(0) bytes: open, one fwrite from memory, close.
void BM_FwriteBaseline(benchmark::State& state)
{
    const std::vector<char> bytes(size_t(state.range(0)), 'x');
    const std::string path = setup->path("baseline.bin");
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file) std::fclose(file);
        if (!written) {
            state.SkipWithError("fwrite failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

int runProcess(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0, 0);
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a user waits for: the command building the mesh, drawing and encoding the net, writing
// the .obj, .mtl and .png.
void BM_ObjEndToEnd(benchmark::State& state)
{
    for (auto _ : state)
        if (runProcess({ICOSPHERE_EXPORT, "--level", std::to_string(LEVEL), "--output", setup->path("e2e.obj")}) != 0) {
            state.SkipWithError("icosphere-export failed");
            break;
        }
}

// The baseline: assimp reading the same mesh from binary PLY and writing it as OBJ.
void BM_AssimpPlyToObj(benchmark::State& state)
{
    const std::string in = setup->path("assimp-in.ply");
    {
        std::ofstream out(in, std::ios::binary);
        Export::writePly(setup->mesh, false, out);
    }
    for (auto _ : state)
        if (runProcess({"assimp", "export", in, setup->path("assimp-out.obj")}) != 0) {
            state.SkipWithError("assimp export failed (is assimp-utils installed?)");
            break;
        }
}

}  // namespace

int main(int argc, char** argv)
{
    Setup shared;
    setup = &shared;
    if (shared.dir.empty()) return 1;

    // The baselines write exactly as many bytes as the writer beside them.
    auto sizeOf = [&](const char* name, bool (*write)(std::ostream&)) {
        const std::string path = shared.path(name);
        {
            std::ofstream out(path, std::ios::binary);
            write(out);
        }
        return int64_t(std::filesystem::file_size(path));
    };
    const int64_t glbBytes = sizeOf("size.glb", [](std::ostream& out) {
        return Export::writeGlb(setup->mesh, setup->png, "export_bench", out);
    });
    const int64_t plyBytes = sizeOf("size.ply", [](std::ostream& out) { return Export::writePly(setup->mesh, false, out); });

    benchmark::RegisterBenchmark("FwriteBaseline/glb", BM_FwriteBaseline)->Arg(glbBytes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WriteGlb", BM_WriteGlb)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FwriteBaseline/ply", BM_FwriteBaseline)->Arg(plyBytes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WritePlyBinary", BM_WritePlyBinary)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WritePlyAscii", BM_WritePlyAscii)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WriteObj", BM_WriteObj)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AssimpPlyToObj", BM_AssimpPlyToObj)->Iterations(2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ObjEndToEnd", BM_ObjEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
