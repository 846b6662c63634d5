// The page's options, from its address (?level=5&smooth): the desktop's names, limits and
// spelling of numbers, each option read alone, and what went wrong said in plain words with the
// address's own names. No command-line parser: the page has no command line to read.
#pragma once

#include "app/viewer/Options.h"

#include <string>
#include <utility>
#include <vector>

struct PageOptions {
    ViewerOptions viewer;
    bool sizeGiven = false;      // a good size=WxH fixes the canvas's size; else it follows the page
    // One line, a sentence for each option refused ("level=9 is not 0 to 8; level 3 is used.");
    // empty when every option was taken.
    std::string message;
};

// `query` holds the address's name=value pairs in their order (the value empty for "?smooth").
// A bad option keeps its default and the others still count; of an option given more than once
// the last counts.
PageOptions readPageOptions(const std::vector<std::pair<std::string, std::string>>& query);
