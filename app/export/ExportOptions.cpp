// The exporter's command line, read with CLI11 and the number spelling both programs share.
#include "app/export/ExportOptions.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#ifndef ICOSPHERE_VERSION
#error "ICOSPHERE_VERSION is set by the build"
#endif

namespace icosphere {

// Turns the arguments into one ExportOptions whose format is known and whose options fit together.
// parseExportOptions binds the options to a local copy; bad single values are refused as they are
// read, and settle then checks the combination from the final callback. Refusals travel as
// exceptions to parseCommandLine, which makes them an exit code, so the caller's options change
// only on success. The path helpers find the format in the output's extension and name the files
// beside it.
const char* const EXPORT_PROGRAM = "icosphere-export";
const char* const EXPORT_VERSION = ICOSPHERE_VERSION;

// The one table behind --format, the extension lookup and the lists in messages, which name the
// formats in this order. Names are lower case, as extensionOf returns them.
const ExportFormatName EXPORT_FORMATS[] = {
    {"obj", ExportFormat::OBJ, true},
    {"ply", ExportFormat::PLY, false},
    {"glb", ExportFormat::GLB, false},
    {"stl", ExportFormat::STL, false},
};

namespace {

// Compares exactly: --format OBJ is refused, while an output named a.OBJ is found because
// extensionOf lowers it first. Null for an unknown or empty name.
const ExportFormatName* formatNamed(const std::string& name)
{
    for (const ExportFormatName& f : EXPORT_FORMATS)
        if (name == f.name) return &f;
    return nullptr;
}

const ExportFormatName& formatOf(ExportFormat format)
{
    for (const ExportFormatName& f : EXPORT_FORMATS)
        if (f.format == format) return f;
    return EXPORT_FORMATS[0];
}

// The formats' names, each after `prefix`, as "a, b or c" (or with other separators); only
// those that can go to standard output when `standardOutputOnly`.
std::string formatList(const char* prefix, const char* separator = ", ", const char* last = " or ",
                       bool standardOutputOnly = false)
{
    std::vector<std::string> names;
    for (const ExportFormatName& f : EXPORT_FORMATS)
        if (!standardOutputOnly || !f.filesBeside) names.push_back(prefix + std::string(f.name));
    std::string list;
    // A single name gets no separator, and the last of several gets `last`: with
    // standardOutputOnly the default separators give "ply, glb or stl".
    for (size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? last : separator) + names[i];
    return list;
}

// Where the file name's (not a folder's) last dot stands; npos without one.
size_t extensionDot(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "v1.2/ball" the dot is at 2 and the
    // slash at 4, so there is no extension.
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string::npos : dot;
}

[[noreturn]] void refuse(const std::string& option, const std::string& why)
{
    throw CLI::ValidationError(option, why);
}

// Options given, for what only their presence says.
struct Given {
    // A value equal to its default does not show that it was typed: --texture-size 1024 asks a PLY
    // file for a net, the untouched 1024 does not.
    bool texture = false, textureSize = false, mapping = false;
};

// What no single option's value shows: the format, and the files it leads to.
void settle(ExportOptions& o, const Given& given)
{
    const bool toStandardOutput = o.output == ExportOptions::STANDARD_OUTPUT;
    // The format is settled first, since later checks depend on it. An explicit --format wins over
    // the extension; "-" has none to read.
    if (o.format == ExportFormat::NONE) {
        if (toStandardOutput)
            refuse("--output", "standard output needs --format " + formatList("", ", ", " or ", true));
        const ExportFormatName* named = formatNamed(extensionOf(o.output));
        if (!named)
            refuse("--output", "cannot tell the format of '" + o.output + "'; name it " + formatList(".") +
                                   ", or give --format");
        o.format = named->format;
    }
    const ExportFormatName& format = formatOf(o.format);
    if (o.ascii && o.format != ExportFormat::PLY && o.format != ExportFormat::STL)
        refuse("--ascii", "applies to PLY and STL only");
    if (o.format == ExportFormat::STL) {
        // Facets of positions and normals only: a texture option would be lost without a word.
        const char* lost = given.texture ? "--texture" : given.textureSize ? "--texture-size" : given.mapping ? "--mapping" : nullptr;
        if (lost) refuse(lost, "STL holds no texture");
    }
    if (o.format == ExportFormat::GLB && o.frequency > 0) {
        // The glb header counts the file's bytes in 32 bits: 32 a vertex record, 12 a triangle.
        const std::uint64_t n = std::uint64_t(o.frequency);
        // Flat needs 32 * 60 + 240 = 2160 bytes times n^2, so 1410 passes (4,294,296,000) and 1411
        // is refused (4,300,389,360). Smooth passes even at 2048, with 2,349,531,168. The 64-bit n
        // keeps these products from wrapping before the comparison.
        const std::uint64_t vertices = o.smooth ? 10 * n * n + 11 * n + 1 : 60 * n * n;
        if (32 * vertices + 12 * 20 * n * n > std::numeric_limits<std::uint32_t>::max())
            refuse("--frequency", "a glb file holds at most 4 GiB, too little for this " +
                                      std::string(o.smooth ? "smooth" : "flat") + " sphere; write PLY, STL or OBJ");
    }
    if (given.texture && given.textureSize)
        refuse("--texture-size", "sizes the drawn net; the picture of --texture keeps its own size");
    o.textureSizeGiven = given.textureSize;
    // PLY carries a texture only on request, while OBJ and GLB get the drawn net whenever no
    // picture is given. So equirect without --texture is refused for those two, and for PLY only
    // when --texture-size asks for the net.
    const bool plyTexture = o.format == ExportFormat::PLY && (given.texture || given.textureSize);
    const bool drawnNet = !given.texture && (o.format == ExportFormat::OBJ || o.format == ExportFormat::GLB || plyTexture);
    if (o.mapping == TextureMapping::Equirect && drawnNet)
        refuse("--mapping", "equirect lays a map given with --texture; the drawn net is no map");

    if (toStandardOutput && (format.filesBeside || plyTexture))
        refuse("--output", std::string("standard output cannot take ") + format.name +
                               (plyTexture ? " with a texture" : "") + ", which writes files beside it; name a file");
    if (format.filesBeside || plyTexture) {
        // A device or a FIFO has no folder of its own to hold them: /dev/null.mtl is nobody's.
        struct stat target;
        // stat follows links, so a link to a regular file passes; so does a path that does not
        // exist yet.
        if (stat(o.output.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode))
            refuse("--output", "'" + o.output + "' is not a regular file, and " + format.name +
                                   (plyTexture ? " with a texture" : "") + " writes files beside it; name a regular file");
        const std::string stem = besideStemOf(o.output);
        // The texture as PNG or JPEG, and an OBJ's material library.
        std::vector<std::string> besides = {".png", ".jpg"};
        if (format.filesBeside) besides.push_back(".mtl");
        // Compared with the stem the side files really get: --format obj with "a.png" is refused,
        // but "a b.png" passes because its texture would be named "a_b.png".
        for (const std::string& beside : besides)
            if (o.output == stem + beside)
                refuse("--output", "'" + o.output + "' is the name of a file written beside the " + format.name + " file");
    }
}

}  // namespace

std::string extensionOf(const std::string& path)
{
    const size_t dot = extensionDot(path);
    if (dot == std::string::npos) return "";
    std::string ext = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char may hold for bytes above 0x7F,
    // hence the cast. "a.OBJ" gives "obj".
    for (char& c : ext) c = char(std::tolower((unsigned char)c));
    return ext;
}

std::string stemOf(const std::string& path)
{
    return path.substr(0, extensionDot(path));
}

// Only the part after the last slash is changed, as the folders must still be found: "my dir/a
// b.obj" becomes "my dir/a_b".
std::string besideStemOf(const std::string& path)
{
    std::string stem = stemOf(path);
    const size_t slash = stem.find_last_of('/');
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < stem.size(); ++i) {
        // Unsigned, so that the bytes of UTF-8 letters compare above the space and are kept; as
        // negative chars they would all become '_'.
        const unsigned char c = static_cast<unsigned char>(stem[i]);
        if (c <= ' ' || c == 0x7F) stem[i] = '_';
    }
    return stem;
}

std::optional<int> parseExportOptions(int argc, const char* const* argv, ExportOptions& options,
                                      std::ostream& out, std::ostream& err)
{
    using namespace icosphere::cli;
    // The callbacks below hold references to this local copy, which outlives the parse; a refused
    // command line leaves `options` as it was.
    ExportOptions o;
    const ExportOptions defaults;
    CLI::App app("Writes an icosphere to a Wavefront OBJ file (with its .mtl and texture beside it), a PLY\n"
                 "file, an STL file or a binary glTF file. A flat file of level N has 60*4^N vertices, a\n"
                 "smooth one 10*4^N + 11*2^N + 1 with the net's texture coordinates: one for each point\n"
                 "of the net. A sphere of frequency N (each edge of the icosahedron cut in N, each face\n"
                 "in N^2 triangles, 20*N^2 in all) has 60*N^2 flat and 10*N^2 + 11*N + 1 smooth vertices;\n"
                 "level N is frequency 2^N. Exit 2: a bad option or value; exit 1: a file could not be\n"
                 "read or written, and no file was changed.",
                 EXPORT_PROGRAM);
    app.set_version_flag("--version", std::string(EXPORT_PROGRAM) + " " + EXPORT_VERSION, "Print the version and exit");

    addTextOption(app, "--output", o.output, "a file name")
        ->required()
        ->type_name("FILE")
        ->description("the file to write, or - for standard output (" + formatList("", ", ", " or ", true) +
                      ");\nits extension " + formatList(".") + " names the format");
    // reject does not return, so `named` is not null when its format is read. Without this option
    // the format stays NONE, which sends settle to the extension.
    app.add_option_function<std::string>("--format", [&](const std::string& v) {
           const ExportFormatName* named = formatNamed(v);
           if (!named) reject("--format", v, formatList(""));
           o.format = named->format;
       })
        ->type_name(formatList("", "|", "|"))
        ->description("the format, whatever the extension");
    addLevelAndFrequencyOptions(app, ExportOptions::MAX_LEVEL, ExportOptions::MAX_FREQUENCY, o.level, o.frequency,
                                "subdivision level");
    // Flat is already the default, so this flag stores nothing; it is there to be accepted and to
    // exclude --smooth. Disabling the override refuses forms such as --smooth=false, which would
    // otherwise be a second way to say --flat.
    CLI::Option* flat = app.add_flag("--flat", "one normal per triangle (the default)")->disable_flag_override();
    CLI::Option* smooth = app.add_flag("--smooth", o.smooth, "shared vertices with the sphere's normals")->disable_flag_override();
    flat->excludes(smooth);
    addPositiveOption(app, "--radius", std::numeric_limits<float>::max(), o.radius, "a positive finite number")
        ->type_name("R")->description("radius, a positive finite number (default 1)");
    app.add_option_function<std::string>("--up", [&](const std::string& v) {
           if (v == "y") o.up = ExportUp::Y;
           else if (v == "z") o.up = ExportUp::Z;
           else reject("--up", v, "y or z");
       })
        ->type_name("y|z")
        ->description("the axis of the poles: y as glTF, OBJ and PLY readers expect\n"
                      "(their default), z as slicers and Blender's PLY importer expect\n"
                      "(STL's default)");
    app.add_flag("--ascii", o.ascii, "PLY or STL as text instead of binary")->disable_flag_override();
    CLI::Option* texture = addTextOption(app, "--texture", o.texture, "a file name")
        ->type_name("FILE")
        ->description("a PNG, JPEG or BMP picture as the texture, in place of the\n"
                      "icosahedron net; a JPEG keeps its bytes. A PLY file gets it beside\n"
                      "it (MeshLab's TextureFile comment); STL holds no texture");
    CLI::Option* textureSize =
        addWholeOption(app, "--texture-size", ExportOptions::MIN_TEXTURE_SIZE, ExportOptions::MAX_TEXTURE_SIZE,
                       o.textureSize, "a net width")
            ->type_name("N")
            ->description("width of the drawn net in pixels, " +
                          rangeText(ExportOptions::MIN_TEXTURE_SIZE, ExportOptions::MAX_TEXTURE_SIZE) +
                          ";\nits height is N/2 (default " + std::to_string(defaults.textureSize) +
                          "); with PLY, also\nasks for the net beside the file");
    // The option is kept for its count: --mapping net equals the default, yet STL refuses it when
    // it is typed.
    CLI::Option* mapping = addMappingOption(app, o.mapping)
        ->description("net: the picture is the icosahedron net (default); equirect: a\n"
                      "longitude-latitude map such as a world map, north up");
    // Runs after every option has been read, so their order on the command line does not matter,
    // and still inside the parse, so what settle throws is reported like a bad value.
    app.final_callback([&] {
        Given given;
        given.texture = texture->count() > 0;
        given.textureSize = textureSize->count() > 0;
        given.mapping = mapping->count() > 0;
        settle(o, given);
    });

    if (std::optional<int> exit = parseCommandLine(app, EXPORT_PROGRAM, argc, argv, out, err)) return exit;
    options = o;
    return std::nullopt;
}

}  // namespace icosphere
