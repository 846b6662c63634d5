// The text overlay on screen: the white instruction line at the bottom left and the yellow frame
// rate at the top right, both following the window's edges when it is resized.
#include "tests/support/XSession.h"
#include "text/BitmapFontData.h"
#include "text/Courier20.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

using namespace std::chrono_literals;
using testsupport::Screenshot;
using testsupport::ViewerSession;

const int TEXT_ROWS = 30;   // the text lies in this many rows at the bottom and at the top
const char* const INFO = "Press SPACE to change the subdivision";

using testsupport::Box;

// The box of the pixels of exactly one colour in rows [fromRow, toRow).
Box colourBox(const Screenshot& p, int fromRow, int toRow, uint8_t r, uint8_t g, uint8_t b)
{
    return p.boxOf(
        [&](int x, int y) {
            const uint8_t* c = p.at(x, y);
            return c[0] == r && c[1] == g && c[2] == b;
        },
        fromRow, toRow);
}

class Overlay : public testing::Test {
protected:
    void SetUp() override { font.parseDescriptor(fontCourier20); }

    // The union of the glyphs' ink rectangles of a line drawn with its pen at (x, baseline),
    // in rows from the top of a window of the given height.
    Box inkBox(const std::string& text, int x, int baseline, int windowHeight) const
    {
        Box box{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
        int pen = x;
        for (unsigned char c : text) {
            const BitmapCharacter& g = font.characters.at(int16_t(c));
            if (c != ' ') {
                int top = baseline + font.base - g.yoffset;   // from the bottom, exclusive
                box.left = std::min(box.left, pen + g.xoffset);
                box.right = std::max(box.right, pen + g.xoffset + g.width - 1);
                box.top = std::min(box.top, windowHeight - top);
                box.bottom = std::max(box.bottom, windowHeight - top + g.height - 1);
            }
            pen += g.xadvance;
        }
        return box;
    }

    // Checks both lines against a window of w x h.
    void expectTextAtTheEdges(const Screenshot& p, int w, int h)
    {
        // The g's descender reaches 3 rows below the baseline: it ends one row above the bottom.
        Box info = inkBox(INFO, 1, 4, h);
        EXPECT_EQ(colourBox(p, h - TEXT_ROWS, h, 255, 255, 255), info) << "white, pen at (1, 4)";
        EXPECT_EQ(info.bottom, h - 2);

        // The rate's digits vary; its last glyph is the S of " FPS", whose advance ends 1 pixel
        // from the right edge, and its baseline lies base pixels below the top.
        Box rate = colourBox(p, 0, TEXT_ROWS, 255, 255, 0);   // yellow
        const BitmapCharacter& s = font.characters.at('S');
        EXPECT_EQ(rate.right, w - 1 - s.xadvance + s.xoffset + s.width - 1);
        int highest = 1 << 20;
        for (char c : std::string("0123456789.FPS")) highest = std::min<int>(highest, font.characters.at(c).yoffset);
        EXPECT_GE(rate.top, highest);
        EXPECT_LE(rate.top, font.characters.at('F').yoffset);
        EXPECT_LE(rate.left, w - 1 - 8 * 10 + 10) << "at least \"0.0 FPS\" wide";
        EXPECT_LT(rate.bottom, 20);
    }

    BitmapFontData font;
};

TEST_F(Overlay, ShowsTheInstructionBottomLeftAndTheRateTopRightAndFollowsAResize)
{
    ViewerSession session;
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitForWindow()) << session.process().output();
    ASSERT_TRUE(session.drawn());
    Screenshot measured = session.waitForRateChange(TEXT_ROWS);
    expectTextAtTheEdges(measured, 500, 500);

    session.resize(640, 360);
    ASSERT_TRUE(session.process().waitForOutput("Framebuffer resized: 640x360 (Window: 640x360)", 10s));
    ASSERT_TRUE(session.drawn());
    Screenshot resized = session.screenshot();
    ASSERT_EQ(resized.width, 640);
    expectTextAtTheEdges(resized, 640, 360);

    session.sendDeleteMessage();
    EXPECT_EQ(session.process().wait(20s).code, 0);
}

// Pixels of text colour (blended over the black background) in rows [fromRow, toRow).
int inkPixels(const Screenshot& p, int fromRow, int toRow, bool yellow)
{
    return p.count(
        [&](int x, int y) {
            const uint8_t* c = p.at(x, y);
            return c[0] > 64 && c[1] > 64 && (yellow ? c[2] < 16 : c[2] > 64);
        },
        fromRow, toRow);
}

TEST_F(Overlay, TextIsDrawnFilledInEveryModeAndWholeAboveTheBottomEdge)
{
    ViewerSession session;
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitForWindow()) << session.process().output();
    struct Ink { int info, rate; };
    std::vector<Ink> modes;
    for (const char* mode : {"filled", "wireframe", "points"}) {
        SCOPED_TRACE(mode);
        if (!modes.empty()) session.pressKey(XK_d);
        ASSERT_TRUE(session.drawn());
        Screenshot p = session.screenshot();
        modes.push_back({inkPixels(p, p.height - TEXT_ROWS, p.height, false), inkPixels(p, 0, TEXT_ROWS, true)});
        EXPECT_EQ(p.count([&](int x, int y) { return !p.isBlack(x, y); }, p.height - 1, p.height), 0)
            << "no ink in the last row";
    }
    for (const Ink& ink : modes) {
        EXPECT_GT(ink.info, 500);
        EXPECT_NEAR(ink.info, modes[0].info, modes[0].info / 10) << "instruction line";
        // The rate's digits differ from picture to picture.
        EXPECT_GT(ink.rate, modes[0].rate / 2) << "frame rate";
        EXPECT_LT(ink.rate, modes[0].rate * 2) << "frame rate";
    }
    session.sendDeleteMessage();
    EXPECT_EQ(session.process().wait(20s).code, 0);
}

}  // namespace
