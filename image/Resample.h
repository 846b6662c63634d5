// Making a picture smaller: the size that fits a limit, and a box filter down to it.
#pragma once

#include <cstddef>
#include <cstdint>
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

// boxFilter fed one source row at a time, top first, so that a decoder that gives rows needs
// memory for the result and one row of sums, not for the whole source.
class BoxFilter {
public:
    BoxFilter(int width, int height, int channels, int toWidth, int toHeight);

    // The next source row: width * channels bytes. Rows past the height are ignored.
    void addRow(const unsigned char* row);
    // The result once every source row was added (rows never added count as 0).
    std::vector<unsigned char> take();

private:
    void finishRow();

    int width, height, toWidth, toHeight;
    std::size_t channels;
    std::vector<std::size_t> first;  // output column x averages source columns [first[x], first[x + 1])
    std::vector<std::uint64_t> sums;
    std::vector<unsigned char> out;
    int row = 0;        // source rows added
    int outRow = 0;     // output rows finished
};

}  // namespace Image

}  // namespace icosphere
