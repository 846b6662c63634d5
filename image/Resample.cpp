// Fitting a picture into a side limit and box-filtering it down.
#include "image/Resample.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace icosphere {

namespace Image {

namespace {

// The first source row of output row y.
int firstRow(int y, int height, int toHeight) { return int(int64_t(y) * height / toHeight); }

}  // namespace

bool fitWithin(int width, int height, int maxSide, int& fitWidth, int& fitHeight)
{
    const int longer = std::max(width, height);
    if (maxSide <= 0 || longer <= maxSide) return false;
    // The product is taken in 64 bits because two large sides could overflow an int. 4000 x 3000
    // with maxSide 1024 gives 1024 x 768; 5000 x 2 with maxSide 1000 would round its height to 0,
    // so it is held at 1.
    fitWidth = std::max(1, int(int64_t(width) * maxSide / longer));
    fitHeight = std::max(1, int(int64_t(height) * maxSide / longer));
    return true;
}

std::vector<unsigned char> boxFilter(const unsigned char* pixels, int width, int height, int channels, int toWidth,
                                     int toHeight)
{
    BoxFilter filter(width, height, channels, toWidth, toHeight);
    const size_t rowBytes = size_t(width) * size_t(channels);
    for (int y = 0; y < height; ++y) filter.addRow(pixels + size_t(y) * rowBytes);
    return filter.take();
}

BoxFilter::BoxFilter(int sourceWidth, int sourceHeight, int pixelBytes, int outWidth, int outHeight)
    : width(sourceWidth), height(sourceHeight), toWidth(outWidth), toHeight(outHeight), channels(size_t(pixelBytes)),
      first(size_t(outWidth) + 1), sums(size_t(outWidth) * size_t(pixelBytes)),
      out(size_t(outWidth) * size_t(outHeight) * size_t(pixelBytes))
{
    // A side that grew would leave some boxes without pixels, and finishRow would divide by a
    // count of 0.
    assert(toWidth >= 1 && toWidth <= width && toHeight >= 1 && toHeight <= height && pixelBytes >= 1);
    // The extra last entry equals width and closes the last box. Width 5 to 2 gives 0, 2, 5: boxes
    // of two and three columns.
    for (int x = 0; x <= toWidth; ++x) first[size_t(x)] = size_t(int64_t(x) * width / toWidth);
}

void BoxFilter::addRow(const unsigned char* pixels)
{
    if (row >= height) return;
    const size_t n = channels;
    for (size_t x2 = 0; x2 < size_t(toWidth); ++x2) {
        uint64_t* sum = &sums[x2 * n];
        for (size_t x = first[x2]; x < first[x2 + 1]; ++x)
            for (size_t c = 0; c < n; ++c) sum[c] += pixels[x * n + c];
    }
    ++row;
    // The output row is complete once the next one's first source row is reached: height 5 to 2
    // finishes rows after 2 and 5 source rows.
    if (row == firstRow(outRow + 1, height, toHeight)) finishRow();
}

void BoxFilter::finishRow()
{
    const size_t n = channels;
    const uint64_t rows = uint64_t(firstRow(outRow + 1, height, toHeight) - firstRow(outRow, height, toHeight));
    unsigned char* outPixels = out.data() + size_t(outRow) * size_t(toWidth) * n;
    for (size_t x2 = 0; x2 < size_t(toWidth); ++x2) {
        const uint64_t count = rows * (first[x2 + 1] - first[x2]);
        // Adding half the count rounds to nearest, halves up: a sum of 7 over 2 pixels gives 4.
        for (size_t c = 0; c < n; ++c)
            outPixels[x2 * n + c] = static_cast<unsigned char>((sums[x2 * n + c] + count / 2) / count);
    }
    // The next output row accumulates in the same sums, so they must restart at 0.
    std::fill(sums.begin(), sums.end(), 0);
    ++outRow;
}

std::vector<unsigned char> BoxFilter::take()
{
    // Rows never added: zeros through the same arithmetic, so the result stays defined.
    if (row < height) {
        std::vector<unsigned char> zeros(size_t(width) * channels, 0);
        while (row < height) addRow(zeros.data());
    }
    // Hands over the member's buffer without a copy, so take is good for one call per filter.
    return std::move(out);
}

}  // namespace Image

}  // namespace icosphere
