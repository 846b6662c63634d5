// icosphere-export: writes an icosphere to an OBJ (with its .mtl and texture), PLY or glb file.
// Option errors exit 2, failures to read or write exit 1, each with one line on standard error;
// files are written under temporary names in the target folder and renamed into place at the end.
#include "export/MeshWriters.h"
#include "geometry/IcosahedronNet.h"
#include "geometry/Icosphere.h"
#include "image/Picture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

const int MAX_LEVEL = 10;
const int PROGRESS_LEVEL = 8;  // from here a build and write take long enough to report
// The largest net the picture type takes: 16384 x 8192.
const int MAX_TEXTURE_SIZE = 16384;

const char* const USAGE =
    "Usage: icosphere-export --output FILE [options]\n"
    "Writes an icosphere to a Wavefront OBJ file (with its .mtl and .png beside it), a PLY file\n"
    "or a binary glTF file.\n"
    "\n"
    "  --output FILE          the file to write; its extension .obj, .ply or .glb names the format\n"
    "  --format obj|ply|glb   the format, whatever the extension\n"
    "  --level N              subdivision level, 0 to 10 (default 3)\n"
    "  --flat                 one normal per triangle (the default)\n"
    "  --smooth               shared vertices with the sphere's normals\n"
    "  --radius R             radius, a positive finite number (default 1)\n"
    "  --ascii                PLY as text instead of binary\n"
    "  --texture FILE         a PNG, JPEG or BMP picture as the texture (OBJ and glb), in place of\n"
    "                         the icosahedron net\n"
    "  --texture-size N       width of the drawn net in pixels, 2 to 16384; its height is N/2\n"
    "                         (default 1024)\n"
    "  --help                 this text\n"
    "  --version              the program's name and version\n";

enum class Format { NONE, OBJ, PLY, GLB };

struct Options {
    int level = 3;
    bool smooth = false;
    float radius = 1.0f;
    std::string output;
    Format format = Format::NONE;
    bool ascii = false;
    std::string texture;
    int textureSize = 1024;
};

Format formatNamed(const std::string& name)
{
    if (name == "obj") return Format::OBJ;
    if (name == "ply") return Format::PLY;
    if (name == "glb") return Format::GLB;
    return Format::NONE;
}

// Where the file name's (not a folder's) last dot stands; npos without one.
size_t extensionDot(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string::npos : dot;
}

// The extension after the last dot of the file name, lower case; "" if none.
std::string extensionOf(const std::string& path)
{
    const size_t dot = extensionDot(path);
    if (dot == std::string::npos) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower((unsigned char)c));
    return ext;
}

// The path without its extension.
std::string stemOf(const std::string& path)
{
    return path.substr(0, extensionDot(path));
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool parseInt(const std::string& text, long low, long high, int& value)
{
    if (text.empty() || std::isspace((unsigned char)text[0])) return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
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
    if (*end || !(r > 0) || !std::isfinite(float(r)) || !(float(r) > 0)) return false;
    value = float(r);
    return true;
}

enum class Parse { RUN, HELP, VERSION, ERROR };

// Reads "--name value" and "--name=value" forms; the last of repeated options wins.
Parse parseOptions(int argc, char** argv, Options& o, std::string& error)
{
    bool flatGiven = false, smoothGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i], value;
        bool hasValue = false;
        const size_t equals = name.find('=');
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const bool takesValue = name == "--output" || name == "--format" || name == "--level" || name == "--radius" ||
                                name == "--texture" || name == "--texture-size";
        if (takesValue && !hasValue) {
            if (i + 1 == argc) {
                error = name + " needs a value";
                return Parse::ERROR;
            }
            value = argv[++i];
        } else if (!takesValue && hasValue) {
            error = name + " takes no value";
            return Parse::ERROR;
        }

        if (name == "--help") return Parse::HELP;
        if (name == "--version") return Parse::VERSION;
        if (name == "--output") {
            if (value.empty()) return error = "--output needs a file name", Parse::ERROR;
            o.output = value;
        } else if (name == "--format") {
            o.format = formatNamed(value);
            if (o.format == Format::NONE) return error = "--format: '" + value + "' is not obj, ply or glb", Parse::ERROR;
        } else if (name == "--level") {
            if (!parseInt(value, 0, MAX_LEVEL, o.level))
                return error = "--level: '" + value + "' is not a whole number from 0 to 10", Parse::ERROR;
        } else if (name == "--radius") {
            if (!parseRadius(value, o.radius))
                return error = "--radius: '" + value + "' is not a positive finite number", Parse::ERROR;
        } else if (name == "--texture") {
            if (value.empty()) return error = "--texture needs a file name", Parse::ERROR;
            o.texture = value;
        } else if (name == "--texture-size") {
            if (!parseInt(value, 2, MAX_TEXTURE_SIZE, o.textureSize))
                return error = "--texture-size: '" + value + "' is not a whole number from 2 to 16384", Parse::ERROR;
        } else if (name == "--flat") {
            flatGiven = true, o.smooth = false;
        } else if (name == "--smooth") {
            smoothGiven = true, o.smooth = true;
        } else if (name == "--ascii") {
            o.ascii = true;
        } else {
            error = (name.compare(0, 1, "-") == 0 ? "unknown option " : "unexpected argument ") + std::string("'") +
                    argv[i] + "'";
            return Parse::ERROR;
        }
    }

    if (flatGiven && smoothGiven) return error = "--flat and --smooth exclude each other", Parse::ERROR;
    if (o.output.empty()) return error = "--output FILE is required", Parse::ERROR;
    if (o.format == Format::NONE) {
        o.format = formatNamed(extensionOf(o.output));
        if (o.format == Format::NONE)
            return error = "--output: cannot tell the format of '" + o.output + "'; name it .obj, .ply or .glb, or give --format",
                   Parse::ERROR;
    }
    if (o.ascii && o.format != Format::PLY) return error = "--ascii applies to PLY only", Parse::ERROR;
    return Parse::RUN;
}

// Temporary files of this run, removed on failure and on a terminating signal; a handler may
// run at any point, so the paths are fixed before it is installed.
const int MAX_FILES = 3;
std::string tempPaths[MAX_FILES];
volatile sig_atomic_t tempCount = 0;

void removeTempFiles()
{
    for (int i = 0; i < tempCount; ++i) unlink(tempPaths[i].c_str());
    tempCount = 0;
}

extern "C" void onTerminatingSignal(int signalNumber)
{
    removeTempFiles();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// The files one export writes: each under a temporary name in its target folder, renamed into
// place by commit(), the last one given renamed last.
class OutputFiles {
public:
    ~OutputFiles() { removeTempFiles(); }

    // Claims a fresh temporary name beside target; false with the reason in error().
    bool add(const std::string& target)
    {
        const std::string prefix = folderOf(target) + "/." + baseNameOf(target) + "." + std::to_string(getpid());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temp = prefix + "-" + std::to_string(attempt) + ".tmp";
            const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                close(fd);
                tempPaths[tempCount] = temp;
                tempCount = tempCount + 1;
                struct stat info;
                existed.push_back(lstat(target.c_str(), &info) == 0);
                targets.push_back(target);
                return true;
            }
            if (errno != EEXIST) break;
        }
        reason = "cannot create a file in '" + folderOf(target) + "': " + std::strerror(errno);
        return false;
    }

    // Writes the i-th file through `write`, which returns false when its stream failed.
    template <typename Write> bool write(int i, Write write)
    {
        errno = 0;
        std::ofstream out(tempPaths[i], std::ios::binary | std::ios::trunc);
        const bool written = out && write(out);
        out.close();
        if (!written || !out) {
            reason = "cannot write '" + targets[size_t(i)] + "': " + (errno ? std::strerror(errno) : "write failed");
            return false;
        }
        return true;
    }

    bool commit()
    {
        for (int i = 0; i < tempCount; ++i) {
            if (std::rename(tempPaths[i].c_str(), targets[size_t(i)].c_str()) != 0) {
                reason = "cannot rename to '" + targets[size_t(i)] + "': " + std::strerror(errno);
                // Files this run made go again; one that replaced an older file stays, since
                // removing it would lose that file too.
                for (int done = 0; done < i; ++done)
                    if (!existed[size_t(done)]) unlink(targets[size_t(done)].c_str());
                return false;
            }
        }
        tempCount = 0;
        return true;
    }

    const std::string& error() const { return reason; }

private:
    std::vector<std::string> targets;
    std::vector<bool> existed;   // whether each target was there before this run
    std::string reason;
};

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
bool texturePng(const Options& o, std::vector<unsigned char>& png, std::string& error)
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

int run(const Options& o)
{
    const bool progress = o.level >= PROGRESS_LEVEL;
    const auto started = std::chrono::steady_clock::now();
    const bool textured = o.format != Format::PLY;

    // The OBJ's material library and texture sit beside it, named after it; the OBJ comes last.
    const std::string stem = stemOf(o.output);
    const std::string mtlPath = stem + ".mtl", pngPath = stem + ".png";
    OutputFiles files;
    if (o.format == Format::OBJ) {
        if (mtlPath == o.output || pngPath == o.output) return fail("'" + o.output + "' is the name of the OBJ's material or texture file");
        if (!files.add(pngPath) || !files.add(mtlPath)) return fail(files.error());
    }
    if (!files.add(o.output)) return fail(files.error());
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, onTerminatingSignal);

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
    case Format::OBJ:
        written = files.write(0, [&](std::ostream& out) { return out.write((const char*)png.data(), std::streamsize(png.size())).good(); }) &&
                  files.write(1, [&](std::ostream& out) { return Export::writeMtl(baseNameOf(pngPath), out); }) &&
                  files.write(2, [&](std::ostream& out) { return Export::writeObj(mesh, baseNameOf(mtlPath), out); });
        break;
    case Format::PLY:
        written = files.write(0, [&](std::ostream& out) { return Export::writePly(mesh, o.ascii, out); });
        break;
    case Format::GLB:
        written = files.write(0, [&](std::ostream& out) { return Export::writeGlb(mesh, png, GENERATOR, out); });
        break;
    case Format::NONE:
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
    Options options;
    std::string error;
    switch (parseOptions(argc, argv, options, error)) {
    case Parse::HELP:
        std::fputs(USAGE, stdout);
        return 0;
    case Parse::VERSION:
        std::printf("%s\n", GENERATOR);
        return 0;
    case Parse::ERROR:
        std::fprintf(stderr, "%s: %s (see --help)\n", PROGRAM, error.c_str());
        return 2;
    case Parse::RUN:
        break;
    }
    try {
        return run(options);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
