// A program outside the project that uses the installed libraries the way another project would.
#include "export/MeshWriters.h"
#include "geometry/Icosphere.h"
#include "image/Bmp.h"
#include "image/Picture.h"
#include "math/Matrices.h"
#include "text/BitmapFontData.h"
#include "text/Courier20.h"
#include "timing/Timer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace icosphere;

static int failures = 0;

static void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
}

static bool smoothSphereOnItsRadius()
{
    Icosphere sphere(2.0f, 2, true);
    if (!sphere.getSmooth() || sphere.getTriangleCount() != 20 * 4 * 4) return false;
    const float* v = sphere.getVertices();
    for (unsigned int i = 0; i < sphere.getVertexCount(); ++i) {
        float r = std::sqrt(v[3 * i] * v[3 * i] + v[3 * i + 1] * v[3 * i + 1] + v[3 * i + 2] * v[3 * i + 2]);
        if (std::fabs(r - 2.0f) > 1e-5f) return false;
    }
    for (unsigned int i = 0; i < sphere.getIndexCount(); ++i)
        if (sphere.getIndices()[i] >= sphere.getVertexCount()) return false;
    return true;
}

static bool plyHeaderCountsTheMesh()
{
    Icosphere sphere(1.0f, 1, false);
    std::ostringstream ply;
    return Export::writePly(sphere, true, ply) &&
           ply.str().rfind("ply\nformat ascii 1.0\n", 0) == 0 &&
           ply.str().find("element face " + std::to_string(sphere.getTriangleCount()) + "\n") != std::string::npos;
}

static bool inverseGivesIdentity()
{
    // A projective bottom row sends invert() down the general path.
    Matrix4 m(2, 0, 0, 0.5f, 0, 3, 1, 0, 0, 1, 4, 0, 5, 6, 7, 1);
    Matrix4 inverse = m;
    inverse.invert();
    Matrix4 product = m * inverse;
    Matrix4 identity;
    for (int i = 0; i < 16; ++i)
        if (std::fabs(product[i] - identity[i]) > 1e-5f) return false;
    return true;
}

static bool bmpReadsBackWhatWasWritten()
{
    const unsigned char rgb[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    char path[] = "/tmp/icosphere-consumer-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return false;
    close(fd);
    Image::Bmp bmp;
    bool ok = bmp.save(path, 3, -2, 3, rgb) && bmp.read(path) && bmp.getWidth() == 3 && bmp.getHeight() == 2 &&
              bmp.getBitCount() == 24 && std::memcmp(bmp.getDataRGB(), rgb, sizeof rgb) == 0;
    unlink(path);
    return ok;
}

static bool pngDecodesBackWhatWasEncoded()
{
    const std::vector<unsigned char> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6};
    Image::Picture picture(2, 2, 4, rgba);
    std::vector<unsigned char> png;
    Image::Picture back;
    return picture.encodePng(png) && back.decode(png.data(), png.size()) && back.getWidth() == 2 &&
           back.getHeight() == 2 && back.getChannels() == 4 &&
           std::vector<unsigned char>(back.getPixels(), back.getPixels() + back.getSize()) == rgba;
}

static bool builtInFontMeasures()
{
    BitmapFontData font;
    font.parseDescriptor(fontCourier20);
    return font.lineHeight > 0 && font.getTextWidth("icosphere") > 0;
}

int main()
{
    Timer timer;
    timer.start();
    check(smoothSphereOnItsRadius(), "smooth icosphere of level 2 on its radius");
    check(plyHeaderCountsTheMesh(), "an ASCII PLY of the mesh");
    check(inverseGivesIdentity(), "a matrix times its inverse is the identity");
    check(bmpReadsBackWhatWasWritten(), "a BMP written and read back");
    check(pngDecodesBackWhatWasEncoded(), "a PNG encoded and decoded back");
    check(builtInFontMeasures(), "the built-in font's descriptor measures text");
    timer.stop();
    check(timer.getElapsedTimeInMicroSec() >= 0, "the timer measures");
    return failures == 0 ? 0 : 1;
}
