// The size and radius spellings the command line and the page's address share. Apart from the
// command line's parser, so that the page links none of it.
#include "app/viewer/Options.h"

bool parseViewerSize(const std::string& text, int& width, int& height)
{
    using icosphere::cli::parseWholeNumber;
    const size_t x = text.find_first_of("xX");
    int w = 0, h = 0;
    if (x == std::string::npos || !parseWholeNumber(text.substr(0, x), w) || !parseWholeNumber(text.substr(x + 1), h) ||
        w < 1 || h < 1 || w > ViewerOptions::MAX_SIDE || h > ViewerOptions::MAX_SIDE)
        return false;
    width = w;
    height = h;
    return true;
}

bool parseViewerRadius(const std::string& text, float& radius)
{
    float r = 0;
    if (!icosphere::cli::parseRealNumber(text, r) || r < ViewerOptions::MIN_RADIUS || r > ViewerOptions::MAX_RADIUS)
        return false;
    radius = r;
    return true;
}
