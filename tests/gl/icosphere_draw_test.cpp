// Fixed-function drawing of the icosphere in a compatibility context, judged from pixels read back.
#include "geometry/Icosphere.h"
#include "tests/support/GlTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace icosphere;

namespace {

// Fixed-function names that the core-profile loader header leaves out.
constexpr GLenum LIGHTING = 0x0B50;
constexpr GLenum CURRENT_COLOR = 0x0B00;

constexpr int SIZE = 128;
const float RED[4] = {1, 0, 0, 1};

bool isRed(const uint8_t* p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; }
bool isWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// With identity matrices the sphere is seen along the z axis. The icosahedron's outline is then
// a regular decagon through the ten ring corners, whose circumradius is the ring radius.
double decagonPixels(float radius)
{
    double r = 0.8944272 * radius * SIZE / 2;
    return 5 * r * r * std::sin(std::acos(-1.0) / 5);
}

class IcosphereDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.ok());
        target = std::make_unique<testsupport::Framebuffer>(SIZE, SIZE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    testsupport::HiddenContext context{testsupport::HiddenContext::Profile::Compatibility, SIZE, SIZE};
    std::unique_ptr<testsupport::Framebuffer> target;
};

}  // namespace

TEST_F(IcosphereDraw, DrawFillsTheOutlineOfTheIcosahedron)
{
    Icosphere sphere(0.8f, 0, false);
    sphere.draw();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    testsupport::Screenshot picture = target->read();

    // Unlit and untextured, every covered pixel takes the default white.
    const int white = picture.count([&](int x, int y) { return isWhite(picture.at(x, y)); }, 0, SIZE);
    const int other = picture.countLit() - white;
    EXPECT_NEAR(white, decagonPixels(0.8f), 0.02 * decagonPixels(0.8f));
    EXPECT_EQ(other, 0);

    // Centred, as tall as the ring's diameter and as wide as the decagon across two sides' corners.
    int left, top, right, bottom;
    ASSERT_TRUE(picture.litBox(left, top, right, bottom));
    double ring = 0.8944272 * 0.8 * SIZE / 2;
    EXPECT_NEAR(bottom - top + 1, 2 * ring, 1.5);
    EXPECT_NEAR(right - left + 1, 2 * ring * std::cos(std::acos(-1.0) / 10), 1.5);
    EXPECT_NEAR((left + right) / 2.0, (SIZE - 1) / 2.0, 1.0);
    EXPECT_NEAR((top + bottom) / 2.0, (SIZE - 1) / 2.0, 1.0);
}

TEST_F(IcosphereDraw, DrawLinesIsUnlitAndRestoresLightingAndTexturing)
{
    // Lighting on (with no light it would draw the lines nearly black), texturing off.
    glEnable(LIGHTING);
    glDisable(GL_TEXTURE_2D);
    Icosphere sphere(0.8f, 0, false);
    sphere.drawLines(RED);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    EXPECT_TRUE(glIsEnabled(LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    float color[4] = {};
    glGetFloatv(CURRENT_COLOR, color);
    EXPECT_EQ(color[0], 1.0f);
    EXPECT_EQ(color[1], 0.0f);
    EXPECT_EQ(color[2], 0.0f);

    testsupport::Screenshot picture = target->read();
    const int red = picture.count([&](int x, int y) { return isRed(picture.at(x, y)); }, 0, SIZE);
    const int lit = picture.countLit();
    EXPECT_EQ(red, lit);
    // Thin lines, not a filled area, spanning the outline.
    EXPECT_GT(red, 200);
    EXPECT_LT(red, decagonPixels(0.8f) / 2);
    int left, top, right, bottom;
    ASSERT_TRUE(picture.litBox(left, top, right, bottom));
    EXPECT_NEAR(bottom - top + 1, 2 * 0.8944272 * 0.8 * SIZE / 2, 1.5);

    // Disabled before: enabled after.
    glDisable(LIGHTING);
    sphere.drawLines(RED);
    EXPECT_TRUE(glIsEnabled(LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(IcosphereDraw, DrawWithLinesShowsEdgesOverTheSolidAndDisablesPolygonOffset)
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    Icosphere sphere(0.8f, 1, false);
    sphere.drawWithLines(RED);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));

    testsupport::Screenshot picture = target->read();
    const int white = picture.count([&](int x, int y) { return isWhite(picture.at(x, y)); }, 0, SIZE);
    const int red = picture.count([&](int x, int y) { return isRed(picture.at(x, y)); }, 0, SIZE);
    // The front edges pass the depth test over the offset solid; the back ones are hidden.
    EXPECT_GT(red, 300);
    EXPECT_GT(white, red);
    // Level 1 bulges past the icosahedron's outline but stays inside the sphere's.
    double disc = std::acos(-1.0) * std::pow(0.8 * SIZE / 2, 2);
    EXPECT_GT(white + red, decagonPixels(0.8f));
    EXPECT_LT(white + red, disc);

    // Enabled before: disabled after.
    glEnable(GL_POLYGON_OFFSET_FILL);
    sphere.drawWithLines(RED);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}
