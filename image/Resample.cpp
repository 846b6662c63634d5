// Fitting a picture into a side limit and box-filtering it down.
#include "image/Resample.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace icosphere {

namespace Image {

bool fitWithin(int width, int height, int maxSide, int& fitWidth, int& fitHeight)
{
    const int longer = std::max(width, height);
    if (maxSide <= 0 || longer <= maxSide) return false;
    fitWidth = std::max(1, int(int64_t(width) * maxSide / longer));
    fitHeight = std::max(1, int(int64_t(height) * maxSide / longer));
    return true;
}

std::vector<unsigned char> boxFilter(const unsigned char* pixels, int width, int height, int channels, int toWidth,
                                     int toHeight)
{
    assert(toWidth >= 1 && toWidth <= width && toHeight >= 1 && toHeight <= height && channels >= 1);
    const size_t n = size_t(channels);
    // Output column x averages source columns [first[x], first[x + 1]).
    std::vector<size_t> first(size_t(toWidth) + 1);
    for (int x = 0; x <= toWidth; ++x) first[size_t(x)] = size_t(int64_t(x) * width / toWidth);

    std::vector<unsigned char> out(size_t(toWidth) * size_t(toHeight) * n);
    std::vector<uint64_t> sums(size_t(toWidth) * n);
    for (int y2 = 0; y2 < toHeight; ++y2) {
        const int fromRow = int(int64_t(y2) * height / toHeight), toRow = int(int64_t(y2 + 1) * height / toHeight);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = fromRow; y < toRow; ++y) {
            const unsigned char* row = pixels + size_t(y) * size_t(width) * n;
            for (size_t x2 = 0; x2 < size_t(toWidth); ++x2) {
                uint64_t* sum = &sums[x2 * n];
                for (size_t x = first[x2]; x < first[x2 + 1]; ++x)
                    for (size_t c = 0; c < n; ++c) sum[c] += row[x * n + c];
            }
        }
        unsigned char* outRow = out.data() + size_t(y2) * size_t(toWidth) * n;
        for (size_t x2 = 0; x2 < size_t(toWidth); ++x2) {
            const uint64_t count = uint64_t(toRow - fromRow) * (first[x2 + 1] - first[x2]);
            for (size_t c = 0; c < n; ++c)
                outRow[x2 * n + c] = static_cast<unsigned char>((sums[x2 * n + c] + count / 2) / count);
        }
    }
    return out;
}

}  // namespace Image

}  // namespace icosphere
