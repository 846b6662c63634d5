// The exporter's command line: strict values, one line of reason for every error.
#include "app/ExportOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace icosphere {

// Turns the exporter's arguments into a filled ExportOptions, a request for help or version, or
// one line of error text. The parser works in two stages: a loop checks each argument on its own
// and writes it straight into the options, then the checks after the loop judge combinations,
// which are known only once everything is read. The output format is settled before the rules for
// --ascii and the texture options, because those depend on it. The number parsers leave their
// target untouched when they refuse a text.
const char* const EXPORT_USAGE =
    "Usage: icosphere-export --output FILE [options]\n"
    "Writes an icosphere to a Wavefront OBJ file (with its .mtl and texture beside it), a PLY\n"
    "file, an STL file or a binary glTF file.\n"
    "\n"
    "  --output FILE            the file to write; its extension .obj, .ply, .stl or .glb names\n"
    "                           the format\n"
    "  --format obj|ply|stl|glb the format, whatever the extension\n"
    "  --level N                subdivision level, 0 to 10 (default 3)\n"
    "  --flat                   one normal per triangle (the default): 60*4^N vertices\n"
    "  --smooth                 shared vertices with the sphere's normals: 10*4^N + 11*2^N + 1\n"
    "                           vertices, one for each point of the texture's net\n"
    "  --radius R               radius, a positive finite number (default 1)\n"
    "  --up y|z                 the axis of the poles: y as glTF, OBJ and PLY readers expect\n"
    "                           (their default), z as slicers expect (STL's default)\n"
    "  --ascii                  PLY or STL as text instead of binary\n"
    "  --texture FILE           a PNG, JPEG or BMP picture as the texture, in place of the\n"
    "                           icosahedron net; a JPEG keeps its bytes. PLY files get it beside\n"
    "                           them (MeshLab's TextureFile comment); STL holds no texture\n"
    "  --texture-size N         width of the drawn net in pixels, 2 to 16384; its height is N/2\n"
    "                           (default 1024); also gives a PLY file the net beside it\n"
    "  --mapping net|equirect   net: the picture is the icosahedron net (default); equirect: a\n"
    "                           longitude-latitude map such as a world map, north up\n"
    "  --help                   this text\n"
    "  --version                the program's name and version\n";

namespace {

ExportFormat formatNamed(const std::string& name)
{
    if (name == "obj") return ExportFormat::OBJ;
    if (name == "ply") return ExportFormat::PLY;
    if (name == "glb") return ExportFormat::GLB;
    if (name == "stl") return ExportFormat::STL;
    return ExportFormat::NONE;
}

// Where the file name's (not a folder's) last dot stands; npos without one.
size_t extensionDot(const std::string& path)
{
    // A dot before the last slash belongs to a folder. In "v1.2/ball" the dot at 2 lies before the
    // slash at 4, so there is no extension; in "v1.2/ball.obj" the last dot is at 9 and counts.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string::npos : dot;
}

bool parseInt(const std::string& text, long low, long high, int& value)
{
    // strtol would skip leading space, and would read an empty text as 0 with nothing left over,
    // so both are refused beforehand.
    if (text.empty() || std::isspace((unsigned char)text[0])) return false;
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so a value left by
    // an earlier call would refuse a good number.
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    // *end is not the terminator when text is left over, as in "3x". The range is tested on the
    // long, before the cast to int can cut anything off.
    if (errno || *end || n < low || n > high) return false;
    value = int(n);
    return true;
}

// A radius that stays positive and finite as a float.
bool parseRadius(const std::string& text, float& value)
{
    if (text.empty() || std::isspace((unsigned char)text[0])) return false;
    char* end = nullptr;
    const double r = std::strtod(text.c_str(), &end);
    // The float is tested as well as the double: 1e-60 is positive as a double but becomes 0 as a
    // float, and 1e39 lies beyond the largest float, about 3.4e38. !(r > 0) also refuses NaN,
    // which r <= 0 would let through.
    if (*end || !(r > 0) || !std::isfinite(float(r)) || !(float(r) > 0)) return false;
    value = float(r);
    return true;
}

}  // namespace

std::string extensionOf(const std::string& path)
{
    const size_t dot = extensionDot(path);
    if (dot == std::string::npos) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower((unsigned char)c));
    return ext;
}

std::string stemOf(const std::string& path)
{
    // Without an extension the position is npos, and substr(0, npos) gives the whole path.
    return path.substr(0, extensionDot(path));
}

// Options that are not given keep what the caller put in `o`, so it should come in with its
// defaults. It is written while reading, so after any result but RUN it may be only partly filled.
ExportParse parseExportOptions(int argc, char** argv, ExportOptions& o, std::string& error)
{
    bool flatGiven = false, smoothGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i], value;
        bool hasValue = false;
        // The split is at the first '=', so "--output=a=b.obj" names the file "a=b.obj". An
        // argument without leading dashes is not split.
        const size_t equals = name.find('=');
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        // A new option with a value must be listed here as well as in the chain below; otherwise
        // its value is not collected.
        const bool takesValue = name == "--output" || name == "--format" || name == "--level" || name == "--radius" ||
                                name == "--texture" || name == "--texture-size" || name == "--up" ||
                                name == "--mapping";
        if (takesValue && !hasValue) {
            if (i + 1 == argc) {
                error = name + " needs a value";
                return ExportParse::ERROR;
            }
            // The next argument is the value whatever it looks like: "--radius -1" reaches
            // parseRadius, which refuses it with its own message.
            value = argv[++i];
        } else if (!takesValue && hasValue) {
            error = name + " takes no value";
            return ExportParse::ERROR;
        }

        // Help and version end the reading at once, so they work without --output, but an error in
        // an earlier argument is reported first.
        if (name == "--help") return ExportParse::HELP;
        if (name == "--version") return ExportParse::VERSION;
        if (name == "--output") {
            if (value.empty()) return error = "--output needs a file name", ExportParse::ERROR;
            o.output = value;
        } else if (name == "--format") {
            // NONE is refused right here, so after the loop it can only mean that --format was not
            // given.
            o.format = formatNamed(value);
            if (o.format == ExportFormat::NONE) return error = "--format: '" + value + "' is not obj, ply, stl or glb", ExportParse::ERROR;
        } else if (name == "--level") {
            // The limit comes from MAX_LEVEL, but the message and EXPORT_USAGE spell it out, so a
            // new limit has to be changed in all three places.
            if (!parseInt(value, 0, ExportOptions::MAX_LEVEL, o.level))
                return error = "--level: '" + value + "' is not a whole number from 0 to 10", ExportParse::ERROR;
        } else if (name == "--radius") {
            if (!parseRadius(value, o.radius))
                return error = "--radius: '" + value + "' is not a positive finite number", ExportParse::ERROR;
        } else if (name == "--texture") {
            if (value.empty()) return error = "--texture needs a file name", ExportParse::ERROR;
            o.texture = value;
        } else if (name == "--texture-size") {
            if (!parseInt(value, 2, ExportOptions::MAX_TEXTURE_SIZE, o.textureSize))
                return error = "--texture-size: '" + value + "' is not a whole number from 2 to 16384", ExportParse::ERROR;
            // textureSize has a default, so its value cannot tell a typed 1024 from no option at
            // all; the checks after the loop need to know.
            o.textureSizeGiven = true;
        } else if (name == "--up") {
            if (value != "y" && value != "z") return error = "--up: '" + value + "' is not y or z", ExportParse::ERROR;
            o.up = value == "y" ? ExportUp::Y : ExportUp::Z;
        } else if (name == "--mapping") {
            if (value != "net" && value != "equirect")
                return error = "--mapping: '" + value + "' is not net or equirect", ExportParse::ERROR;
            o.mapping = value == "net" ? ExportMapping::NET : ExportMapping::EQUIRECT;
            o.mappingGiven = true;
        } else if (name == "--flat") {
            flatGiven = true, o.smooth = false;
        } else if (name == "--smooth") {
            smoothGiven = true, o.smooth = true;
        } else if (name == "--ascii") {
            o.ascii = true;
        } else {
            error = (name.compare(0, 1, "-") == 0 ? "unknown option " : "unexpected argument ") + std::string("'") +
                    argv[i] + "'";
            return ExportParse::ERROR;
        }
    }

    // o.smooth keeps only the later of the two options, so the separate flags are what shows that
    // both were given, in either order.
    if (flatGiven && smoothGiven) return error = "--flat and --smooth exclude each other", ExportParse::ERROR;
    if (o.output.empty()) return error = "--output FILE is required", ExportParse::ERROR;
    // An explicit --format wins over the extension: "--output ball.txt --format ply" is accepted,
    // and "ball.txt" alone is an error.
    if (o.format == ExportFormat::NONE) {
        o.format = formatNamed(extensionOf(o.output));
        if (o.format == ExportFormat::NONE)
            return error = "--output: cannot tell the format of '" + o.output + "'; name it .obj, .ply, .stl or .glb, or give --format",
                   ExportParse::ERROR;
    }
    if (o.ascii && o.format != ExportFormat::PLY && o.format != ExportFormat::STL)
        return error = "--ascii applies to PLY and STL only", ExportParse::ERROR;
    if (o.format == ExportFormat::STL) {
        // Facets of positions and normals only: every texture option would be lost without a word.
        const char* lost = !o.texture.empty() ? "--texture" : o.textureSizeGiven ? "--texture-size"
                           : o.mappingGiven ? "--mapping" : nullptr;
        if (lost) return error = std::string(lost) + ": STL holds no texture", ExportParse::ERROR;
    }
    // True when the export makes the net picture itself: for OBJ and GLB whenever no --texture is
    // given, for PLY only if --texture-size asks for it. STL is false here, and a given --mapping
    // was already refused for it above.
    const bool drawnNet = o.texture.empty() && (o.format == ExportFormat::OBJ || o.format == ExportFormat::GLB ||
                                                 (o.format == ExportFormat::PLY && o.textureSizeGiven));
    if (o.mapping == ExportMapping::EQUIRECT && drawnNet)
        return error = "--mapping equirect lays a map given with --texture; the drawn net is no map", ExportParse::ERROR;
    if (!o.texture.empty() && o.textureSizeGiven)
        return error = "--texture-size sizes the drawn net; --texture keeps the picture's own size", ExportParse::ERROR;
    return ExportParse::RUN;
}

}  // namespace icosphere
