// A picture read back from the screen or a framebuffer, and the measures the tests take of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Rows top-down, 3 bytes (red, green, blue) per pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    bool isBlack(int x, int y, int threshold = 8) const;
    // Bounding box of the pixels brighter than the threshold in any channel; false when none.
    bool litBox(int& left, int& top, int& right, int& bottom, int threshold = 8) const;
    int countLit(int threshold = 8) const;
    bool writePpm(const std::string& path) const;
};

}  // namespace testsupport
