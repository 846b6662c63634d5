// BitmapFontData on a 3.3 core context: glyph placement read back in pixels, GL state, GPU objects.
#include "tests/support/GlTest.h"
#include "text/BitmapFontData.h"
#include "text/Courier20.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace icosphere;

namespace {

using testsupport::Screenshot;

const char* const INSTRUCTION = "Press SPACE to change the subdivision";
const std::string KERNED_FONT = std::string(fontCourier20) + "kerning first=65 second=86 amount=-2\n";

// A 5 x 3 sheet: its odd width reads right only with an unpack alignment of 1. Glyph 'B' names a
// page that does not exist and is drawn from page 0.
const char* const ODD_FONT =
    "common lineHeight=4 base=3 scaleW=5 scaleH=3\n"
    "char id=65 x=0 y=0 width=5 height=3 xoffset=0 yoffset=0 xadvance=6 page=0\n"
    "char id=66 x=0 y=0 width=5 height=3 xoffset=0 yoffset=0 xadvance=6 page=3\n";
const unsigned char ODD_SHEET[15] = {
    255, 0, 0, 0, 255,  //
    0, 255, 255, 0, 0,  //
    255, 255, 0, 255, 0,
};

struct Box {
    int left, bottom, right, top;  // GL window pixels, y up, inclusive
};

class FontDrawing : public ::testing::Test {
protected:
    static const int W = 64;
    static const int H = 48;

    void SetUp() override
    {
        ASSERT_TRUE(context.ok());
        target = std::make_unique<testsupport::Framebuffer>(W, H);
        ASSERT_TRUE(font.loadFont(fontCourier20, bitmapCourier20));
        font.setWindowSize(W, H);
        glClearColor(0, 0, 0, 1);
    }

    void TearDown() override
    {
        font.release();
        target.reset();
    }

    Screenshot draw(BitmapFontData& f, float x, float y, const char* text, int* width = nullptr)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        int w = f.drawText(x, y, text);
        if (width) *width = w;
        return target->read();
    }

    // Bounding box of the lit pixels in window coordinates (y up).
    static bool litBox(const Screenshot& p, Box& box)
    {
        int left, top, right, bottom;
        if (!p.litBox(left, top, right, bottom)) return false;
        box = {left, p.height - 1 - bottom, right, p.height - 1 - top};
        return true;
    }

    static bool lit(const Screenshot& p, int x, int glY) { return !p.isBlack(x, p.height - 1 - glY, 127); }

    // Pixels are lit exactly where the sheet has ink inside the quad of width x height whose
    // bottom left is (left, bottom) in window coordinates; the quad's top row shows sheet row
    // sheetY, its left column sheet column sheetX.
    static void expectInkOfQuad(const Screenshot& p, int left, int bottom, int width, int height,
                                const unsigned char* sheet, int sheetWidth, int sheetX, int sheetY)
    {
        for (int glY = 0; glY < H; ++glY)
            for (int x = 0; x < W; ++x) {
                bool inQuad = x >= left && x < left + width && glY >= bottom && glY < bottom + height;
                bool ink = inQuad &&
                           sheet[(sheetY + bottom + height - 1 - glY) * sheetWidth + sheetX + x - left] == 255;
                ASSERT_EQ(lit(p, x, glY), ink) << x << "," << glY;
            }
    }

    testsupport::HiddenContext context;
    std::unique_ptr<testsupport::Framebuffer> target;
    BitmapFontData font;
};

TEST_F(FontDrawing, GlyphCoversExactlyItsQuad)
{
    int width = 0;
    Screenshot p = draw(font, 10, 20, "A", &width);
    EXPECT_EQ(width, 10);
    // 'A' (x=18 y=32 width=8 height=12 xoffset=1 yoffset=3): with the pen at (10, 20) its quad
    // spans x 11 to 19 and y 20 to 32; its top row shows the rectangle's top row.
    const BitmapCharacter& a = font.characters.at(65);
    ASSERT_NO_FATAL_FAILURE(expectInkOfQuad(p, 11, 20, 8, 12, bitmapCourier20, 256, a.x, a.y));
    Box box;
    ASSERT_TRUE(litBox(p, box));
    EXPECT_EQ(box.left, 11);
    EXPECT_EQ(box.bottom, 20);
    EXPECT_EQ(box.right, 18);
    EXPECT_EQ(box.top, 31);

    // The last quad uploaded: (left, top), (left, bottom), (right, top), (right, bottom).
    const float* q = font.getQuadVertices();
    const float expected[20] = {1, 12, 0, a.s1, 0.4f, 1, 0, 0, a.s1, 0.55f,
                                9, 12, 0, a.s2, 0.4f, 9, 0, 0, a.s2, 0.55f};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(q[i], expected[i]) << i;
}

TEST_F(FontDrawing, DrawsInTheFontColour)
{
    font.setColor(1, 1, 0, 1);
    Screenshot p = draw(font, 10, 20, "A");
    // The sheet's ink is 0 or 255, so every pixel is the background or the whole colour.
    int yellow = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* c = p.at(x, y);
            if (p.isBlack(x, y, 0)) continue;
            ASSERT_TRUE(c[0] == 255 && c[1] == 255 && c[2] == 0) << x << "," << y;
            ++yellow;
        }
    EXPECT_GT(yellow, 20);
}

TEST_F(FontDrawing, KerningPairMakesAVTwoPixelsNarrower)
{
    BitmapFontData kerned;
    ASSERT_TRUE(kerned.loadFont(KERNED_FONT.c_str(), bitmapCourier20));
    kerned.setWindowSize(W, H);
    int plainWidth = 0, kernedWidth = 0;
    Box plain, tight;
    ASSERT_TRUE(litBox(draw(font, 5, 20, "AV", &plainWidth), plain));
    ASSERT_TRUE(litBox(draw(kerned, 5, 20, "AV", &kernedWidth), tight));
    EXPECT_EQ(plainWidth, 20);
    EXPECT_EQ(kernedWidth, 18);
    EXPECT_EQ(kerned.getTextWidth("AV"), 18);
    EXPECT_EQ(tight.left, plain.left);
    EXPECT_EQ(tight.right, plain.right - 2);
    kerned.release();
}

TEST_F(FontDrawing, InstructionLineWidthFollowsTheHorizontalScale)
{
    const int WIDE = 800;
    target.reset();  // a framebuffer unbinds itself when it goes: before the next one is bound
    target = std::make_unique<testsupport::Framebuffer>(WIDE, H);
    font.setWindowSize(WIDE, H);
    int width = 0;
    Box normal, wide;
    ASSERT_TRUE(litBox(draw(font, 1, 20, INSTRUCTION, &width), normal));
    EXPECT_EQ(width, 370);
    EXPECT_EQ(font.getTextWidth(INSTRUCTION), 370);
    font.setScale(2, 1);
    ASSERT_TRUE(litBox(draw(font, 1, 20, INSTRUCTION, &width), wide));
    EXPECT_EQ(width, 740);
    EXPECT_EQ(font.getTextWidth(INSTRUCTION), 740);
    EXPECT_EQ(wide.right - wide.left + 1, 2 * (normal.right - normal.left + 1));
    EXPECT_EQ(wide.bottom, normal.bottom);
    EXPECT_EQ(wide.top, normal.top);
}

TEST_F(FontDrawing, PenStartsAtTheRoundedPosition)
{
    // 'A' inks the 8 columns from 1 to 8 past the pen, from the baseline up.
    Box box;
    ASSERT_TRUE(litBox(draw(font, 10.5f, 20.49f, "A"), box));
    EXPECT_EQ(box.left, 12);
    EXPECT_EQ(box.bottom, 20);
    ASSERT_TRUE(litBox(draw(font, -3.7f, 20, "A"), box));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 5);  // the pen at -3: the quad spans -2 to 6
}

TEST_F(FontDrawing, AngleNinetyRunsUpward)
{
    font.setAngle(90);
    Box box;
    ASSERT_TRUE(litBox(draw(font, 30, 4, "AAAA"), box));
    // Turned counter-clockwise about the pen: the glyphs stack upward, their tops (12 pixels above
    // the baseline) to the left; the first ink is 1 pixel past the pen, the last 39.
    EXPECT_NEAR(box.left, 18, 1);
    EXPECT_NEAR(box.right, 29, 1);
    EXPECT_NEAR(box.bottom, 5, 1);
    EXPECT_NEAR(box.top, 42, 1);
}

TEST_F(FontDrawing, MirroredScaleHangsBelowTheBaselineAndFacesBack)
{
    font.setScale(1, -1);
    Box box;
    ASSERT_TRUE(litBox(draw(font, 10, 40, "A"), box));
    EXPECT_EQ(box.top, 39);
    EXPECT_EQ(box.bottom, 28);
    glEnable(GL_CULL_FACE);
    Screenshot culled = draw(font, 10, 40, "A");
    glDisable(GL_CULL_FACE);
    EXPECT_EQ(culled.countLit(), 0);
}

TEST_F(FontDrawing, LeavesTheDocumentedState)
{
    glActiveTexture(GL_TEXTURE3);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_ALWAYS);  // the quads lie at depth 0; the test only checks it stays enabled
    draw(font, 10, 20, "Ab");
    GLint value = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(GLuint(value), font.getVertexBufferId());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The empty string binds and unbinds the same way and draws nothing.
    glActiveTexture(GL_TEXTURE2);
    int width = -1;
    EXPECT_EQ(draw(font, 10, 20, "", &width).countLit(), 0);
    EXPECT_EQ(width, 0);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
}

TEST_F(FontDrawing, NullTextOrUnloadedFontTouchesNothing)
{
    BitmapFontData empty;
    empty.setWindowSize(W, H);
    glActiveTexture(GL_TEXTURE2);
    glDisable(GL_BLEND);
    EXPECT_EQ(empty.drawText(10, 20, "A"), 0);
    EXPECT_EQ(font.drawText(10, 20, nullptr), 0);
    GLint value = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE2);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(FontDrawing, OddWidthSheetUploadsWholeAndMissingPagesUsePageZero)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // what the application keeps
    BitmapFontData odd;
    ASSERT_TRUE(odd.loadFont(ODD_FONT, ODD_SHEET));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
    odd.setWindowSize(W, H);
    for (const char* text : {"A", "B"}) {
        SCOPED_TRACE(text);
        Screenshot p = draw(odd, 2, 7, text);
        // The quad spans x 2 to 7 and y 7 to 10; the sheet's top row is its top row.
        ASSERT_NO_FATAL_FAILURE(expectInkOfQuad(p, 2, 7, 5, 3, ODD_SHEET, 5, 0, 0));
    }
    odd.release();
}

TEST_F(FontDrawing, ReloadReplacesTextureAndTablesAndKeepsTheProgram)
{
    unsigned int oldTexture = font.textureIds.at(0);
    unsigned int program = font.getProgramId();
    unsigned int vertexArray = font.getVertexArrayId();
    unsigned int buffer = font.getVertexBufferId();
    ASSERT_TRUE(glIsTexture(oldTexture));
    ASSERT_TRUE(font.loadFont(ODD_FONT, ODD_SHEET));
    EXPECT_FALSE(glIsTexture(oldTexture));
    ASSERT_EQ(font.textureIds.size(), 1u);
    EXPECT_TRUE(glIsTexture(font.textureIds[0]));
    EXPECT_EQ(font.characters.size(), 2u);
    EXPECT_EQ(font.characters.count(97), 0u);
    EXPECT_EQ(font.getProgramId(), program);
    EXPECT_EQ(font.getVertexArrayId(), vertexArray);
    EXPECT_EQ(font.getVertexBufferId(), buffer);
    EXPECT_FALSE(font.loadFont(nullptr, ODD_SHEET));
    EXPECT_FALSE(font.loadFont(ODD_FONT, nullptr));
    EXPECT_EQ(font.characters.size(), 2u);
}

TEST_F(FontDrawing, BuildsItsProgramSilentlyAndReleasesEverything)
{
    BitmapFontData other;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(other.loadFont(fontCourier20, bitmapCourier20));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(other.initShader());
    unsigned int program = other.getProgramId(), vertexArray = other.getVertexArrayId();
    unsigned int buffer = other.getVertexBufferId(), texture = other.textureIds.at(0);
    EXPECT_TRUE(glIsProgram(program));
    other.release();
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_FALSE(glIsVertexArray(vertexArray));
    EXPECT_FALSE(glIsBuffer(buffer));
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(other.getProgramId(), 0u);
    EXPECT_EQ(other.getVertexArrayId(), 0u);
    EXPECT_EQ(other.getVertexBufferId(), 0u);
    EXPECT_TRUE(other.textureIds.empty());
    EXPECT_TRUE(other.characters.empty());
    other.release();  // nothing left: no GL call, no error
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
