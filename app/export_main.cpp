// icosphere-export: writes an icosphere to an OBJ (with its .mtl and texture), PLY or glb file.
// Option errors exit 2, failures to read or write exit 1, each with one line on standard error;
// files are written under temporary names in the target folder and renamed into place at the end.
#include "app/ExportOptions.h"
#include "app/ExportOutput.h"
#include "export/MeshWriters.h"
#include "geometry/IcosahedronNet.h"
#include "geometry/Icosphere.h"
#include "image/Picture.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

using namespace icosphere;

#ifndef ICOSPHERE_VERSION
#error "ICOSPHERE_VERSION must be defined by the build"
#endif

namespace {

const char* const PROGRAM = "icosphere-export";
const char* const GENERATOR = "icosphere-export " ICOSPHERE_VERSION;

const int PROGRESS_LEVEL = 8;  // from here a build and write take long enough to report

// True while the progress line on standard output waits for its end.
bool progressLineOpen = false;

int fail(const std::string& message)
{
    if (progressLineOpen) std::printf(": failed\n");
    progressLineOpen = false;
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
    return 1;
}

// The texture's PNG bytes: the given picture re-encoded, or the net drawn at the given width.
bool texturePng(const ExportOptions& o, std::vector<unsigned char>& png, std::string& error)
{
    Image::Picture picture;
    if (!o.texture.empty()) {
        if (!picture.load(o.texture.c_str())) {
            error = "cannot read the texture '" + o.texture + "': " + picture.getError();
            return false;
        }
    } else {
        const int width = o.textureSize, height = o.textureSize / 2;   // --texture-size is at least 2
        picture = Image::Picture(width, height, 3, drawIcosahedronNet(width, height));
    }
    if (!picture.encodePng(png)) {
        error = "cannot encode the texture as PNG: " + picture.getError();
        return false;
    }
    return true;
}

int run(const ExportOptions& o)
{
    const bool progress = o.level >= PROGRESS_LEVEL;
    const auto started = std::chrono::steady_clock::now();
    const bool textured = o.format != ExportFormat::PLY;

    // The OBJ's material library and texture sit beside it, named after it; the OBJ comes last.
    const std::string stem = stemOf(o.output);
    const std::string mtlPath = stem + ".mtl", pngPath = stem + ".png";
    OutputFiles files;
    if (o.format == ExportFormat::OBJ) {
        if (mtlPath == o.output || pngPath == o.output) return fail("'" + o.output + "' is the name of the OBJ's material or texture file");
        if (!files.add(pngPath) || !files.add(mtlPath)) return fail(files.error());
    }
    if (!files.add(o.output)) return fail(files.error());
    removeOutputFilesOnSignals();

    std::vector<unsigned char> png;
    std::string error;
    if (textured && !texturePng(o, png, error)) return fail(error);

    if (progress) {
        std::printf("Level %d: building %u triangles", o.level, 20u << (2 * o.level));
        std::fflush(stdout);
        progressLineOpen = true;
    }
    const Icosphere mesh(o.radius, o.level, o.smooth);
    if (progress) {
        std::printf(", writing %s", o.output.c_str());
        std::fflush(stdout);
    }

    bool written = false;
    switch (o.format) {
    case ExportFormat::OBJ:
        written = files.write(0, [&](std::ostream& out) { return out.write((const char*)png.data(), std::streamsize(png.size())).good(); }) &&
                  files.write(1, [&](std::ostream& out) { return Export::writeMtl(baseNameOf(pngPath), out); }) &&
                  files.write(2, [&](std::ostream& out) { return Export::writeObj(mesh, baseNameOf(mtlPath), out); });
        break;
    case ExportFormat::PLY:
        written = files.write(0, [&](std::ostream& out) { return Export::writePly(mesh, o.ascii, out); });
        break;
    case ExportFormat::GLB:
        written = files.write(0, [&](std::ostream& out) { return Export::writeGlb(mesh, png, GENERATOR, out); });
        break;
    case ExportFormat::NONE:
        break;
    }
    if (!written || !files.commit()) return fail(files.error());

    if (progress) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf(", done in %.2f s\n", seconds);
        progressLineOpen = false;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ExportOptions options;
    std::string error;
    switch (parseExportOptions(argc, argv, options, error)) {
    case ExportParse::HELP:
        std::fputs(EXPORT_USAGE, stdout);
        return 0;
    case ExportParse::VERSION:
        std::printf("%s\n", GENERATOR);
        return 0;
    case ExportParse::ERROR:
        std::fprintf(stderr, "%s: %s (see --help)\n", PROGRAM, error.c_str());
        return 2;
    case ExportParse::RUN:
        break;
    }
    try {
        return run(options);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
