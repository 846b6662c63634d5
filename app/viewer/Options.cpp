// The viewer's command line, read with CLI11 and the number spelling both programs share.
#include "app/viewer/Options.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <ostream>
#include <sstream>

#ifndef ICOSPHERE_VERSION
#error "ICOSPHERE_VERSION is set by the build"
#endif

namespace {

// Accepts a name only if something precedes the extension, in either case: "shot.PNG" passes,
// while ".png" alone has exactly 4 characters and fails the length test.
bool endsWithPng(const std::string& name)
{
    if (name.size() <= 4) return false;
    std::string tail = name.substr(name.size() - 4);
    // The cast matters where char is signed: bytes of non-ASCII names would be negative, and
    // std::tolower is undefined for negative values other than EOF.
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

std::string keysText()
{
    std::ostringstream text;
    text << "Keys and mouse:\n";
    for (int i = 0; i < KEY_HELP_COUNT; ++i) text << "  " << keyHelpLine(KEY_HELP[i]) << "\n";
    return text.str();
}

}  // namespace

// Each option is registered with a target or callback that writes into the local `o`;
// parseCommandLine then runs them, and only a run without an exit code copies `o` to the caller.
// The callbacks hold references to locals of this function, so the parsing has to finish before it
// returns.
std::optional<int> parseOptions(int argc, const char* const* argv, ViewerOptions& options,
                                std::ostream& out, std::ostream& err)
{
    using namespace icosphere::cli;
    ViewerOptions o;
    const ViewerOptions defaults;
    CLI::App app(std::string("An interactive icosphere viewer, version ") + VIEWER_VERSION + ".", VIEWER_PROGRAM);
    app.set_version_flag("--version", std::string(VIEWER_PROGRAM) + " " + VIEWER_VERSION, "Print the version and exit");
    app.footer(keysText());

    addLevelAndFrequencyOptions(app, ViewerOptions::MAX_LEVEL, ViewerOptions::MAX_FREQUENCY, o.level, o.frequency,
                                "subdivision level at start");
    // Without the override disabled, CLI11 would also take a value on the flag, as in
    // --smooth=false.
    app.add_flag("--smooth", o.smooth, "smooth shading at start (default flat)")->disable_flag_override();
    // Streams rather than std::to_string, whose fixed six decimals would show the lower limit
    // 1e-15 as 0.000000.
    std::ostringstream radii, radiusHelp;
    radii << ViewerOptions::MIN_RADIUS << " to " << ViewerOptions::MAX_RADIUS;
    radiusHelp << "sphere radius, " << radii.str() << " (default " << defaults.radius << ")";
    app.add_option_function<std::string>("--radius", [&](const std::string& v) {
           if (!parseViewerRadius(v, o.radius)) reject("--radius", v, "a radius from " + radii.str());
       })
        ->type_name("R")
        ->description(radiusHelp.str());
    // Whether the picture can be read is found when it is loaded: a failure while running.
    addTextOption(app, "--texture", o.texture, "a file name")
        ->type_name("FILE")
        ->description(std::string("PNG, JPEG or BMP picture, told by its content (default ") +
                      ViewerOptions::TEMPLATE_FILE + ")");
    addMappingOption(app, o.mapping)
        ->description("net: the icosahedron net of the template (default);\n"
                      "equirect: a longitude-latitude map, north up");
    app.add_option_function<std::string>("--size", [&](const std::string& v) {
           if (!parseViewerSize(v, o.width, o.height))
               reject("--size", v, "WxH with sides from " + rangeText(1, ViewerOptions::MAX_SIDE));
       })
        ->type_name("WxH")
        ->description("window size (default " + std::to_string(defaults.width) + "x" + std::to_string(defaults.height) + ")");
    addWholeOption(app, "--msaa", 0, ViewerOptions::MAX_MSAA, o.msaa, "a sample count")
        ->type_name("N")
        ->description("multisampling, samples per pixel, " + rangeText(0, ViewerOptions::MAX_MSAA) + "; 0 is off (default)");
    // The extension is tested while parsing, so a bad name is turned down before anything is
    // drawn.
    app.add_option_function<std::string>("--screenshot", [&](const std::string& v) {
           if (!endsWithPng(v)) reject("--screenshot", v, "a file name ending in .png");
           o.screenshot = v;
       })
        ->type_name("FILE.png")
        ->description("draw in a hidden window, save the picture as PNG, exit");
    // The range starts at 1 because 0 in `frames` means running until closed; that state comes
    // only from leaving the option out.
    addWholeOption(app, "--frames", 1, ViewerOptions::MAX_FRAMES, o.frames, "a frame count")
        ->type_name("N")->description("draw N frames, print the average time of a frame from its start to its buffer swap\n"
                                        "(without the wait that paces a visible window), exit");

    // This tests whether a code is present, not its value: the 0 after --help still returns here,
    // leaving `options` untouched.
    if (std::optional<int> exit = parseCommandLine(app, VIEWER_PROGRAM, argc, argv, out, err)) return exit;
    options = o;
    return std::nullopt;
}
