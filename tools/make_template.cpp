// Draws the viewer's texture "icosahedron_template1.bmp": the icosahedron net of the sphere's
// texture coordinates, each of the 20 faces in its own colour, outlined and numbered.
// Usage: make_template OUTPUT.bmp
#include "geometry/IcosahedronNet.h"
#include "image/Bmp.h"

#include <cstdio>
#include <vector>

using namespace icosphere;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
        return 2;
    }

    std::vector<unsigned char> pixels = drawIcosahedronNet(ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT);
    // Bottom-up rows with a positive height: the layout every BMP reader knows.
    Image::Bmp::flipImage(pixels.data(), ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT, 3);
    Image::Bmp bmp;
    if (!bmp.save(argv[1], ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT, 3, pixels.data())) {
        std::fprintf(stderr, "%s: %s\n", argv[1], bmp.getError().c_str());
        return 1;
    }
    return 0;
}
