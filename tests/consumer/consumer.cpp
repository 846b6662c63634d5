// A program outside the project that uses the installed libraries the way another project would:
// headers in both include styles, and types of its own whose names ours have too.
#include <icosphere/export/MeshWriters.h>
#include <icosphere/geometry/FrequencyGenerator.h>
#include <icosphere/geometry/Icosphere.h>
#include <icosphere/image/Bmp.h>
#include <icosphere/math/Matrices.h>
#include "image/Picture.h"
#include "math/Matrices.h"  // the same header in the other style: included once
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

// The program's own Timer and Matrix4, with members named as ours are: they live beside ours in
// the global namespace, and the calls below reach these definitions, not the libraries'.
class Timer {
public:
    void start();
    void stop();
    double getElapsedTimeInMicroSec() const;

private:
    // The class counts its calls and measures no time, so its result is exact and can be compared
    // with ==.
    int starts = 0;
    int stops = 0;
};

class Matrix4 {
public:
    Matrix4& invert();
    float operator[](int i) const { return m[i]; }

private:
    // The initialiser sets m[0] to 2 and the other fifteen elements to zero.
    float m[16] = {2};
};

void Timer::start() { ++starts; }
void Timer::stop() { ++stops; }
// Packs both counters into one number: one start and two stops give 1002.
double Timer::getElapsedTimeInMicroSec() const { return 1000.0 * starts + stops; }

Matrix4& Matrix4::invert()
{
    // Flips the sign of one element and inverts nothing, so 2 becomes -2 and the caller can tell
    // which invert() ran.
    m[0] = -m[0];
    return *this;
}

// Raised by check() and turned into the exit status by main().
static int failures = 0;

// Prints a line for a pass as well as a failure and returns either way, so one run reports on the
// later checks too.
static void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
}

static bool smoothSphereOnItsRadius()
{
    icosphere::Icosphere sphere(2.0f, 2, true);
    // Each level splits a triangle into four, so level 2 has 20 * 4 * 4 = 320.
    if (!sphere.getSmooth() || sphere.getTriangleCount() != 20 * 4 * 4) return false;
    const float* v = sphere.getVertices();
    for (unsigned int i = 0; i < sphere.getVertexCount(); ++i) {
        // Vertices are packed as x, y, z; the tolerance below leaves room for float rounding at
        // radius 2.
        float r = std::sqrt(v[3 * i] * v[3 * i] + v[3 * i + 1] * v[3 * i + 1] + v[3 * i + 2] * v[3 * i + 2]);
        if (std::fabs(r - 2.0f) > 1e-5f) return false;
    }
    // An index equal to the vertex count would already point past the last vertex.
    for (unsigned int i = 0; i < sphere.getIndexCount(); ++i)
        if (sphere.getIndices()[i] >= sphere.getVertexCount()) return false;
    return true;
}

static bool frequencySevenSphere()
{
    const icosphere::Icosphere sphere = icosphere::Icosphere::withFrequency(1.0f, 7, true);
    const icosphere::FrequencyFlatGenerator flat(1.0f, 7);
    // For frequency 7 this expects 20 * 49 = 980 triangles and 490 + 77 + 1 = 568 vertices. The
    // flat generator has to agree on the triangles only.
    return sphere.getFrequency() == 7 && sphere.getTriangleCount() == 20 * 7 * 7 &&
           sphere.getVertexCount() == 10 * 7 * 7 + 11 * 7 + 1 && flat.getTriangleCount() == sphere.getTriangleCount();
}

static bool plyHeaderCountsTheMesh()
{
    icosphere::Icosphere sphere(1.0f, 1, false);
    icosphere::Export::FileSettings settings;
    settings.ascii = true;
    std::ostringstream ply;
    // writePly() has to come first in the chain, since it fills the stream the other two read.
    // rfind() from position 0 matches only at the very start, and the newline after the count
    // keeps 80 from matching 800.
    return icosphere::Export::writePly(icosphere::Export::MeshArrays(sphere), settings, ply) &&
           ply.str().rfind("ply\nformat ascii 1.0\n", 0) == 0 &&
           ply.str().find("element face " + std::to_string(sphere.getTriangleCount()) + "\n") != std::string::npos;
}

static bool inverseGivesIdentity()
{
    // A projective bottom row sends invert() down the general path.
    icosphere::Matrix4 m(2, 0, 0, 0.5f, 0, 3, 1, 0, 0, 1, 4, 0, 5, 6, 7, 1);
    // invert() changes its own object, so it works on a copy and m stays intact for the product.
    icosphere::Matrix4 inverse = m;
    inverse.invert();
    icosphere::Matrix4 product = m * inverse;
    icosphere::Matrix4 identity;
    for (int i = 0; i < 16; ++i)
        if (std::fabs(product[i] - identity[i]) > 1e-5f) return false;
    return true;
}

static bool bmpReadsBackWhatWasWritten()
{
    const unsigned char rgb[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // mkstemp() writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/icosphere-consumer-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return false;
    // Only the reserved name is needed from here on; Bmp is given the path.
    close(fd);
    icosphere::Image::Bmp bmp;
    // The height goes in as -2 and has to come back as 2. A row of 3 pixels takes 9 bytes, which
    // BMP pads to 12, so the comparison also shows that the padding is gone. It reads 18 bytes and
    // therefore comes after the size and depth checks.
    bool ok = bmp.save(path, 3, -2, 3, rgb) && bmp.read(path) && bmp.getWidth() == 3 && bmp.getHeight() == 2 &&
              bmp.getBitCount() == 24 && std::memcmp(bmp.getDataRGB(), rgb, sizeof rgb) == 0;
    // Reached whether or not the chain above succeeded, so no temporary file stays behind.
    unlink(path);
    return ok;
}

static bool pngDecodesBackWhatWasEncoded()
{
    // Four RGBA pixels with alpha 255, 128, 0 and 6. PNG is lossless, so even the colour under
    // zero alpha must return unchanged.
    const std::vector<unsigned char> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6};
    icosphere::Image::Picture picture(2, 2, 4, rgba);
    std::vector<unsigned char> png;
    icosphere::Image::Picture back;
    return picture.encodePng(png) && back.decode(png.data(), png.size()) && back.getWidth() == 2 &&
           back.getHeight() == 2 && back.getChannels() == 4 &&
           std::vector<unsigned char>(back.getPixels(), back.getPixels() + back.getSize()) == rgba;
}

static bool builtInFontMeasures()
{
    icosphere::BitmapFontData font;
    // Parses the descriptor alone, as this program creates no GL context.
    font.parseDescriptor(icosphere::fontCourier20);
    return font.lineHeight > 0 && font.getTextWidth("icosphere") > 0;
}

static bool ownTypesAreTheProgramsOwn()
{
    Timer own;
    own.start();
    own.stop();
    own.stop();
    Matrix4 mine;
    mine.invert();
    // 1002, -2 and 0 come from the definitions above, so a call bound to the libraries' classes
    // would show here.
    return own.getElapsedTimeInMicroSec() == 1002.0 && mine[0] == -2.0f && mine[5] == 0.0f;
}

int main()
{
    // Needs the qualifier, because plain Timer means the program's own class here.
    icosphere::Timer timer;
    timer.start();
    check(smoothSphereOnItsRadius(), "smooth icosphere of level 2 on its radius");
    check(frequencySevenSphere(), "a smooth sphere of frequency 7");
    check(plyHeaderCountsTheMesh(), "an ASCII PLY of the mesh");
    check(inverseGivesIdentity(), "a matrix times its inverse is the identity");
    check(bmpReadsBackWhatWasWritten(), "a BMP written and read back");
    check(pngDecodesBackWhatWasEncoded(), "a PNG encoded and decoded back");
    check(builtInFontMeasures(), "the built-in font's descriptor measures text");
    check(ownTypesAreTheProgramsOwn(), "the program's own Timer and Matrix4 beside the libraries'");
    // Stopped before the reading, so the time covers all the checks above.
    timer.stop();
    check(timer.getElapsedTimeInMicroSec() >= 0, "the timer measures");
    return failures == 0 ? 0 : 1;
}
