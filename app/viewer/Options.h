// The viewer's command line: what the options ask for, the keys it lists, and the parser.
#pragma once

#include "app/cli/CommandLine.h"

#include <iosfwd>
#include <optional>
#include <string>

using icosphere::TextureMapping;

// What the viewer does without options is what these defaults say.
struct ViewerOptions {
    static constexpr int MAX_LEVEL = 8;
    static constexpr int MAX_FREQUENCY = 256;   // level 8's arcs an edge
    static constexpr int MAX_SIDE = 16384;     // the largest framebuffer side common drivers take
    static constexpr int MAX_MSAA = 16;
    // SPACE steps through the levels 0 to this one, then back to 0.
    static constexpr int MAX_SPACE_LEVEL = 6;
    // Radii whose picture float arithmetic still draws: with the camera 1.2 to 40 radii away,
    // the squared eye-space lengths the shader takes stay well inside the normal floats.
    static constexpr float MIN_RADIUS = 1e-15f;
    static constexpr float MAX_RADIUS = 1e15f;
    static constexpr int MAX_FRAMES = 1000000000;
    // The texture without --texture, looked up in the data folders.
    static constexpr const char* TEMPLATE_FILE = "icosahedron_template1.bmp";

    int level = 3;
    int frequency = 0;                         // > 0: this frequency in place of the level
    bool smooth = false;
    float radius = 1.0f;
    std::string texture;                       // empty: the template from the data folders
    TextureMapping mapping = TextureMapping::Net;
    int width = 500;
    int height = 500;
    int msaa = 0;                              // samples per pixel; 0 is off
    std::string screenshot;                    // a .png to save after the frames, then exit
    int frames = 0;                            // 0: run until closed; else draw this many and exit
    bool hidden = false;                       // no window on screen (tests, benchmarks); not an option
};

// One input of the viewer and what it does, as --help and the help overlay list them.
struct KeyHelp {
    const char* key;
    std::string effect;
};
extern const KeyHelp KEY_HELP[];
extern const int KEY_HELP_COUNT;
// The key, padded to its column, then the effect.
std::string keyHelpLine(const KeyHelp& key);

// The program's name, as its messages begin, and its version, as --version prints it.
extern const char* const VIEWER_PROGRAM;
extern const char* const VIEWER_VERSION;

// A size "WxH" (or "WXH") with sides from 1 to MAX_SIDE, and a radius from MIN_RADIUS to
// MAX_RADIUS, as both the command line and the page's address take them; false, the outputs
// untouched, for anything else.
bool parseViewerSize(const std::string& text, int& width, int& height);
bool parseViewerRadius(const std::string& text, float& radius);

// Reads the command line into `options`. Returns nothing when the viewer should run; otherwise
// the exit code to end with: 0 after --help or --version (printed on `out`), 2 after a bad
// option or value (one line on `err` naming it and pointing to --help). Throws nothing.
std::optional<int> parseOptions(int argc, const char* const* argv, ViewerOptions& options,
                                std::ostream& out, std::ostream& err);
