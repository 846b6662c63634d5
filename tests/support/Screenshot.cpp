// Screenshots, their files and the pixel measures shared by the gl and e2e tests.
#include "tests/support/Screenshot.h"

#include "image/Picture.h"

#include <algorithm>

namespace testsupport {

// The threshold is inclusive: at 8, (8, 8, 8) is black and (9, 0, 0) is lit. The coordinates must
// lie inside the picture, since at() checks no bounds.
bool Screenshot::isBlack(int x, int y, int threshold) const
{
    const uint8_t* p = at(x, y);
    return p[0] <= threshold && p[1] <= threshold && p[2] <= threshold;
}

bool Screenshot::litBox(int& left, int& top, int& right, int& bottom, int threshold) const
{
    // With nothing lit, the outputs are still written, as left = width, top = height and right =
    // bottom = -1.
    const Box box = boxOf([&](int x, int y) { return !isBlack(x, y, threshold); }, 0, height);
    left = box.left;
    top = box.top;
    right = box.right;
    bottom = box.bottom;
    return !box.empty();
}

int Screenshot::countLit(int threshold) const
{
    return count([&](int x, int y) { return !isBlack(x, y, threshold); }, 0, height);
}

bool Screenshot::writePng(const std::string& path) const
{
    return icosphere::Image::Picture(width, height, 3, std::vector<unsigned char>(rgb.begin(), rgb.end())).savePng(path.c_str());
}

Screenshot readPng(const std::string& path)
{
    Screenshot p;
    icosphere::Image::Picture png;
    if (!png.load(path.c_str()) || png.getChannels() != 3) return p;
    p.width = png.getWidth();
    p.height = png.getHeight();
    p.rgb.assign(png.getPixels(), png.getPixels() + png.getSize());
    return p;
}

Box sphereBox(const Screenshot& p)
{
    // Coordinates stay those of the whole picture: at height 600 the rows searched are 20 to 579,
    // and at 40 or less there are none, so the box is empty.
    return p.boxOf([&](int x, int y) { return !p.isBlack(x, y); }, TEXT_MARGIN, p.height - TEXT_MARGIN);
}

int litBetweenTextRows(const Screenshot& p)
{
    return p.count([&](int x, int y) { return !p.isBlack(x, y); }, TEXT_MARGIN, p.height - TEXT_MARGIN);
}

int differingPixels(const Screenshot& a, const Screenshot& b)
{
    // The loop reads b at a's coordinates, so unequal sizes must leave before it.
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    int n = 0;
    for (int y = TEXT_MARGIN; y < a.height - TEXT_MARGIN; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y))) ++n;
    return n;
}

// The rows are not clamped, so toRow may be at most p.height.
int textPixels(const Screenshot& p, int fromRow, int toRow, bool yellow)
{
    return p.count([&](int x, int y) {
        const uint8_t* c = p.at(x, y);
        // Blends count as neither colour: (255, 255, 128) fails both blue tests.
        return c[0] > 200 && c[1] > 200 && (yellow ? c[2] < 50 : c[2] > 200);
    }, fromRow, toRow);
}

}  // namespace testsupport
