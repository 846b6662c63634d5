// The exporter's command line: what the options ask for and the parser.
#pragma once

#include <string>

namespace icosphere {

enum class ExportFormat { NONE, OBJ, PLY, GLB, STL };

// The axis of the sphere's poles in the file; DEFAULT is the format's convention.
enum class ExportUp { DEFAULT, Y, Z };

// How the texture lies on the sphere: the icosahedron net, or longitude and latitude.
enum class ExportMapping { NET, EQUIRECT };

struct ExportOptions {
    static constexpr int MAX_LEVEL = 10;
    // The largest net the picture type takes: 16384 x 8192.
    static constexpr int MAX_TEXTURE_SIZE = 16384;

    int level = 3;
    bool smooth = false;
    float radius = 1.0f;
    std::string output;
    ExportFormat format = ExportFormat::NONE;
    bool ascii = false;
    std::string texture;
    int textureSize = 1024;
    bool textureSizeGiven = false;
    ExportUp up = ExportUp::DEFAULT;
    ExportMapping mapping = ExportMapping::NET;
    bool mappingGiven = false;
};

extern const char* const EXPORT_USAGE;

enum class ExportParse { RUN, HELP, VERSION, ERROR };

// Reads "--name value" and "--name=value" forms; the last of repeated options wins. After ERROR,
// `error` holds the one-line reason.
ExportParse parseExportOptions(int argc, char** argv, ExportOptions& options, std::string& error);

// The extension after the last dot of the file name, lower case; "" if none.
std::string extensionOf(const std::string& path);
// The path without its extension.
std::string stemOf(const std::string& path);

}  // namespace icosphere
