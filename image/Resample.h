// Making a picture smaller: the size that fits a limit, and a box filter down to it.
#pragma once

#include <vector>

namespace icosphere {

namespace Image {

// True when a width x height picture has a side longer than maxSide; fitWidth x fitHeight is
// then the size of the same shape whose longer side is maxSide (each side at least 1, shorter
// sides rounded down). False, with the size unchanged, when it fits or maxSide is not positive.
bool fitWithin(int width, int height, int maxSide, int& fitWidth, int& fitHeight);

// A box-filtered copy, toWidth x toHeight, of a width x height picture of `channels` bytes a
// pixel in unpadded rows; no side may grow. Each output pixel is the rounded mean of the source
// pixels of its box: output column x covers source columns [x * width / toWidth,
// (x + 1) * width / toWidth), rows likewise, so every box holds at least one pixel.
std::vector<unsigned char> boxFilter(const unsigned char* pixels, int width, int height, int channels, int toWidth,
                                     int toHeight);

}  // namespace Image

}  // namespace icosphere
