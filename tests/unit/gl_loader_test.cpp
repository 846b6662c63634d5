// Without a current OpenGL context the libraries' entry points cannot be loaded, and what needs
// them refuses without calling any: this process never makes a context.
#include "gl/GlLoader.h"
#include "gl/ShaderProgram.h"
#include "text/BitmapFontData.h"
#include "text/Courier20.h"

#include <gtest/gtest.h>

using namespace icosphere;

namespace {

TEST(GlEntryPoints, WithoutAContextNothingLoadsAndNothingIsMade)
{
    EXPECT_FALSE(gl::ensureLoaded());
    EXPECT_FALSE(gl::load(nullptr));
    EXPECT_FALSE(gl::ensureLoaded());  // a failed load leaves nothing half ready

    bool linked = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(buildShaderProgram("void main() {}", "void main() {}", linked), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(linked);

    BitmapFontData font;
    EXPECT_FALSE(font.loadFont(fontCourier20, bitmapCourier20));
    EXPECT_TRUE(font.characters.empty());
    EXPECT_EQ(font.lineHeight, 0);
    EXPECT_FALSE(font.initShader());
    EXPECT_EQ(font.generateTexture(bitmapCourier20), 0u);
    font.initVBO();
    EXPECT_EQ(font.getProgramId(), 0u);
    EXPECT_EQ(font.getVertexArrayId(), 0u);
    EXPECT_EQ(font.getVertexBufferId(), 0u);
    EXPECT_EQ(font.drawText(0, 0, "text"), 0);
}

}  // namespace
