// Pixel measures shared by the gl and e2e tests.
#include "tests/support/Picture.h"

#include <algorithm>
#include <fstream>

namespace testsupport {

// Measures pictures by their lit pixels, those with at least one channel above a threshold. litBox
// and countLit search the full height, while sphereBox and litBetweenTextRows leave out
// TEXT_MARGIN rows at the top and bottom. differingPixels skips the same rows but compares exact
// bytes, with no threshold.
bool Picture::isBlack(int x, int y, int threshold) const
{
    const uint8_t* p = at(x, y);
    return p[0] <= threshold && p[1] <= threshold && p[2] <= threshold;
}

// The four edges are set even when nothing is lit, so they mean something only if the result is
// true.
bool Picture::litBox(int& left, int& top, int& right, int& bottom, int threshold) const
{
    const Box box = boxOf([&](int x, int y) { return !isBlack(x, y, threshold); }, 0, height);
    left = box.left;
    top = box.top;
    right = box.right;
    bottom = box.bottom;
    return !box.empty();
}

int Picture::countLit(int threshold) const
{
    return count([&](int x, int y) { return !isBlack(x, y, threshold); }, 0, height);
}

bool Picture::writePpm(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    return bool(out);
}

Box sphereBox(const Picture& p)
{
    return p.boxOf([&](int x, int y) { return !p.isBlack(x, y); }, TEXT_MARGIN, p.height - TEXT_MARGIN);
}

int litBetweenTextRows(const Picture& p)
{
    return p.count([&](int x, int y) { return !p.isBlack(x, y); }, TEXT_MARGIN, p.height - TEXT_MARGIN);
}

int differingPixels(const Picture& a, const Picture& b)
{
    // A size mismatch counts as all of a's pixels, margins included: 64 by 48 gives 3072.
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    int n = 0;
    for (int y = TEXT_MARGIN; y < a.height - TEXT_MARGIN; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y))) ++n;
    return n;
}

}  // namespace testsupport
