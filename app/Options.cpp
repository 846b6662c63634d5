// The viewer's command line, read with CLI11; values are checked strictly, here and nowhere else.
#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>

#ifndef ICOSPHERE_VERSION
#error "ICOSPHERE_VERSION is set by the build"
#endif

// Reads the viewer's arguments into a ViewerOptions and holds the key list that the help text
// prints. Each option is registered with a callback that checks its text and either stores the
// value or calls reject, whose exception travels out of app.parse to the handlers at the end of
// parseOptions. An empty result tells the caller to go on; a number is the exit status, 0 after
// help or version and 2 after an error.
const char* const VIEWER_VERSION = ICOSPHERE_VERSION;

// Short enough for a 500-pixel window in the help overlay: 46 characters with the key column.
const KeyHelp KEY_HELP[] = {
    {"left drag", "orbit the camera"},
    {"right drag", "camera nearer (down), farther (up)"},
    {"SPACE", "next subdivision level, 0 to " + std::to_string(ViewerOptions::MAX_SPACE_LEVEL)},
    {"D", "filled, wireframe, points"},
    {"F", "flat or smooth shading"},
    {"T", "texture off or on"},
    {"R", "reset the camera"},
    {"S", "save a PNG in the current folder"},
    {"H", "show or hide this help"},
    {"Escape", "quit"},
};
// Counts the entries from the array's size, so KEY_HELP must stay an array; a pointer would give a
// wrong count.
const int KEY_HELP_COUNT = int(sizeof KEY_HELP / sizeof KEY_HELP[0]);

std::string keyHelpLine(const KeyHelp& key)
{
    // "right drag" has 10 characters and gets 2 spaces. A key of 12 or more would fill the column,
    // and size + 1 still leaves one space before the effect.
    const size_t column = 12;
    std::string line = key.key;
    line.resize(std::max(column, line.size() + 1), ' ');
    return line + key.effect;
}

namespace {

const char* const PROGRAM = "icosphere";

// The whole text must be one number as from_chars reads it: no space, plus sign or trailing text.
bool parseNumber(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use: for "3x" it reports success with stop
    // before end, so the position has to be compared too.
    return !text.empty() && error == std::errc() && stop == end;
}

// The same rules for a real number. strtof, since not every C++ library has from_chars for
// floats (emscripten's has not): what strtof takes beyond from_chars (leading space, a plus sign,
// hexadecimal) is refused before it reads.
bool parseNumber(const std::string& text, float& value)
{
    // The first character also keeps out "nan" and "inf". "-inf" and "-nan" still get through, so
    // callers must check the range in a way that refuses them.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.'))
        return false;
    if (text.find_first_of("xX") != std::string::npos) return false;
    char* stop = nullptr;
    errno = 0;
    float v = std::strtof(text.c_str(), &stop);
    // ERANGE covers numbers too large for a float, such as 1e50, and ones too small, such as
    // 1e-60.
    if (stop != text.c_str() + text.size() || errno == ERANGE) return false;
    value = v;
    return true;
}

bool parseInt(const std::string& text, int low, int high, int& value)
{
    // The number is read into a local because parseNumber may write before it refuses: "3x" stores
    // 3 and then returns false.
    int v = 0;
    if (!parseNumber(text, v) || v < low || v > high) return false;
    value = v;
    return true;
}

bool endsWithPng(const std::string& name)
{
    // Refuses a bare ".png", which has no name before the extension, and keeps size() - 4 from
    // wrapping round on shorter texts.
    if (name.size() <= 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// ValidationError is one of CLI11's ParseErrors, so parseOptions turns it into a message and
// status 2. A --level of 9 gives: icosphere: --level: "9" is not a subdivision level from 0 to 8
// (see icosphere --help).
[[noreturn]] void reject(const char* option, const std::string& value, const std::string& expected)
{
    throw CLI::ValidationError(option, "\"" + value + "\" is not " + expected);
}

std::string keysText()
{
    std::ostringstream text;
    text << "Keys and mouse:\n";
    for (int i = 0; i < KEY_HELP_COUNT; ++i) text << "  " << keyHelpLine(KEY_HELP[i]) << "\n";
    return text.str();
}

}  // namespace

std::optional<int> parseOptions(int argc, const char* const* argv, ViewerOptions& options,
                                std::ostream& out, std::ostream& err)
{
    // All callbacks write into this local copy, which reaches the caller only after a full
    // successful parse. Help, version or an error leaves the caller's options as they were.
    ViewerOptions o;
    CLI::App app(std::string("An interactive icosphere viewer, version ") + VIEWER_VERSION + ".", PROGRAM);
    app.set_version_flag("--version", std::string(PROGRAM) + " " + VIEWER_VERSION, "Print the version and exit");
    app.footer(keysText());

    // The inner callback runs later, inside app.parse, when this lambda's parameters are gone. So
    // it copies the name, limits and text, and refers only to target, a field of `o` that is still
    // alive then.
    auto number = [&](const char* name, int low, int high, int& target, const std::string& expected) {
        return app.add_option_function<std::string>(name, [=, &target](const std::string& v) {
            if (!parseInt(v, low, high, target)) reject(name, v, expected);
        });
    };

    number("--level", 0, ViewerOptions::MAX_LEVEL, o.level, "a subdivision level from 0 to 8")
        ->type_name("N")->description("subdivision level at start, 0 to 8 (default 3)");
    app.add_flag("--smooth", o.smooth, "smooth shading at start (default flat)");
    std::ostringstream radii;
    radii << ViewerOptions::MIN_RADIUS << " to " << ViewerOptions::MAX_RADIUS;
    app.add_option_function<std::string>("--radius", [&](const std::string& v) {
           // The range is written as a negated "inside" test because NaN fails both comparisons
           // and is refused this way; "below or above" would let it pass.
           if (!parseNumber(v, o.radius) || !(o.radius >= ViewerOptions::MIN_RADIUS && o.radius <= ViewerOptions::MAX_RADIUS))
               reject("--radius", v, "a radius from " + radii.str());
       })
        ->type_name("R")->description("sphere radius, " + radii.str() + " (default 1)");
    // Whether the file can be read is found at start-up: a failure there, not an option error.
    app.add_option_function<std::string>("--texture", [&](const std::string& v) { o.texture = v; })
        ->type_name("FILE")
        ->description("PNG, JPEG or BMP picture, told by its content (default icosahedron_template1.bmp)");
    app.add_option_function<std::string>("--mapping", [&](const std::string& v) {
           if (v == "net") o.mapping = TextureMapping::Net;
           else if (v == "equirect") o.mapping = TextureMapping::Equirect;
           else reject("--mapping", v, "net or equirect");
       })
        ->type_name("net|equirect")
        ->description("net: the icosahedron net of the template (default);\n"
                      "equirect: a longitude-latitude map, north up");
    app.add_option_function<std::string>("--size", [&](const std::string& v) {
           const std::string expected = "WxH with sides from 1 to " + std::to_string(ViewerOptions::MAX_SIDE);
           // Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" leaves "600x2"
           // for the height, which parseInt refuses. "800x" fails too, on the empty height.
           size_t x = v.find_first_of("xX");
           if (x == std::string::npos) reject("--size", v, expected);
           if (!parseInt(v.substr(0, x), 1, ViewerOptions::MAX_SIDE, o.width) ||
               !parseInt(v.substr(x + 1), 1, ViewerOptions::MAX_SIDE, o.height))
               reject("--size", v, expected);
       })
        ->type_name("WxH")->description("window size (default 500x500)");
    number("--msaa", 0, ViewerOptions::MAX_MSAA, o.msaa, "a sample count from 0 to 16")
        ->type_name("N")->description("multisampling, samples per pixel; 0 is off (default)");
    app.add_option_function<std::string>("--screenshot", [&](const std::string& v) {
           if (!endsWithPng(v)) reject("--screenshot", v, "a file name ending in .png");
           o.screenshot = v;
       })
        ->type_name("FILE.png")
        ->description("draw in a hidden window, save the picture as PNG, exit");
    number("--frames", 1, 1000000000, o.frames, "a frame count of at least 1")
        ->type_name("N")->description("draw N frames, print the average frame time, exit");

    // CallForHelp and CallForVersion are ParseErrors themselves, so they must be caught before the
    // general handler, or --help would print an error and return 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help() << std::flush;
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << std::endl;
        return 0;
    } catch (const CLI::ParseError& e) {
        err << PROGRAM << ": " << e.what() << " (see " << PROGRAM << " --help)" << std::endl;
        return 2;
    }
    options = o;
    return std::nullopt;
}
