// Pixel measures shared by the gl and e2e tests.
#include "tests/support/Picture.h"

#include <fstream>

namespace testsupport {

bool Picture::isBlack(int x, int y, int threshold) const
{
    const uint8_t* p = at(x, y);
    return p[0] <= threshold && p[1] <= threshold && p[2] <= threshold;
}

bool Picture::litBox(int& left, int& top, int& right, int& bottom, int threshold) const
{
    left = width;
    top = height;
    right = -1;
    bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (isBlack(x, y, threshold)) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            if (y > bottom) bottom = y;
        }
    }
    return right >= 0;
}

int Picture::countLit(int threshold) const
{
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!isBlack(x, y, threshold)) ++n;
    return n;
}

bool Picture::writePpm(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    return bool(out);
}

}  // namespace testsupport
