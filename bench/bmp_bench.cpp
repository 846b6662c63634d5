// Reading pictures as the programs do: the first read in a fresh process (what the viewer and the
// exporter wait for), each beside its floor in the same run. The 2048 x 1024 texture template
// through Image::Bmp and Image::Picture beside a plain read of the file's bytes; a 12-megapixel
// JPEG photo (upright and EXIF-turned) and a 3-megapixel PNG through Image::Picture beside the
// file read whole and decoded by the same library straight from memory (TurboJPEG, libpng); a PNG
// padded to a sparse 1.9 GB file beside the same PNG unpadded. Pictures larger than their texture:
// a 16384 x 8192 JPEG and a 16384 x 8192 PNG of a few hundred kilobytes, read whole, fitted
// within 4096 as the viewer reads them at that texture limit (beside TurboJPEG's own scaled
// decode and libpng's whole decode), and read to be carried as they are, as the exporter reads
// them (beside a read of the file's bytes). Every first read runs in its own
// process with the default allocator, one process a repetition; the figures are medians and
// maxima across processes, with the process's peak resident memory. Then reads repeated in one
// process, where the heap hands back warm memory.
#include "image/Bmp.h"
#include "image/Picture.h"
#include "bench/ProcessFigures.h"
#include "tests/support/TempDir.h"
#include "tests/unit/BmpFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <png.h>
#include <turbojpeg.h>

using namespace icosphere;

namespace {

// The argument that makes this program a child that does one read and prints its time.
const char* CHILD_FLAG = "--first-read";
// Processes a figure is taken over.
const int PROCESSES = 15;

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

// Open, measure, allocate, read and close, as a reader does at the least.
std::vector<unsigned char> readFileBytes(const char* path)
{
    std::vector<unsigned char> bytes;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return bytes;
    bytes.resize(size_t(sizeOf(file)));
    std::fseek(file, 0, SEEK_SET);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

// The library alone: the file read whole, then decoded from memory into new pixels.
bool turboJpegDecode(const char* path)
{
    const std::vector<unsigned char> bytes = readFileBytes(path);
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colourSpace = 0;
    bool ok = handle && tjDecompressHeader3(handle, bytes.data(), (unsigned long)bytes.size(), &w, &h, &subsampling, &colourSpace) == 0;
    std::vector<unsigned char> pixels(ok ? size_t(w) * size_t(h) * 3 : 0);
    ok = ok && tjDecompress2(handle, bytes.data(), (unsigned long)bytes.size(), pixels.data(), w, 0, h, TJPF_RGB, 0) == 0;
    if (handle) tjDestroy(handle);
    benchmark::DoNotOptimize(pixels.data());
    return ok;
}

// TurboJPEG's smallest scale that covers 4096 x 2048, straight from memory: 1/4 for 16384 x 8192.
bool turboJpegScaledDecode(const char* path)
{
    const std::vector<unsigned char> bytes = readFileBytes(path);
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colourSpace = 0;
    bool ok = handle && tjDecompressHeader3(handle, bytes.data(), (unsigned long)bytes.size(), &w, &h, &subsampling, &colourSpace) == 0;
    const int sw = w / 4, sh = h / 4;
    std::vector<unsigned char> pixels(ok ? size_t(sw) * size_t(sh) * 3 : 0);
    ok = ok && tjDecompress2(handle, bytes.data(), (unsigned long)bytes.size(), pixels.data(), sw, 0, sh, TJPF_RGB, 0) == 0;
    if (handle) tjDestroy(handle);
    benchmark::DoNotOptimize(pixels.data());
    return ok;
}

bool libpngDecode(const char* path)
{
    const std::vector<unsigned char> bytes = readFileBytes(path);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
    return ok;
}

// The process's peak resident memory. Not getrusage's: Linux carries that figure over an exec, so
// a child would report its parent's peak.
long peakKilobytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long kilobytes = -1;
    char line[256];
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) break;
    if (status) std::fclose(status);
    return kilobytes;
}

// The child: one timed read of `what`, then its nanoseconds and peak resident kilobytes.
int firstRead(const std::string& what, const char* path)
{
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (what == "bytes") {
        ok = !readFileBytes(path).empty();
    } else if (what == "bmp") {
        Image::Bmp bmp;
        ok = bmp.read(path);
    } else if (what == "picture") {
        Image::Picture picture;
        ok = picture.load(path);
    } else if (what == "picture-4096") {
        Image::Picture picture;
        picture.setMaxSide(4096);
        ok = picture.load(path) && picture.getWidth() <= 4096 && picture.getHeight() <= 4096;
    } else if (what == "as-file") {
        Image::Picture picture;
        std::vector<unsigned char> file;
        ok = picture.loadAsFile(path, file) && !file.empty();
    } else if (what == "turbojpeg-scaled") {
        ok = turboJpegScaledDecode(path);
    } else if (what == "turbojpeg") {
        ok = turboJpegDecode(path);
    } else if (what == "libpng") {
        ok = libpngDecode(path);
    }
    const auto stop = std::chrono::steady_clock::now();
    if (!ok) return 1;
    std::printf("%lld %ld\n", static_cast<long long>(std::chrono::nanoseconds(stop - start).count()), peakKilobytes());
    return 0;
}

void firstReadBenchmark(benchmark::State& state, const std::string& what, const std::string& path)
{
    const long size = fileSize(path.c_str());
    if (size <= 0) {
        state.SkipWithError(("missing: " + path).c_str());
        return;
    }
    double peakKilobytes = 0;
    for (auto _ : state) {
        using subprocess::Stream;
        const subprocess::Result child = subprocess::run({"/proc/self/exe", CHILD_FLAG, what, path}, Stream::Caught, Stream::Shared);
        if (!child.ok()) {
            state.SkipWithError("the child process failed");
            return;
        }
        long long nanoseconds = 0;
        long kilobytes = 0;
        std::sscanf(child.out.c_str(), "%lld %ld", &nanoseconds, &kilobytes);
        state.SetIterationTime(double(nanoseconds) * 1e-9);
        peakKilobytes = std::max(peakKilobytes, double(kilobytes));
    }
    state.counters["peak_MiB"] = peakKilobytes / 1024;
    state.counters["file_MiB"] = double(size) / (1 << 20);
}

// A photo-like picture: smooth light over the frame, edges, and grain, so that it compresses as
// photos do (a few bits a pixel), not as a flat colour or as noise.
std::vector<unsigned char> photoPixels(int width, int height)
{
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                grain = grain * 1664525u + 1013904223u;
                const double light = 110 + 70 * std::sin(x / (90.0 + 17 * c)) * std::cos(y / (70.0 + 11 * c));
                const double edge = ((x / 301 + y / 217) % 2) * 30;
                const double v = light + edge + double(grain >> 28) - 8;
                rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = uint8_t(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return rgb;
}

bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// RGB pixels as a JPEG file's bytes, as cameras store photos (4:2:0, quality 90); empty on failure.
std::vector<unsigned char> jpegOf(const std::vector<unsigned char>& rgb, int width, int height)
{
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = handle && tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &buffer, &size, TJSAMP_420, 90, 0) == 0;
    std::vector<unsigned char> bytes(buffer, buffer + (ok ? size : 0));
    tjFree(buffer);
    if (handle) tjDestroy(handle);
    return bytes;
}

// The pictures read, made once in a private folder of the parent process.
struct Pictures {
    testsupport::TempDir dir;
    std::string jpeg = dir.path("photo.jpg"), turnedJpeg = dir.path("turned.jpg"), png = dir.path("photo.png"),
                paddedPng = dir.path("padded.png"), largeJpeg = dir.path("large.jpg"), largePng = dir.path("large.png");
    bool made = makeJpegs(4032, 3024) && makePngs(2048, 1536) && makeLarge(16384, 8192);

    // A photo-like tile repeated over the whole, for the JPEG; the PNG is flat areas, as maps
    // and drawings are, that compress some thousand times.
    bool makeLarge(int width, int height) const
    {
        const int tileWidth = 2048, tileHeight = 1024;
        const std::vector<unsigned char> tile = photoPixels(tileWidth, tileHeight);
        std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; x += tileWidth)
                std::memcpy(&rgb[(size_t(y) * size_t(width) + size_t(x)) * 3],
                            &tile[size_t(y % tileHeight) * tileWidth * 3], size_t(tileWidth) * 3);
        const std::vector<unsigned char> bytes = jpegOf(rgb, width, height);
        if (bytes.empty() || !writeBytes(largeJpeg, bytes)) return false;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = uint8_t(((x >> 9) * 37 + (y >> 9) * 91) * (c + 1));
        Image::Picture picture(width, height, 3, std::move(rgb));
        std::vector<unsigned char> encoded;
        return picture.encodePng(encoded) && writeBytes(largePng, encoded);
    }

    bool makeJpegs(int width, int height) const
    {
        const std::vector<unsigned char> bytes = jpegOf(photoPixels(width, height), width, height);
        // The same file as a phone stores a portrait: an EXIF segment with orientation 6.
        return !bytes.empty() && writeBytes(jpeg, bytes) && writeBytes(turnedJpeg, bmptest::withOrientation(bytes, 6));
    }

    bool makePngs(int width, int height) const
    {
        Image::Picture picture(width, height, 3, photoPixels(width, height));
        std::vector<unsigned char> bytes;
        return picture.encodePng(bytes) && writeBytes(png, bytes) && writeBytes(paddedPng, bytes) &&
               truncate(paddedPng.c_str(), off_t(1900) << 20) == 0;
    }
};

void registerFirstReads(const Pictures& pictures)
{
    const struct {
        const char* name;
        std::string what, path;
    } reads[] = {
        {"template/bytes (floor)", "bytes", TEMPLATE_BMP},
        {"template/Bmp::read", "bmp", TEMPLATE_BMP},
        {"template/Picture::load", "picture", TEMPLATE_BMP},
        {"jpeg/turbojpeg (floor)", "turbojpeg", pictures.jpeg},
        {"jpeg/Picture::load", "picture", pictures.jpeg},
        {"jpeg-exif-turned/Picture::load", "picture", pictures.turnedJpeg},
        {"png/libpng (floor)", "libpng", pictures.png},
        {"png/Picture::load", "picture", pictures.png},
        {"png-padded-1.9GB/Picture::load", "picture", pictures.paddedPng},
        {"jpeg-16384x8192/turbojpeg (floor)", "turbojpeg", pictures.largeJpeg},
        {"jpeg-16384x8192/Picture::load", "picture", pictures.largeJpeg},
        {"jpeg-16384x8192/turbojpeg at 1/4 (floor)", "turbojpeg-scaled", pictures.largeJpeg},
        {"jpeg-16384x8192/Picture::load within 4096", "picture-4096", pictures.largeJpeg},
        {"jpeg-16384x8192/bytes (floor)", "bytes", pictures.largeJpeg},
        {"jpeg-16384x8192/Picture::loadAsFile", "as-file", pictures.largeJpeg},
        {"png-16384x8192/libpng (floor)", "libpng", pictures.largePng},
        {"png-16384x8192/Picture::load", "picture", pictures.largePng},
        {"png-16384x8192/Picture::load within 4096", "picture-4096", pictures.largePng},
        {"png-16384x8192/bytes (floor)", "bytes", pictures.largePng},
        {"png-16384x8192/Picture::loadAsFile", "as-file", pictures.largePng},
    };
    for (const auto& r : reads) {
        const std::string what = r.what, path = r.path;
        benchsupport::acrossProcesses(
            benchmark::RegisterBenchmark((std::string("FirstRead/") + r.name).c_str(),
                                         [what, path](benchmark::State& state) { firstReadBenchmark(state, what, path); }),
            PROCESSES);
    }
}

// Reads repeated in one process, where the heap hands back warm memory.
void BM_ReadFileBytes(benchmark::State& state)
{
    const long expected = fileSize(TEMPLATE_BMP);
    if (expected <= 0) {
        state.SkipWithError("template missing; build the icosahedron_template target");
        return;
    }
    for (auto _ : state) {
        std::vector<unsigned char> bytes = readFileBytes(TEMPLATE_BMP);
        benchmark::DoNotOptimize(bytes.data());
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
    const std::string cores = benchsupport::pinCores(argc, argv, 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchsupport::sayCores(cores);
    const Pictures pictures;
    if (!pictures.made) {
        std::fprintf(stderr, "bmp_bench: cannot make the pictures it reads\n");
        return 1;
    }
    registerFirstReads(pictures);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
