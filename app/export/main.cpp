// icosphere-export: writes an icosphere to an OBJ (with its .mtl and texture), PLY, STL or glb file.
// Option errors exit 2, failures to read or write exit 1, each with one line on standard error;
// no existing file is changed unless the whole export succeeded.
#include "app/export/ExportOptions.h"
#include "app/export/ExportOutput.h"
#include "app/export/ExportTexture.h"
#include "export/MeshWriters.h"
#include "export/StreamedMesh.h"
#include "export/Weld.h"
#include "geometry/Icosphere.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>

using namespace icosphere;

namespace {

const std::string GENERATOR = std::string(EXPORT_PROGRAM) + " " + EXPORT_VERSION;

// From level 8's triangles on, a build and write take long enough to report.
const std::uint64_t PROGRESS_TRIANGLES = std::uint64_t(20) << 16;

// The progress line goes to standard output, or to standard error while the mesh goes out on
// standard output. True while the line waits for its end.
std::FILE* progressStream = stdout;
bool progressLineOpen = false;

int fail(const std::string& message)
{
    if (progressLineOpen) std::fprintf(progressStream, ": failed\n");
    progressLineOpen = false;
    std::fflush(progressStream);
    std::fprintf(stderr, "%s: %s\n", EXPORT_PROGRAM, cli::printable(message).c_str());
    return 1;
}

// The file's axes: the option's, else the format's convention.
Export::UpAxis upAxisOf(const ExportOptions& o)
{
    if (o.up != ExportUp::DEFAULT) return o.up == ExportUp::Y ? Export::UpAxis::Y : Export::UpAxis::Z;
    return o.format == ExportFormat::STL ? Export::UpAxis::Z : Export::UpAxis::Y;
}

// The mesh as the file takes it: generated as it is written, never held whole; but a smooth mesh
// takes the longitude map only whole, so it is built in memory. STL keeps no vertices of its
// own, so its smooth mesh needs no weld.
std::unique_ptr<Export::MeshSource> meshFor(const ExportOptions& o)
{
    const bool equirect = o.mapping == TextureMapping::Equirect;
    if (o.smooth && equirect) {
        const Icosphere sphere =
            o.frequency > 0 ? Icosphere::withFrequency(o.radius, o.frequency, true) : Icosphere(o.radius, o.level, true);
        return std::make_unique<Export::MeshArrays>(Export::exportedMesh(sphere, true));
    }
    if (o.frequency > 0) {
        const Export::Frequency frequency{o.frequency};
        if (o.smooth) return std::make_unique<Export::SmoothStream>(o.radius, frequency);
        return std::make_unique<Export::FlatStream>(o.radius, frequency, equirect);
    }
    if (o.smooth) return std::make_unique<Export::SmoothStream>(o.radius, o.level, o.format != ExportFormat::STL);
    return std::make_unique<Export::FlatStream>(o.radius, o.level, equirect);
}

int run(const ExportOptions& o)
{
    const std::uint64_t triangles =
        o.frequency > 0 ? 20 * std::uint64_t(o.frequency) * std::uint64_t(o.frequency) : std::uint64_t(20) << (2 * o.level);
    const bool progress = triangles >= PROGRESS_TRIANGLES;
    const auto started = std::chrono::steady_clock::now();
    const bool textured = exportsTexture(o);
    if (o.output == ExportOptions::STANDARD_OUTPUT) progressStream = stderr;

    // A picture read for the texture is never among the files written.
    struct stat pictureFile = {};
    if (textured && !o.texture.empty() && stat(o.texture.c_str(), &pictureFile) != 0)
        return fail("cannot read the texture '" + o.texture + "': " + std::strerror(errno));
    ExportTexture texture;
    std::string error;
    if (textured && !prepareTexture(o, texture, error)) return fail(error);

    // An OBJ's material library and the texture of an OBJ or PLY file sit beside it, named after
    // it; the file itself comes last.
    const std::string stem = besideStemOf(o.output);
    const std::string mtlPath = stem + ".mtl", picturePath = stem + "." + texture.extension();
    const bool pictureBeside = textured && o.format != ExportFormat::GLB;
    ExportFiles files;
    if (pictureBeside && files.add(picturePath) < 0) return fail(files.error());
    if (o.format == ExportFormat::OBJ && files.add(mtlPath) < 0) return fail(files.error());
    if (files.add(o.output) < 0) return fail(files.error());
    if (textured && !o.texture.empty() && files.writesOver(pictureFile))
        return fail("the texture '" + o.texture + "' would be written over by the export; name another --output");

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
        settings.repeatS = o.mapping == TextureMapping::Equirect;
    }

    if (progress) {
        std::fprintf(progressStream, "%s %d: building %llu triangles", o.frequency > 0 ? "Frequency" : "Level",
                     o.frequency > 0 ? o.frequency : o.level, (unsigned long long)triangles);
        std::fflush(progressStream);
        progressLineOpen = true;
    }
    const std::unique_ptr<Export::MeshSource> mesh = meshFor(o);
    if (progress) {
        std::fprintf(progressStream, ", writing %s", cli::printable(o.output).c_str());
        std::fflush(progressStream);
    }

    int next = 0;
    bool written = true;
    if (pictureBeside)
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
    // Whatever ends the run early, the files made so far are gone by the time it is reported.
    try {
        return run(options);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    } catch (...) {
        return fail("the export failed");
    }
}
