// The tests' one picture of what the viewer shows, read back from the X server (XSession), from a
// framebuffer (GlTest) or from a PNG file the viewer saved (readPng), and the measures taken of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// A box of pixels, inclusive, rows from the top; empty when right < left.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    double centerX() const { return (left + right + 1) / 2.0; }
    double centerY() const { return (top + bottom + 1) / 2.0; }
    bool operator==(const Box& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "[" << b.left << ".." << b.right << "] x [" << b.top << ".." << b.bottom << "]";
}

// Rows top-down, 3 bytes (red, green, blue) per pixel.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    bool isBlack(int x, int y, int threshold = 8) const;

    // The box of the pixels of rows [fromRow, toRow) for which pick(x, y) holds; when there are
    // none, {width, height, -1, -1}.
    template <typename Pick>
    Box boxOf(Pick pick, int fromRow, int toRow) const
    {
        Box box{width, height, -1, -1};
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < width; ++x) {
                if (!pick(x, y)) continue;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        return box;
    }
    template <typename Pick>
    int count(Pick pick, int fromRow, int toRow) const
    {
        int n = 0;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < width; ++x) n += pick(x, y) ? 1 : 0;
        return n;
    }

    // Bounding box of the pixels brighter than the threshold in any channel; false when none.
    bool litBox(int& left, int& top, int& right, int& bottom, int threshold = 8) const;
    int countLit(int threshold = 8) const;
    bool writePng(const std::string& path) const;
};

// A PNG file of red, green and blue, such as the viewer's screenshots, read and written through
// the project's own picture code; empty when the file cannot be read or has other channels.
Screenshot readPng(const std::string& path);

// Rows at the top and bottom of the viewer's window that hold the text overlay.
const int TEXT_MARGIN = 20;

// The lit area between the text rows.
Box sphereBox(const Screenshot& p);
int litBetweenTextRows(const Screenshot& p);
// Pixels between the text rows that differ; every pixel when the sizes differ.
int differingPixels(const Screenshot& a, const Screenshot& b);
// Pixels of rows [fromRow, toRow) in the overlay's white, or with yellow its frame rate's yellow.
int textPixels(const Screenshot& p, int fromRow, int toRow, bool yellow);

}  // namespace testsupport
