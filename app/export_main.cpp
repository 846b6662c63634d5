// icosphere-export: writes an icosphere to an OBJ (with its .mtl and texture), PLY, STL or glb file.
// Option errors exit 2, failures to read or write exit 1, each with one line on standard error;
// files are written under temporary names in the target folder and renamed into place at the end.
#include "app/ExportOptions.h"
#include "app/ExportOutput.h"
#include "app/ExportTexture.h"
#include "export/MeshWriters.h"
#include "export/StreamedMesh.h"
#include "export/Weld.h"
#include "geometry/Icosphere.h"

#include <chrono>
#include <cstdio>
#include <memory>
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

// The file's axes: the option's, else the format's convention.
Export::UpAxis upAxisOf(const ExportOptions& o)
{
    if (o.up != ExportUp::DEFAULT) return o.up == ExportUp::Y ? Export::UpAxis::Y : Export::UpAxis::Z;
    return o.format == ExportFormat::STL ? Export::UpAxis::Z : Export::UpAxis::Y;
}

int run(const ExportOptions& o)
{
    const bool progress = o.level >= PROGRESS_LEVEL;
    const auto started = std::chrono::steady_clock::now();

    ExportTexture texture;
    std::string error;
    const bool textured = exportsTexture(o);
    if (textured && !prepareTexture(o, texture, error)) return fail(error);

    // An OBJ's material library and a texture sit beside the file, named after it; the file
    // itself comes last.
    const std::string stem = stemOf(o.output);
    const std::string mtlPath = stem + ".mtl", picturePath = stem + "." + texture.extension();
    OutputFiles files;
    if (textured && o.format != ExportFormat::GLB) {
        if (picturePath == o.output || (o.format == ExportFormat::OBJ && mtlPath == o.output))
            return fail("'" + o.output + "' is the name of its own material or texture file");
        if (!files.add(picturePath)) return fail(files.error());
        if (o.format == ExportFormat::OBJ && !files.add(mtlPath)) return fail(files.error());
    }
    if (!files.add(o.output)) return fail(files.error());
    removeOutputFilesOnSignals();

    Export::FileSettings settings;
    settings.up = upAxisOf(o);
    settings.ascii = o.ascii;
    settings.generator = GENERATOR;
    if (textured) {
        settings.materialName = texture.materialName;
        settings.materialLibrary = baseNameOf(mtlPath);
        settings.textureFile = baseNameOf(picturePath);
        settings.picture = texture.bytes.data();
        settings.pictureSize = texture.bytes.size();
        settings.pictureType = texture.mimeType();
        settings.repeatS = o.mapping == ExportMapping::EQUIRECT;
    }

    if (progress) {
        std::printf("Level %d: building %u triangles", o.level, 20u << (2 * o.level));
        std::fflush(stdout);
        progressLineOpen = true;
    }
    // Generated as it is written, never held whole; but a smooth mesh takes the longitude map
    // only whole, so it is built in memory. STL keeps no vertices of its own, so its smooth mesh
    // needs no weld.
    const bool equirect = o.mapping == ExportMapping::EQUIRECT;
    std::unique_ptr<Export::MeshSource> mesh;
    if (o.smooth && equirect)
        mesh = std::make_unique<Export::MeshArrays>(Export::exportedMesh(Icosphere(o.radius, o.level, true), true));
    else if (o.smooth)
        mesh = std::make_unique<Export::SmoothStream>(o.radius, o.level, o.format != ExportFormat::STL);
    else
        mesh = std::make_unique<Export::FlatStream>(o.radius, o.level, equirect);
    if (progress) {
        std::printf(", writing %s", o.output.c_str());
        std::fflush(stdout);
    }

    int next = 0;
    bool written = true;
    if (textured && o.format != ExportFormat::GLB)
        written = files.write(next++, [&](std::ostream& out) {
            return out.write((const char*)texture.bytes.data(), std::streamsize(texture.bytes.size())).good();
        });
    if (written && o.format == ExportFormat::OBJ)
        written = files.write(next++, [&](std::ostream& out) { return Export::writeMtl(settings, out); });
    if (written)
        written = files.write(next, [&](std::ostream& out) {
            switch (o.format) {
            case ExportFormat::OBJ: return Export::writeObj(*mesh, settings, out);
            case ExportFormat::PLY: return Export::writePly(*mesh, settings, out);
            case ExportFormat::STL: return Export::writeStl(*mesh, settings, out);
            case ExportFormat::GLB: return Export::writeGlb(*mesh, settings, out);
            case ExportFormat::NONE: break;
            }
            return false;
        });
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
