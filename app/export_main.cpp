// icosphere-export: writes an icosphere to an OBJ (with its .mtl and texture), PLY or glb file.
// Option errors exit 2, failures to read or write exit 1, each with one line on standard error;
// no existing file is changed unless the whole export succeeded.
#include "app/ExportOptions.h"
#include "app/ExportOutput.h"
#include "export/MeshWriters.h"
#include "geometry/IcosahedronNet.h"
#include "geometry/Icosphere.h"
#include "image/Picture.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

const char* const PROGRAM = "icosphere-export";
const std::string GENERATOR = std::string(PROGRAM) + " " + EXPORT_VERSION;

const int PROGRESS_LEVEL = 8;  // from here a build and write take long enough to report

// The progress line goes to standard output, or to standard error while the mesh goes out on
// standard output. True while the line waits for its end.
std::FILE* progressStream = stdout;
bool progressLineOpen = false;

int fail(const std::string& message)
{
    if (progressLineOpen) std::fprintf(progressStream, ": failed\n");
    progressLineOpen = false;
    std::fflush(progressStream);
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
    if (o.output == ExportOptions::STANDARD_OUTPUT) progressStream = stderr;

    // A picture read for the texture is never among the files written.
    struct stat texture = {};
    if (textured && !o.texture.empty() && stat(o.texture.c_str(), &texture) != 0)
        return fail("cannot read the texture '" + o.texture + "': " + std::strerror(errno));

    // The OBJ's material library and texture sit beside it, named after it; the OBJ comes last.
    const std::string stem = stemOf(o.output);
    const std::string mtlPath = stem + ".mtl", pngPath = stem + ".png";
    ExportFiles files;
    if (o.format == ExportFormat::OBJ && (files.add(pngPath) < 0 || files.add(mtlPath) < 0)) return fail(files.error());
    if (files.add(o.output) < 0) return fail(files.error());
    if (textured && !o.texture.empty() && files.writesOver(texture))
        return fail("the texture '" + o.texture + "' would be written over by the export; name another --output");

    std::vector<unsigned char> png;
    std::string error;
    if (textured && !texturePng(o, png, error)) return fail(error);

    if (progress) {
        std::fprintf(progressStream, "Level %d: building %u triangles", o.level, 20u << (2 * o.level));
        std::fflush(progressStream);
        progressLineOpen = true;
    }
    const Icosphere mesh(o.radius, o.level, o.smooth);
    if (progress) {
        std::fprintf(progressStream, ", writing %s", o.output.c_str());
        std::fflush(progressStream);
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
        std::fprintf(progressStream, ", done in %.2f s\n", seconds);
        progressLineOpen = false;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ExportOptions options;
    if (std::optional<int> exitCode = parseExportOptions(argc, argv, options, std::cout, std::cerr)) return *exitCode;
    try {
        return run(options);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
