// The exporter's command line: what the options ask for, and the parser.
#pragma once

#include "app/cli/CommandLine.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace icosphere {

enum class ExportFormat { NONE, OBJ, PLY, GLB, STL };

// The axis of the sphere's poles in the file; DEFAULT is the format's convention.
enum class ExportUp { DEFAULT, Y, Z };

// The formats by the names --format and the file extensions give them.
struct ExportFormatName {
    const char* name;
    ExportFormat format;
    bool filesBeside;   // writes further files named after the output, so never to standard output
                        // (PLY too, when it carries a texture)
};
extern const ExportFormatName EXPORT_FORMATS[];

// What the exporter does without options (but the one it needs, --output) is what these say.
struct ExportOptions {
    static constexpr int MAX_LEVEL = 10;
    // Twice level 10's arcs an edge; a flat sphere of it has 84 million triangles.
    static constexpr int MAX_FREQUENCY = 2048;
    static constexpr int MIN_TEXTURE_SIZE = 2;        // a net of at least one pixel's height
    static constexpr int MAX_TEXTURE_SIZE = 16384;    // the largest net the picture type takes: 16384 x 8192
    static constexpr const char* STANDARD_OUTPUT = "-";

    int level = 3;
    int frequency = 0;                                // > 0: this frequency in place of the level
    bool smooth = false;
    float radius = 1.0f;
    std::string output;                               // a file name, or STANDARD_OUTPUT
    ExportFormat format = ExportFormat::NONE;         // after parsing: the one given or told by the name
    bool ascii = false;
    std::string texture;
    int textureSize = 1024;
    bool textureSizeGiven = false;                    // --texture-size also asks PLY for the net beside it
    ExportUp up = ExportUp::DEFAULT;
    TextureMapping mapping = TextureMapping::Net;
};

// The exporter's name, as its messages begin, and its version, as --version prints it.
extern const char* const EXPORT_PROGRAM;
extern const char* const EXPORT_VERSION;

// Reads the command line into `options`, with the format settled. Returns nothing when the
// export should run; otherwise the exit code: 0 after --help or --version (printed on `out`),
// 2 after a bad option, value or combination (one line on `err` naming it and pointing to
// --help). Whether files can be read or written is not looked at here; only whether an output
// that gets files beside it is a regular file (or none yet).
std::optional<int> parseExportOptions(int argc, const char* const* argv, ExportOptions& options,
                                      std::ostream& out, std::ostream& err);

// The extension after the last dot of the file name, lower case; "" if none.
std::string extensionOf(const std::string& path);
// The path without its extension.
std::string stemOf(const std::string& path);
// What the files beside an OBJ or PLY file (material library, texture) are named after: the
// path's stem with every space and control character of its last part made '_', since the
// references to them (mtllib, map_Kd, TextureFile) are one word on one line.
std::string besideStemOf(const std::string& path);

}  // namespace icosphere
