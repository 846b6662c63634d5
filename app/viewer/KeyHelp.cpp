// The program's name and version and the keys it lists, apart from the command line's parser:
// the page shows them without reading a command line.
#include "app/viewer/Options.h"

#include <algorithm>

#ifndef ICOSPHERE_VERSION
#error "ICOSPHERE_VERSION is set by the build"
#endif

const char* const VIEWER_PROGRAM = "icosphere";
const char* const VIEWER_VERSION = ICOSPHERE_VERSION;

// Short enough for a 500-pixel window in the help overlay: 46 characters with the key column.
const KeyHelp KEY_HELP[] = {
    {"left drag", "orbit the camera"},
    {"right drag", "camera nearer (down), farther (up)"},
    {"SPACE", "next subdivision level, 0 to " + std::to_string(ViewerOptions::MAX_SPACE_LEVEL)},
    {"[ ]", "frequency down or up by one"},
    {"D", "filled, wireframe, points"},
    {"F", "flat or smooth shading"},
    {"T", "texture off or on"},
    {"R", "reset the camera"},
    {"S", "save a PNG in the current folder"},
    {"H", "show or hide this help"},
    {"Escape", "quit"},
};
const int KEY_HELP_COUNT = int(sizeof KEY_HELP / sizeof KEY_HELP[0]);

std::string keyHelpLine(const KeyHelp& key)
{
    const size_t column = 12;
    std::string line = key.key;
    line.resize(std::max(column, line.size() + 1), ' ');
    return line + key.effect;
}
