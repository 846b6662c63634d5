// Screenshots of the viewer: the framebuffer read back into a PNG file, and names for them.
#pragma once

#include <string>

// What became of a screenshot.
enum class ScreenshotResult {
    Saved,
    NameTaken,   // a file of that name exists and was left alone; another name may be tried
    Failed,      // the reason is in `error`; no file is left behind
};

// Reads width x height pixels of the current GL read buffer as RGB and writes them, top row
// first, as a PNG file. With `replace` an existing file of that name is replaced whole (the user
// named it); without it the name is taken only if no file has it (created exclusively, so that
// two savers never write the same file).
ScreenshotResult saveFramebufferPng(const std::string& fileName, int width, int height, bool replace,
                                    std::string& error);

// The start of the names of screenshots taken now, from the local time: "icosphere-YYYYMMDD-HHMMSS";
// ".png" follows, or "-2.png", "-3.png"... where that name is taken.
std::string screenshotStamp();
// The n-th name (from 1) of a stamp: "<stamp>.png", then "<stamp>-<n>.png".
std::string screenshotName(const std::string& stamp, int n);
