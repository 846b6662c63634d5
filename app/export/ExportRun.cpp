// The export itself: what icosphere-export does once its options are read.
#include "app/export/ExportRun.h"

#include "app/cli/CommandLine.h"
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
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace icosphere {

namespace {

// From level 8's triangles on, a build and write take long enough to report.
const std::uint64_t PROGRESS_TRIANGLES = std::uint64_t(20) << 16;

// The progress line, when there is one: true while it waits for its end.
struct Progress {
    std::FILE* stream;
    bool lineOpen = false;
};

ExportResult fail(Progress& progress, const std::string& message, bool outOfMemory = false)
{
    if (progress.lineOpen) std::fprintf(progress.stream, ": failed\n");
    progress.lineOpen = false;
    if (progress.stream) std::fflush(progress.stream);
    ExportResult result;
    result.ok = false;
    result.outOfMemory = outOfMemory;
    result.error = message;
    return result;
}

// The file's axes: the option's, else the format's convention.
Export::UpAxis upAxisOf(const ExportOptions& o)
{
    if (o.up != ExportUp::DEFAULT) return o.up == ExportUp::Y ? Export::UpAxis::Y : Export::UpAxis::Z;
    return o.format == ExportFormat::STL ? Export::UpAxis::Z : Export::UpAxis::Y;
}

// The mesh as the file takes it: generated as it is written, never held whole; but a smooth mesh
// takes the longitude map only whole, so it is built in memory. STL keeps no vertices of its
// own, so its smooth mesh is its triangles as facets.
std::unique_ptr<Export::MeshSource> meshFor(const ExportOptions& o)
{
    const bool equirect = o.mapping == TextureMapping::Equirect;
    if (o.smooth && equirect) {
        const Icosphere sphere =
            o.frequency > 0 ? Icosphere::withFrequency(o.radius, o.frequency, true) : Icosphere(o.radius, o.level, true);
        return std::make_unique<Export::MeshArrays>(Export::exportedMesh(sphere, true));
    }
    const Export::Frequency frequency{o.frequency};
    if (o.smooth && o.format == ExportFormat::STL)
        return std::make_unique<Export::FlatStream>(o.frequency > 0 ? Export::FlatStream::smoothFacets(o.radius, frequency)
                                                                    : Export::FlatStream::smoothFacets(o.radius, o.level));
    if (o.frequency > 0) {
        if (o.smooth) return std::make_unique<Export::SmoothStream>(o.radius, frequency);
        return std::make_unique<Export::FlatStream>(o.radius, frequency, equirect);
    }
    if (o.smooth) return std::make_unique<Export::SmoothStream>(o.radius, o.level);
    return std::make_unique<Export::FlatStream>(o.radius, o.level, equirect);
}

ExportResult run(const ExportOptions& o, Progress& progressLine)
{
    const std::string generator = std::string(EXPORT_PROGRAM) + " " + EXPORT_VERSION;
    const std::uint64_t triangles =
        o.frequency > 0 ? 20 * std::uint64_t(o.frequency) * std::uint64_t(o.frequency) : std::uint64_t(20) << (2 * o.level);
    const bool progress = progressLine.stream && triangles >= PROGRESS_TRIANGLES;
    const auto started = std::chrono::steady_clock::now();
    const bool textured = exportsTexture(o);

    // A picture read for the texture is never among the files written.
    struct stat pictureFile = {};
    if (textured && !o.texture.empty() && stat(o.texture.c_str(), &pictureFile) != 0)
        return fail(progressLine, "cannot read the texture '" + o.texture + "': " + std::strerror(errno));
    ExportTexture texture;
    std::string error;
    // The net's picture beside an OBJ or PLY file is drawn and encoded while the file is written;
    // a glb needs the picture's size before its first byte, and a picture file is read first.
    const bool drawnBeside = textured && o.texture.empty() && o.format != ExportFormat::GLB;
    ExportTexture drawnTexture;
    std::string drawnError;
    std::future<bool> drawn;
    if (drawnBeside) {
        texture.materialName = Export::NET_MATERIAL;   // as prepareTexture names the net
        try {
            drawn = std::async(std::launch::async, [&] { return prepareTexture(o, drawnTexture, drawnError); });
        } catch (const std::system_error&) {
            // No thread for it: drawn in turn, before its file is written.
        }
    } else if (textured && !prepareTexture(o, texture, error)) {
        return fail(progressLine, error);
    }

    // An OBJ's material library and the texture of an OBJ or PLY file sit beside it, named after
    // it; the file itself comes last.
    const std::string stem = besideStemOf(o.output);
    const std::string mtlPath = stem + ".mtl", picturePath = stem + "." + texture.extension();
    const bool pictureBeside = textured && o.format != ExportFormat::GLB;
    ExportFiles files;
    if (pictureBeside && files.add(picturePath) < 0) return fail(progressLine, files.error());
    if (o.format == ExportFormat::OBJ && files.add(mtlPath) < 0) return fail(progressLine, files.error());
    if (files.add(o.output) < 0) return fail(progressLine, files.error());
    if (textured && !o.texture.empty() && files.writesOver(pictureFile))
        return fail(progressLine, "the texture '" + o.texture + "' would be written over by the export; name another --output");

    Export::FileSettings settings;
    settings.up = upAxisOf(o);
    settings.ascii = o.ascii;
    settings.generator = generator;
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
        std::fprintf(progressLine.stream, "%s %d: building %llu triangles", o.frequency > 0 ? "Frequency" : "Level",
                     o.frequency > 0 ? o.frequency : o.level, (unsigned long long)triangles);
        std::fflush(progressLine.stream);
        progressLine.lineOpen = true;
    }
    const std::unique_ptr<Export::MeshSource> mesh = meshFor(o);
    if (progress) {
        std::fprintf(progressLine.stream, ", writing %s", cli::printable(o.output).c_str());
        std::fflush(progressLine.stream);
    }

    // The file first, while a picture drawn for it is made; then the files beside it.
    const int meshFile = int(pictureBeside) + int(o.format == ExportFormat::OBJ);
    bool written = files.write(meshFile, [&](std::ostream& out) {
        switch (o.format) {
        case ExportFormat::OBJ: return Export::writeObj(*mesh, settings, out);
        case ExportFormat::PLY: return Export::writePly(*mesh, settings, out);
        case ExportFormat::STL: return Export::writeStl(*mesh, settings, out);
        case ExportFormat::GLB: return Export::writeGlb(*mesh, settings, out);
        case ExportFormat::NONE: break;
        }
        return false;
    });
    if (written && o.format == ExportFormat::OBJ)
        written = files.write(meshFile - 1, [&](std::ostream& out) { return Export::writeMtl(settings, out); });
    if (written && drawnBeside) {
        if (!(drawn.valid() ? drawn.get() : prepareTexture(o, drawnTexture, drawnError))) return fail(progressLine, drawnError);
        texture.bytes = std::move(drawnTexture.bytes);
    }
    if (written && pictureBeside)
        written = files.write(0, [&](std::ostream& out) {
            return out.write((const char*)texture.bytes.data(), std::streamsize(texture.bytes.size())).good();
        });
    if (!written || !files.commit()) return fail(progressLine, files.error());

    if (progress) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(progressLine.stream, ", done in %.2f s\n", seconds);
        progressLine.lineOpen = false;
    }
    return ExportResult();
}

}  // namespace

ExportResult runExport(const ExportOptions& options, std::FILE* progressStream)
{
    Progress progress{progressStream};
    // Whatever ends the run early, the files made so far are gone by the time it is reported.
    try {
        return run(options, progress);
    } catch (const std::bad_alloc&) {
        return fail(progress, "out of memory", true);
    } catch (const std::exception& e) {
        return fail(progress, e.what());
    } catch (...) {
        return fail(progress, "the export failed");
    }
}

}  // namespace icosphere
