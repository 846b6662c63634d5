// The viewer's GL set-up in a hidden core-profile window: buffers, shader logs, textures, projection.
#include "app/Viewer.h"
#include "image/Bmp.h"
#include "image/Picture.h"
#include "tests/support/CoutCapture.h"
#include "tests/support/GlTest.h"
#include "tests/unit/BmpFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

using testsupport::CoutCapture;

template <typename T>
std::vector<T> bufferContents(GLenum target, GLuint id)
{
    glBindBuffer(target, id);
    GLint size = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    std::vector<T> data(size_t(size) / sizeof(T));
    glGetBufferSubData(target, 0, size, data.data());
    glBindBuffer(target, 0);
    return data;
}

class ViewerGl : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.ok());
        window = context.handle();
        initSharedMemQuietly();
        initGL();
    }
    void TearDown() override
    {
        clearSharedMem();
        if (progId) glDeleteProgram(progId);
        progId = 0;
        subdivision = 3;
        sphere.setSubdivision(3);
        window = nullptr;
    }
    static void initSharedMemQuietly()
    {
        CoutCapture quiet;
        initSharedMem();
    }
    void expectBuffersHoldTheSphere()
    {
        std::vector<float> vertices = bufferContents<float>(GL_ARRAY_BUFFER, vboId);
        std::vector<unsigned int> indices = bufferContents<unsigned int>(GL_ELEMENT_ARRAY_BUFFER, iboId);
        const float* v = sphere.getInterleavedVertices();
        const unsigned int* i = sphere.getIndices();
        EXPECT_EQ(vertices, std::vector<float>(v, v + sphere.getInterleavedVertexSize() / sizeof(float)));
        EXPECT_EQ(indices, std::vector<unsigned int>(i, i + sphere.getIndexCount()));
    }

    testsupport::HiddenContext context{testsupport::HiddenContext::Profile::Core33, 500, 500};
};

TEST_F(ViewerGl, UploadingTwiceKeepsTheNamesAndTheData)
{
    ASSERT_TRUE(initGLSL());
    initVBO();
    const GLuint vao = vaoId, vbo = vboId, ibo = iboId;
    ASSERT_NE(vao, 0u);
    ASSERT_NE(vbo, 0u);
    ASSERT_NE(ibo, 0u);
    initVBO();
    EXPECT_EQ(vaoId, vao);
    EXPECT_EQ(vboId, vbo);
    EXPECT_EQ(iboId, ibo);
    expectBuffersHoldTheSphere();

    // Unbinding the vertex array first keeps the element buffer recorded in it.
    glBindVertexArray(vaoId);
    GLint recorded = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &recorded);
    EXPECT_EQ(GLuint(recorded), ibo);
    GLint stride = 0;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_EQ(stride, 32);
    glBindVertexArray(0);
}

TEST_F(ViewerGl, SpaceRebuildsAndUploadsTheNewLevelUnderTheOldNames)
{
    ASSERT_TRUE(initGLSL());
    initVBO();
    const GLuint vao = vaoId, vbo = vboId, ibo = iboId;

    keyCallback(window, GLFW_KEY_SPACE, 0, GLFW_REPEAT, 0);
    keyCallback(window, GLFW_KEY_SPACE, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(subdivision, 3) << "repeats and releases do nothing";

    keyCallback(window, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EXPECT_EQ(subdivision, 4);
    EXPECT_EQ(sphere.getTriangleCount(), 5120u);
    EXPECT_EQ(vaoId, vao);
    EXPECT_EQ(vboId, vbo);
    EXPECT_EQ(iboId, ibo);
    expectBuffersHoldTheSphere();

    for (int expected : {5, 6, 0, 1, 2, 3}) {
        keyCallback(window, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
        EXPECT_EQ(subdivision, expected);
        EXPECT_EQ(sphere.getSubdivision(), expected);
    }
    expectBuffersHoldTheSphere();
}

TEST_F(ViewerGl, DCyclesPolygonModeDepthTestAndCulling)
{
    struct Mode { GLint polygon; GLboolean depth, cull; };
    const Mode modes[] = {{GL_LINE, GL_FALSE, GL_FALSE}, {GL_POINT, GL_FALSE, GL_FALSE}, {GL_FILL, GL_TRUE, GL_TRUE}};
    for (const Mode& m : modes) {
        keyCallback(window, GLFW_KEY_D, 0, GLFW_PRESS, 0);
        GLint polygon = 0;
        glGetIntegerv(GL_POLYGON_MODE, &polygon);
        EXPECT_EQ(polygon, m.polygon);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), m.depth);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), m.cull);
    }
    EXPECT_EQ(drawMode, 0);
}

TEST_F(ViewerGl, EscapeReleasesTheSphereObjectsAndFlagsTheWindow)
{
    ASSERT_TRUE(initGLSL());
    initVBO();
    const GLuint vbo = vboId;
    keyCallback(window, GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
    EXPECT_EQ(vaoId, 0u);
    EXPECT_EQ(vboId, 0u);
    EXPECT_EQ(iboId, 0u);
    EXPECT_EQ(texId, 0u);
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_TRUE(glfwWindowShouldClose(window));
    glfwSetWindowShouldClose(window, GLFW_FALSE);
}

TEST_F(ViewerGl, ShaderFailuresPrintTheirLogsUnderTheirHeaders)
{
    // Enough undeclared names that the compiler's log outgrows the 2048-byte buffer.
    std::string badVertex = "#version 330\nvoid main()\n{\n";
    for (int i = 0; i < 300; ++i) badVertex += "    undeclared" + std::to_string(i) + " = 1.0;\n";
    badVertex += "}\n";
    const char* saved = vsSource;
    vsSource = badVertex.c_str();
    std::string out;
    bool linked;
    {
        CoutCapture capture;
        linked = initGLSL();
        out = capture.str();
    }
    vsSource = saved;

    EXPECT_FALSE(linked);
    const std::string vertexHeader = "===== Vertex Shader Log =====\n";
    const std::string programHeader = "===== GLSL Program Log =====\n";
    ASSERT_EQ(out.rfind(vertexHeader, 0), 0u) << out.substr(0, 200);
    EXPECT_EQ(out.find("===== Fragment Shader Log ====="), std::string::npos);
    size_t program = out.find(programHeader);
    ASSERT_NE(program, std::string::npos);
    std::string vertexLog = out.substr(vertexHeader.size(), program - vertexHeader.size() - 1);
    EXPECT_EQ(vertexLog.size(), 2047u) << "cut to the buffer, less its terminating zero";
    EXPECT_NE(vertexLog.find("undeclared0"), std::string::npos);
    EXPECT_NE(progId, 0u) << "the program's name stays";
}

TEST_F(ViewerGl, AFragmentFailureIsPrintedUnderItsOwnHeader)
{
    const char* saved = fsSource;
    fsSource = "#version 330\nout vec4 fragColor;\nvoid main() { fragColor = missing; }\n";
    std::string out;
    {
        CoutCapture capture;
        EXPECT_FALSE(initGLSL());
        out = capture.str();
    }
    fsSource = saved;
    EXPECT_EQ(out.rfind("===== Fragment Shader Log =====\n", 0), 0u) << out;
    EXPECT_NE(out.find("===== GLSL Program Log =====\n"), std::string::npos);
}

struct TextureCase {
    const char* name;
    int width, height, channels;
    GLint redSize, greenSize, alphaSize;   // 0: the channel must be absent
    bool wrap;
    bool png = false;                      // written as a PNG instead of a BMP
    int shownChannels = 0;                 // the texture's, where not `channels`
};

TEST_F(ViewerGl, LoadsBmpAndPngFilesAsTexturesOfTheirSizeAndFormat)
{
    bmptest::TempDir dir;
    const TextureCase cases[] = {
        {"24-bit", 8, 4, 3, 8, 8, 0, true},
        {"32-bit, its fourth byte unused", 4, 4, 4, 8, 8, 0, true, false, 3},
        {"8-bit grey", 6, 3, 1, 8, 0, 0, true},
        {"odd width, rows of 15 bytes", 5, 3, 3, 8, 8, 0, false},
        {"PNG grey", 7, 3, 1, 8, 0, 0, true, true},
        {"PNG grey and alpha", 5, 4, 2, 8, 8, 0, true, true},
        {"PNG RGB", 6, 2, 3, 8, 8, 0, true, true},
        {"PNG RGBA", 3, 5, 4, 8, 8, 8, false, true},
    };
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> pixels(size_t(c.width) * c.height * c.channels);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37 + 11);
        const std::string file = dir.path(std::string(c.name) + (c.png ? ".png" : ".bmp"));
        if (c.png) {
            Image::Picture picture(c.width, c.height, c.channels, pixels);
            ASSERT_TRUE(picture.savePng(file.c_str())) << picture.getError();
        } else {
            Image::Bmp writer;
            // A negative height stores the first row first, which is the texture's first row.
            ASSERT_TRUE(writer.save(file.c_str(), c.width, -c.height, c.channels, pixels.data())) << writer.getError();
        }

        GLuint id = loadTexture(file.c_str(), c.wrap);
        ASSERT_NE(id, 0u);
        GLint bound = 0, w = 0, h = 0, red = 0, green = 0, alpha = 0, wrapS = 0, level1 = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), id) << "left bound to unit 0";
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &red);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_GREEN_SIZE, &green);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(red, c.redSize);
        EXPECT_EQ(green, c.greenSize);
        EXPECT_EQ(alpha, c.alphaSize);
        EXPECT_EQ(level1, std::max(1, c.width / 2)) << "mipmaps are made";
        EXPECT_EQ(wrapS, c.wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE);

        const GLenum formats[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
        const int shown = c.shownChannels ? c.shownChannels : c.channels;
        const GLenum format = formats[shown - 1];
        std::vector<unsigned char> back(size_t(c.width) * c.height * shown), expected;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (int(i % size_t(c.channels)) < shown) expected.push_back(pixels[i]);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, back.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        EXPECT_EQ(back, expected) << "rows arrive whole, top row first";

        // Grey is read from red into every colour channel; its alpha, if any, from green.
        GLint swizzle[4] = {};
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        const GLint greyAndAlpha[] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
        const GLint grey[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        const GLint none[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        const GLint* want = shown == 1 ? grey : shown == 2 ? greyAndAlpha : none;
        EXPECT_TRUE(std::equal(swizzle, swizzle + 4, want));
        GLint unpack = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
        EXPECT_EQ(unpack, 4) << "the alignment is restored";
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &id);
    }
}

GLuint loadTextureCapturing(const std::string& file, std::string& out)
{
    CoutCapture capture;
    GLuint id = loadTexture(file.c_str(), true);
    out = capture.str();
    return id;
}

TEST_F(ViewerGl, UnreadableOrUnsupportedFilesGiveNoTextureAndOneLineWithTheReason)
{
    std::string out;
    EXPECT_EQ(loadTextureCapturing("no such file.bmp", out), 0u);
    Image::Picture missing;
    ASSERT_FALSE(missing.load("no such file.bmp"));
    EXPECT_EQ(out, "[ERROR] no such file.bmp: " + missing.getError() + "\n");

    // A valid 64-bit file, 2 x 1: the BMP reader takes it, but it is no picture of ours.
    bmptest::TempDir dir;
    const std::string file = dir.write("64-bit.bmp", bmptest::makeBmp({2, 1, 64}, bmptest::Bytes(16, 0)));
    Image::Bmp check;
    ASSERT_TRUE(check.read(file.c_str())) << check.getError();
    GLint before = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
    EXPECT_EQ(loadTextureCapturing(file, out), 0u);
    Image::Picture picture;
    ASSERT_FALSE(picture.load(file.c_str()));
    EXPECT_EQ(out, "[ERROR] " + file + ": " + picture.getError() + "\n");
    EXPECT_NE(picture.getError().find("64 bits a pixel are not supported"), std::string::npos) << picture.getError();
    GLint after = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(after, before) << "nothing was created or bound";
}

TEST_F(ViewerGl, APictureWiderThanTheLargestTextureIsScaledDownToFitAndSaysSo)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    // One column too wide, two rows: red in the top row, green in the bottom one, blue on the right.
    const int width = maxSize + 1, height = 2;
    std::vector<unsigned char> pixels(size_t(width) * height * 3, 0);
    for (int x = 0; x < width; ++x) {
        pixels[size_t(x) * 3] = 200;
        pixels[(size_t(width) + x) * 3 + 1] = 100;
        if (x >= width / 2) pixels[size_t(x) * 3 + 2] = pixels[(size_t(width) + x) * 3 + 2] = 60;
    }
    bmptest::TempDir dir;
    const std::string file = dir.path("wide.bmp");
    Image::Bmp writer;
    ASSERT_TRUE(writer.save(file.c_str(), width, -height, 3, pixels.data())) << writer.getError();

    std::string out;
    GLuint id = loadTextureCapturing(file, out);
    ASSERT_NE(id, 0u) << out;
    EXPECT_EQ(out, file + ": " + std::to_string(width) + "x2 is larger than the largest texture (" +
                       std::to_string(maxSize) + "), scaled down to " + std::to_string(maxSize) + "x1\n");
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, maxSize);
    EXPECT_EQ(h, 1);

    // Each texel averages the two rows; the colour of the halves stays where it was.
    std::vector<unsigned char> back(size_t(maxSize) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    int wrong = 0;
    for (int x = 0; x < maxSize; ++x) wrong += back[size_t(x) * 3] != 100 || back[size_t(x) * 3 + 1] != 50;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(back[2], 0);
    EXPECT_EQ(back[size_t(maxSize) * 3 - 1], 60);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &id);
}

TEST_F(ViewerGl, ARightDragStaysBetweenDistancesThatFollowTheRadius)
{
    struct Case { float radius, nearest, farthest; };
    // Nearest 1.2 radii, or the near plane's 0.1 plus half; farthest 40 radii, or where the far
    // plane at 100 would begin to cut the sphere.
    const Case cases[] = {{1, 1.2f, 40}, {2, 2.4f, 80}, {0.1f, 0.25f, 4}, {10, 12, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        sphere.setRadius(c.radius);
        float nearest = 0, farthest = 0;
        cameraDistanceLimits(c.radius, nearest, farthest);
        EXPECT_FLOAT_EQ(nearest, c.nearest);
        EXPECT_FLOAT_EQ(farthest, c.farthest);

        cameraDistance = 4;
        mouseRightDown = true;
        mouseX = mouseY = 0;
        cursorPosCallback(window, 0, 100000);
        EXPECT_FLOAT_EQ(cameraDistance, nearest);
        cursorPosCallback(window, 0, -100000);
        EXPECT_FLOAT_EQ(cameraDistance, farthest);
        cursorPosCallback(window, 0, -99990);
        EXPECT_FLOAT_EQ(cameraDistance, farthest - 2) << "from the limit, not from beyond it";
    }
    mouseRightDown = false;
    sphere.setRadius(1);
}

TEST_F(ViewerGl, PerspectiveFollowsTheWindowAndSurvivesAZeroHeight)
{
    Matrix4 m;
    ASSERT_TRUE(perspectiveProjection(500, 500, m));
    const float expected[16] = {2.7474773f, 0, 0, 0, 0, 2.7474773f, 0, 0, 0, 0, -1.002002f, -1, 0, 0, -0.2002002f, 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << "element " << i;

    ASSERT_TRUE(perspectiveProjection(800, 400, m));
    EXPECT_NEAR(m[0], 2.7474773f / 2, 1e-6f);
    EXPECT_FLOAT_EQ(m[5], 2.7474773f);

    Matrix4 kept = m;
    EXPECT_FALSE(perspectiveProjection(800, 0, m));
    EXPECT_FALSE(perspectiveProjection(0, 0, m));
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(m[i]));
        EXPECT_EQ(m[i], kept[i]);
    }

    glfwSetWindowSize(window, 500, 500);
    toPerspective();
    EXPECT_EQ(windowWidth, 500);
    EXPECT_EQ(windowHeight, 500);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], fbWidth);
    EXPECT_EQ(viewport[3], fbHeight);
    EXPECT_NEAR(matrixProjection[0], 2.7474773f, 1e-6f);

    toOrtho();
    EXPECT_FLOAT_EQ(matrixProjection[0], 2.0f / 500);
    EXPECT_FLOAT_EQ(matrixProjection[12], -1.0f);
    EXPECT_FLOAT_EQ(matrixProjection[15], 1.0f);
}

}  // namespace
