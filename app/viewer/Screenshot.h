// Screenshots of the viewer: the framebuffer read back into a PNG file, and names for them.
#pragma once

#include <string>

// Reads width x height pixels of the current GL read buffer as RGB and writes them, top row
// first, as a PNG file. Returns false with the reason in `error`; no file is left behind then.
bool saveFramebufferPng(const std::string& fileName, int width, int height, std::string& error);

// A name for a new screenshot in the working folder, from the local time:
// "icosphere-YYYYMMDD-HHMMSS.png", with "-2", "-3"... before ".png" while that file exists.
std::string timestampedScreenshotName();
