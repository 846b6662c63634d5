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

}  // namespace testsupport
