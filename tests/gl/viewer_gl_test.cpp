// The viewer object in a hidden core-profile window, a fresh one per test: its start-up, buffers,
// keys, shader logs, textures, camera limits and projection.
#include "app/desktop/DesktopViewer.h"
#include "image/Bmp.h"
#include "image/Picture.h"
#include "tests/support/CoutCapture.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/GlTest.h"
#include "tests/unit/BmpFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

using testsupport::CoutCapture;

// Leaves the target with no buffer bound. The element-array binding is part of the bound vertex
// array's state, so calling this for an index buffer while a vertex array is bound would replace,
// then clear, the index buffer recorded in it. The tests call it with no vertex array bound.
GLint bufferSize(GLenum target, GLuint id)
{
    glBindBuffer(target, id);
    GLint stored = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &stored);
    glBindBuffer(target, 0);
    return stored;
}

// The first `size` bytes of a buffer's storage, which may be larger.
template <typename T>
std::vector<T> bufferContents(GLenum target, GLuint id, size_t size)
{
    // Asks for whole elements of T and for no more than the buffer stores. A buffer smaller than
    // expected therefore gives a shorter vector, which makes the caller's comparison fail, where
    // reading past the end would raise a GL error and leave zeros behind.
    std::vector<T> data(std::min(size, size_t(bufferSize(target, id))) / sizeof(T));
    // Bound again here because bufferSize() has just reset this target to 0.
    glBindBuffer(target, id);
    glGetBufferSubData(target, 0, GLsizeiptr(data.size() * sizeof(T)), data.data());
    glBindBuffer(target, 0);
    return data;
}

// The fixture keeps no viewer itself: start() hands ownership to the test, so a test decides when
// the window and its context go and can drop one viewer before it starts the next. The two strings
// describe the latest start, and a second start() overwrites them.
class ViewerGl : public testing::Test {
protected:
    // A viewer in a hidden window; what it printed while starting is kept.
    std::unique_ptr<DesktopViewer> start(ViewerOptions options = ViewerOptions())
    {
        // The options arrive by value, so forcing the window hidden does not change the caller's
        // copy.
        options.hidden = true;
        // Both streams are captured just for the construction. The texts are copied into the
        // members before the captures go out of scope, so the tests can check the start-up lines
        // and show the errors when ok() is false.
        CoutCapture out, err(std::cerr);
        auto viewer = std::make_unique<DesktopViewer>(options, "viewer gl test");
        started = out.str();
        startErrors = err.str();
        return viewer;
    }
    static void press(DesktopViewer& viewer, int key) { viewer.keyCallback(key, GLFW_PRESS); }
    // Reads both buffers back from the GL and compares them exactly with the arrays the sphere
    // holds now. The values are uploaded unchanged, so no tolerance is needed. The comparison
    // covers the mesh's own byte count, and storage left over from a larger mesh is ignored.
    static void expectBuffersHoldTheSphere(const DesktopViewer& viewer)
    {
        const Icosphere& sphere = viewer.core().getSphere();
        const float* v = sphere.getInterleavedVertices();
        const unsigned int* i = sphere.getIndices();
        // getInterleavedVertexSize() and getIndexSize() are in bytes, so the vertex side divides
        // by sizeof(float) to get an element count, while the index side has getIndexCount() for
        // that.
        EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, viewer.core().getRenderer().getVertexBufferId(), sphere.getInterleavedVertexSize()),
                  std::vector<float>(v, v + sphere.getInterleavedVertexSize() / sizeof(float)));
        EXPECT_EQ(bufferContents<unsigned int>(GL_ELEMENT_ARRAY_BUFFER, viewer.core().getRenderer().getIndexBufferId(), sphere.getIndexSize()),
                  std::vector<unsigned int>(i, i + sphere.getIndexCount()));
    }
    std::string started, startErrors;
};

TEST_F(ViewerGl, StartsWithItsLinesTheGlStateAndTheSphereUploaded)
{
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    // rfind with position 0 can match at the start of the text and nowhere else, so a result of 0
    // means the banner is the first thing printed.
    EXPECT_EQ(started.rfind("===== Icosphere =====\n", 0), 0u) << started;
    EXPECT_NE(started.find("\nGLFW window is created: 500x500 (Framebuffer: 500x500)\nOpenGL Version: "),
              std::string::npos) << started;

    GLint unpack = 0, depthFunc = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(unpack, 4);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

    GLint linked = GL_FALSE;
    glGetProgramiv(viewer->core().getRenderer().getProgramId(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    struct Constant { const char* name; float value[4]; };
    const Constant constants[] = {
        {"lightPosition", {0, 0, 1, 0}},          {"lightAmbient", {0.3f, 0.3f, 0.3f, 1}},
        {"lightDiffuse", {0.7f, 0.7f, 0.7f, 1}},  {"lightSpecular", {1, 1, 1, 1}},
        {"materialAmbient", {0.5f, 0.5f, 0.5f, 1}}, {"materialDiffuse", {0.7f, 0.7f, 0.7f, 1}},
        {"materialSpecular", {0.4f, 0.4f, 0.4f, 1}},
    };
    // The values are read back from the linked program. A name that is not an active uniform has
    // location -1: the query then fails and leaves the zeros in place, which match no row of the
    // table since each has a non-zero component.
    for (const Constant& c : constants) {
        SCOPED_TRACE(c.name);
        float value[4] = {};
        glGetUniformfv(viewer->core().getRenderer().getProgramId(), glGetUniformLocation(viewer->core().getRenderer().getProgramId(), c.name), value);
        EXPECT_TRUE(std::equal(value, value + 4, c.value));
    }

    ASSERT_NE(viewer->core().getRenderer().getVertexArrayId(), 0u);
    expectBuffersHoldTheSphere(*viewer);
    // Unbinding the vertex array first kept the element buffer recorded in it.
    glBindVertexArray(viewer->core().getRenderer().getVertexArrayId());
    GLint recorded = 0, stride = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &recorded);
    // Attribute settings belong to the bound vertex array, so the stride has to be read before the
    // unbinding below. The expected 32 bytes are eight floats for one interleaved vertex.
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glBindVertexArray(0);
    EXPECT_EQ(GLuint(recorded), viewer->core().getRenderer().getIndexBufferId());
    EXPECT_EQ(stride, 32);
}

TEST_F(ViewerGl, SpaceAndFRebuildAndUploadUnderTheOldNames)
{
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    // The names are noted before any key is pressed. The vertex array refers to its buffers by
    // name, so a rebuild that made new buffers would also have to set the vertex array up again;
    // the loop checks that the three names stay the same.
    const GLuint vao = viewer->core().getRenderer().getVertexArrayId(), vbo = viewer->core().getRenderer().getVertexBufferId(), ibo = viewer->core().getRenderer().getIndexBufferId();

    viewer->keyCallback(GLFW_KEY_SPACE, GLFW_REPEAT);
    viewer->keyCallback(GLFW_KEY_SPACE, GLFW_RELEASE);
    EXPECT_EQ(viewer->core().getSphere().getSubdivision(), 3) << "repeats and releases do nothing";

    struct Step { int key; int level; bool smooth; unsigned int triangles; };
    // Each row is the state after its key, starting from level 3 flat. SPACE moves up one level
    // and goes from 6 back to 0, keeping the shading; F switches the shading and keeps the level.
    // Triangle counts are 20 * 4^level: level 4 gives 20 * 256 = 5120 and level 6 gives 20 * 4096
    // = 81920.
    const Step steps[] = {
        {GLFW_KEY_SPACE, 4, false, 5120}, {GLFW_KEY_F, 4, true, 5120},  {GLFW_KEY_SPACE, 5, true, 20480},
        {GLFW_KEY_SPACE, 6, true, 81920}, {GLFW_KEY_F, 6, false, 81920}, {GLFW_KEY_SPACE, 0, false, 20},
        {GLFW_KEY_SPACE, 1, false, 80},   {GLFW_KEY_F, 1, true, 80},     {GLFW_KEY_F, 1, false, 80},
        {GLFW_KEY_SPACE, 2, false, 320},  {GLFW_KEY_SPACE, 3, false, 1280},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "to level " << s.level << (s.smooth ? " smooth" : " flat"));
        press(*viewer, s.key);
        EXPECT_EQ(viewer->core().getSphere().getSubdivision(), s.level);
        EXPECT_EQ(viewer->core().getSphere().getSmooth(), s.smooth);
        EXPECT_EQ(viewer->core().getSphere().getTriangleCount(), s.triangles);
        EXPECT_EQ(viewer->core().getRenderer().getVertexArrayId(), vao);
        EXPECT_EQ(viewer->core().getRenderer().getVertexBufferId(), vbo);
        EXPECT_EQ(viewer->core().getRenderer().getIndexBufferId(), ibo);
        // Checked after every step, because the sphere object could be right while the buffers
        // still held the previous mesh.
        expectBuffersHoldTheSphere(*viewer);
    }
    // Back at level 3, the storage of level 6 is still there to be written into.
    EXPECT_GE(bufferSize(GL_ARRAY_BUFFER, vbo), GLint(81920 * 3 * 32));
}

TEST_F(ViewerGl, APressThatRunsOutOfMemoryKeepsTheSphereAndItsBuffersAndSaysSo)
{
    // A smooth build needs scratch storage larger than 1 KiB; the message's few bytes are not. A
    // flat one up to SPACE's largest level writes into room the viewer kept at start, so it needs
    // no memory at all.
    struct Case { bool smooth; int key; const char* message; };
    // The starting level is 3 in each row, so SPACE asks for level 4 and F for the other shading
    // at level 3. An empty message marks the row in which the press is expected to succeed in
    // spite of the limit.
    const Case cases[] = {
        {true, GLFW_KEY_SPACE, "[ERROR] Not enough memory for the smooth sphere of level 4; the sphere stays as it was\n"},
        {false, GLFW_KEY_F, "[ERROR] Not enough memory for the smooth sphere of level 3; the sphere stays as it was\n"},
        {false, GLFW_KEY_SPACE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.smooth ? "smooth, " : "flat, ") + (c.key == GLFW_KEY_F ? "F" : "SPACE"));
        ViewerOptions options;
        options.smooth = c.smooth;
        auto viewer = start(options);
        ASSERT_TRUE(viewer->ok()) << startErrors;
        // A copy from before the press. Comparing the buffer with the sphere alone would not
        // notice both of them having changed together.
        const std::vector<float> uploaded = bufferContents<float>(GL_ARRAY_BUFFER, viewer->core().getRenderer().getVertexBufferId(),
                                                                  viewer->core().getSphere().getInterleavedVertexSize());
        std::string errors;
        {
            CoutCapture err(std::cerr);
            // The limit applies to the press alone: it is set once the capture exists and lifted
            // before the captured text is copied, so the test's own allocations stay outside it.
            // Anything that allocates more than 1024 bytes between the two assignments counts as
            // part of the press.
            testsupport::largestAllocation = 1024;
            press(*viewer, c.key);   // a throw out of here would end the program
            testsupport::largestAllocation = SIZE_MAX;
            errors = err.str();
        }
        EXPECT_EQ(errors, c.message);
        expectBuffersHoldTheSphere(*viewer);
        // The flat SPACE case has worked by now: the sphere is at level 4 and its buffers were
        // compared above. The checks below describe a refused press, so they are skipped.
        if (*c.message == '\0') {
            EXPECT_EQ(viewer->core().getSphere().getSubdivision(), 4);
            continue;
        }
        EXPECT_EQ(viewer->core().getSphere().getSubdivision(), 3);
        EXPECT_EQ(viewer->core().getSphere().getSmooth(), c.smooth);
        EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, viewer->core().getRenderer().getVertexBufferId(), uploaded.size() * sizeof(float)),
                  uploaded);
        press(*viewer, c.key);
        // A successful press changes exactly one of the two values, the level for SPACE or the
        // shading for F, so the test is that they are not both as they were. It also shows that
        // the refused press left the viewer able to build again.
        EXPECT_FALSE(viewer->core().getSphere().getSubdivision() == 3 && viewer->core().getSphere().getSmooth() == c.smooth)
            << "with memory again, the press works";
        expectBuffersHoldTheSphere(*viewer);
    }
}

TEST_F(ViewerGl, BuffersHoldRoomForSpacesLargestLevelAndNoMore)
{
    // SPACE's largest mesh, flat level 6: its storage is there from the start.
    const GLint vertexRoom = 81920 * 3 * 32, indexRoom = 81920 * 3 * 4;
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, viewer->core().getRenderer().getVertexBufferId()), vertexRoom);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, viewer->core().getRenderer().getIndexBufferId()), indexRoom);
    // The old viewer is destroyed explicitly. Assigning the result of start() would build the new
    // one first, and two windows with their contexts would exist at once.
    viewer.reset();

    // A start at level 7 has storage of its own size, let go with the first smaller mesh.
    ViewerOptions options;
    // Level 7 has 20 * 4^7 = 327680 triangles, four times the room kept for level 6, so the start
    // needs larger storage than usual.
    options.level = 7;
    viewer = start(options);
    ASSERT_TRUE(viewer->ok()) << startErrors;
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, viewer->core().getRenderer().getVertexBufferId()), GLint(viewer->core().getSphere().getInterleavedVertexSize()));
    press(*viewer, GLFW_KEY_SPACE);
    ASSERT_EQ(viewer->core().getSphere().getSubdivision(), 0) << "from 7 to 0";
    // Level 0 has 20 triangles, yet the storage is expected to come down to the level 6 room of
    // 81920 * 3 * 32 = 7864320 vertex bytes, not to the size of the small mesh. Later SPACE
    // presses then fit without new storage.
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, viewer->core().getRenderer().getVertexBufferId()), vertexRoom);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, viewer->core().getRenderer().getIndexBufferId()), indexRoom);
    expectBuffersHoldTheSphere(*viewer);
}

TEST_F(ViewerGl, DCyclesTheDrawModeDepthTestAndCulling)
{
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    struct Mode { int drawMode; GLboolean depth, cull; };
    // The viewer starts in mode 0, so three presses go once round and end where they began. Depth
    // test and culling are both off in modes 1 and 2 and come back with mode 0.
    const Mode modes[] = {{1, GL_FALSE, GL_FALSE}, {2, GL_FALSE, GL_FALSE}, {0, GL_TRUE, GL_TRUE}};
    for (const Mode& m : modes) {
        press(*viewer, GLFW_KEY_D);
        // These three are checked before frame() is called, so it is the key press itself that has
        // to switch the GL state, not the next drawing.
        EXPECT_EQ(int(viewer->core().getModel().getDrawMode()), m.drawMode);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), m.depth);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), m.cull);
        // Lines come from a polygon mode set only while they are drawn, points from GL_POINTS.
        viewer->frame();
        GLint polygon = 0;
        glGetIntegerv(GL_POLYGON_MODE, &polygon);
        EXPECT_EQ(polygon, GL_FILL);
    }
}

TEST_F(ViewerGl, EscapeReleasesTheSphereObjectsFlagsTheWindowAndDrawsNoMore)
{
    bmptest::TempDir dir;
    // A 24-bit row of two pixels is 6 bytes, padded to 8 because BMP rows are multiples of four
    // bytes; two rows make the 16 bytes given here.
    const std::string texture = dir.write("t.bmp", bmptest::makeBmp({2, 2, 24}, bmptest::Bytes(16, 200)));
    ViewerOptions options;
    options.texture = texture;
    auto viewer = start(options);
    ASSERT_TRUE(viewer->ok()) << startErrors;
    // The names are saved because the getters return 0 after ESCAPE. The saved values are what
    // glIsBuffer and glIsTexture need to tell whether the objects themselves were deleted or their
    // names merely forgotten.
    const GLuint vbo = viewer->core().getRenderer().getVertexBufferId(), tex = viewer->core().getRenderer().getTextureId();
    ASSERT_TRUE(glIsTexture(tex));
    EXPECT_FALSE(viewer->closing());
    press(*viewer, GLFW_KEY_ESCAPE);
    EXPECT_EQ(viewer->core().getRenderer().getVertexArrayId(), 0u);
    EXPECT_EQ(viewer->core().getRenderer().getVertexBufferId(), 0u);
    EXPECT_EQ(viewer->core().getRenderer().getIndexBufferId(), 0u);
    EXPECT_EQ(viewer->core().getRenderer().getTextureId(), 0u);
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_FALSE(glIsTexture(tex));
    // ESCAPE flags the window but does not destroy it: the context is still current, which the GL
    // queries around this line depend on.
    EXPECT_TRUE(viewer->closing());
    viewer->frame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "no frame is drawn with the released objects";
}

TEST_F(ViewerGl, ShaderFailuresPrintTheirLogsUnderTheirHeaders)
{
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    // Enough undeclared names that the compiler's log outgrows the 2048-byte buffer.
    std::string badVertex = "void main()\n{\n";
    for (int i = 0; i < 300; ++i) badVertex += "    undeclared" + std::to_string(i) + " = 1.0;\n";
    badVertex += "}\n";
    // Each case breaks one stage and takes the renderer's own source for the other. The broken
    // stage's header must then open the output, and the header of the healthy stage must not
    // appear.
    struct Case {
        const char* name;
        std::string vertex, fragment;
        const char* header, *absent;
    };
    const Case cases[] = {
        {"vertex", badVertex, ViewerRenderer::FRAGMENT_SHADER, "===== Vertex Shader Log =====\n", "===== Fragment Shader Log ====="},
        {"fragment", ViewerRenderer::VERTEX_SHADER, "out vec4 fragColor;\nvoid main() { fragColor = missing; }\n",
         "===== Fragment Shader Log =====\n", "===== Vertex Shader Log ====="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        bool linked = true;
        GLuint program;
        {
            CoutCapture capture;
            // The source is compiled in the current context, which is why a viewer is started
            // first even though buildProgram is called without one. A failed build is reported
            // through `linked`, while the return value still names a program that the caller has
            // to delete.
            program = ViewerRenderer::buildProgram(c.vertex.c_str(), c.fragment.c_str(), TextureMapping::Net, linked);
            out = capture.str();
        }
        EXPECT_FALSE(linked);
        EXPECT_NE(program, 0u) << "the program's name is kept";
        ASSERT_EQ(out.rfind(c.header, 0), 0u) << out.substr(0, 200);
        EXPECT_EQ(out.find(c.absent), std::string::npos);
        const std::string programHeader = "===== GLSL Program Log =====\n";
        const size_t at = out.find(programHeader);
        // A shader that does not compile makes the link fail as well, so the program's own log is
        // expected after the shader's.
        ASSERT_NE(at, std::string::npos);
        if (c.vertex == badVertex) {
            // Cuts out what lies between the two headers. The extra 1 drops the newline printed
            // after the log, which is not part of the log's text.
            const std::string log = out.substr(strlen(c.header), at - strlen(c.header) - 1);
            // The buffer's 2048 bytes include the terminating zero, so at most 2047 characters can
            // be shown. The 300 faulty lines make a log longer than that, and a length of exactly
            // 2047 shows it was cut there.
            EXPECT_EQ(log.size(), 2047u) << "cut to the buffer, less its terminating zero";
            EXPECT_NE(log.find("undeclared0"), std::string::npos);
        }
        glDeleteProgram(program);
    }
}

TEST_F(ViewerGl, EachMappingHasItsOwnProgramThatLinks)
{
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    for (TextureMapping mapping : {TextureMapping::Net, TextureMapping::Equirect}) {
        bool linked = false;
        std::string out;
        GLuint program;
        {
            CoutCapture capture;
            // Both mappings use the same two sources, so whatever differs between the programs
            // comes from the mapping argument. A clean build must print nothing, and if it does
            // not link, the captured text becomes the failure message.
            program = ViewerRenderer::buildProgram(ViewerRenderer::VERTEX_SHADER, ViewerRenderer::FRAGMENT_SHADER, mapping, linked);
            out = capture.str();
        }
        EXPECT_TRUE(linked) << out;
        EXPECT_EQ(out, "");
        glDeleteProgram(program);
    }
    // The loop above tested the program on its own; this part checks that a viewer started with
    // the option gets through its whole start-up and holds a linked program.
    ViewerOptions equirect;
    equirect.mapping = TextureMapping::Equirect;
    viewer.reset();   // one viewer at a time
    viewer = start(equirect);
    ASSERT_TRUE(viewer->ok()) << startErrors;
    GLint linked = GL_FALSE;
    glGetProgramiv(viewer->core().getRenderer().getProgramId(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
}

// One picture to write and the texture expected from it. The last two members have defaults, so
// the BMP rows can stop early; a row that needs shownChannels must spell out png as well.
struct TextureCase {
    const char* name;
    int width, height, channels;
    // Bits per channel as the GL reports them. A grey and alpha picture is stored in red and
    // green, so its row expects 8 bits of green and no alpha, although the picture has an alpha
    // channel.
    GLint redSize, greenSize, alphaSize;   // 0: the channel must be absent
    bool wrap;
    bool png = false;                      // written as a PNG instead of a BMP
    int shownChannels = 0;                 // the texture's, where not `channels`
};

TEST_F(ViewerGl, LoadsBmpAndPngFilesAsTexturesOfTheirSizeAndFormat)
{
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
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
        // 37 is odd, so i * 37 + 11 modulo 256 does not repeat within 256 bytes, and the largest
        // picture here has 8 * 4 * 3 = 96. All bytes of a picture differ, so a swapped row, column
        // or channel shows up in the comparison.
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

        // The format is taken from the file just written, so this covers the whole path from disk
        // through decoding to the upload. The queries below read the bound texture and rely on the
        // loader leaving it bound.
        GLuint id = ViewerRenderer::loadTexture(file.c_str(), c.wrap);
        ASSERT_NE(id, 0u);
        GLint bound = 0, w = 0, h = 0, red = 0, green = 0, alpha = 0, wrapS = 0, level1 = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), id) << "left bound to unit 0";
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &red);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_GREEN_SIZE, &green);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
        // Level 1 exists only if a mipmap chain was made. Its width is half the base width rounded
        // down and at least 1: 8 gives 4, 5 gives 2 and 3 gives 1.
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
        // The 32-bit BMP has four bytes a pixel in the file but three channels in the texture. In
        // the other rows shownChannels is 0 and the two counts are equal.
        const int shown = c.shownChannels ? c.shownChannels : c.channels;
        const GLenum format = formats[shown - 1];
        std::vector<unsigned char> back(size_t(c.width) * c.height * shown), expected;
        // Drops the bytes of channels the texture does not have. For the 32-bit file bytes 3, 7,
        // 11 and so on are left out, and its 64 bytes become the 48 that are read back.
        for (size_t i = 0; i < pixels.size(); ++i)
            if (int(i % size_t(c.channels)) < shown) expected.push_back(pixels[i]);
        // With the default pack alignment of 4, the 15-byte rows of the 5 x 3 picture would be
        // written 16 bytes apart, so the data would not line up with `expected` and would run past
        // the 45 bytes of `back`. The default is put back afterwards.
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
        // The GL_ONE in the grey row makes a picture without alpha opaque. With three or four
        // channels the swizzle must be the identity.
        const GLint* want = shown == 1 ? grey : shown == 2 ? greyAndAlpha : none;
        EXPECT_TRUE(std::equal(swizzle, swizzle + 4, want));
        GLint unpack = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
        EXPECT_EQ(unpack, 4) << "the alignment is restored";
        // Unbound before deletion, so the next case starts with no texture and its binding check
        // can succeed only through its own load.
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &id);
    }
}

TEST_F(ViewerGl, MipmapLevelsMadeAheadAreTheTexturesChainDownToOnePixel)
{
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    // Odd sides: each level's boxes cover the whole of the level above.
    const int width = 5, height = 3;
    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 53 + 7);
    const Image::Picture picture(width, height, 3, pixels);
    const std::vector<std::vector<unsigned char>> levels = ViewerRenderer::mipmapLevels(picture);
    ASSERT_EQ(levels.size(), 2u) << "2 x 1, then 1 x 1";
    // 2 x 1: columns 0-1 and 2-4 of all three rows; 1 x 1: the two of those. Means rounded.
    auto mean = [&](int c, int fromX, int toX) {
        // Adding n / 2 before the division rounds to the nearest value. For channel 0 the six
        // texels of columns 0 and 1 are 7, 166, 34, 193, 61 and 220, in all 681: (681 + 3) / 6 =
        // 114, where plain division would give 113.
        unsigned sum = 0, n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = fromX; x < toX; ++x, ++n) sum += pixels[(size_t(y) * width + size_t(x)) * 3 + size_t(c)];
        return (sum + n / 2) / n;
    };
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(levels[0][size_t(c)], mean(c, 0, 2));
        EXPECT_EQ(levels[0][3 + size_t(c)], mean(c, 2, 5));
        // The last level is made from the two texels of the level above, not from the whole
        // picture. In channel 0 these are 114 and 141, which gives (114 + 141 + 1) / 2 = 128. A
        // mean over all 15 texels would be 130, because the two boxes hold 6 and 9 texels.
        EXPECT_EQ(levels[1][size_t(c)], (levels[0][size_t(c)] + levels[0][3 + size_t(c)] + 1) / 2);
    }

    // Passing the finished levels lets the texture use them as they are. The loop below compares
    // each uploaded level byte for byte, so a chain made by the driver with other rounding would
    // fail.
    const GLuint id = ViewerRenderer::makeTexture("odd", picture, true, true, &levels);
    ASSERT_NE(id, 0u);
    for (int level = 1; level <= 2; ++level) {
        SCOPED_TRACE(level);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, level == 1 ? 2 : 1);
        EXPECT_EQ(h, 1);
        std::vector<unsigned char> back(size_t(w) * size_t(h) * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, back.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // The vector starts at mipmap level 1, because level 0 is the picture itself; texture
        // level n is therefore levels[n - 1].
        EXPECT_EQ(back, levels[size_t(level - 1)]) << "the level made ahead, as it was made";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &id);
}

// The texture's name, and what was printed on each stream.
struct Loaded {
    GLuint id;
    std::string out, err;
};

// Both streams are captured because the tests check which one a message went to: errors are
// expected on the error stream, the notice about scaling on the standard one.
Loaded loadCapturing(const std::string& file)
{
    CoutCapture out, err(std::cerr);
    // The load is a statement of its own, so it has finished printing before the two texts are
    // taken in the return. A non-zero name belongs to the caller, who has to delete the texture.
    const GLuint id = ViewerRenderer::loadTexture(file.c_str(), true);
    return {id, out.str(), err.str()};
}

TEST_F(ViewerGl, UnreadableOrUnsupportedFilesGiveNoTextureAndOneErrorLineWithTheReason)
{
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    bmptest::TempDir dir;
    // A valid 64-bit file, 2 x 1: the BMP reader takes it, but it is no picture of ours.
    const std::string sixtyFour = dir.write("64-bit.bmp", bmptest::makeBmp({2, 1, 64}, bmptest::Bytes(16, 0)));
    // Makes sure the 64-bit file is a valid BMP. Otherwise the refusal below might come from a
    // malformed file and would say nothing about the bit depth.
    Image::Bmp check;
    ASSERT_TRUE(check.read(sixtyFour.c_str())) << check.getError();
    // Two different ways to fail: a file that cannot be opened and one that can be decoded but has
    // an unsupported format.
    for (const std::string& file : {std::string("no such file.bmp"), sixtyFour}) {
        SCOPED_TRACE(file);
        GLint before = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
        const Loaded loaded = loadCapturing(file);
        EXPECT_EQ(loaded.id, 0u);
        // The expected reason comes from loading the same file directly as a Picture, so the line
        // must carry the reader's own words after the prefix and the file name. This does not fix
        // the wording; the check after the loop does so for the bit depth.
        Image::Picture reader;
        ASSERT_FALSE(reader.load(file.c_str()));
        EXPECT_EQ(loaded.err, "[ERROR] " + file + ": " + reader.getError() + "\n");
        EXPECT_EQ(loaded.out, "");
        GLint after = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
        EXPECT_EQ(after, before) << "nothing was created or bound";
    }
    Image::Picture picture;
    picture.load(sixtyFour.c_str());
    EXPECT_NE(picture.getError().find("64 bits a pixel are not supported"), std::string::npos) << picture.getError();
}

TEST_F(ViewerGl, APictureWiderThanTheLargestTextureIsScaledDownToFitAndSaysSo)
{
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    // One column too wide, two rows: red in the top row, green in the bottom one, blue on the right.
    const int width = maxSize + 1, height = 2;
    std::vector<unsigned char> pixels(size_t(width) * height * 3, 0);
    // The values are chosen so that the mean of the two rows is exact: red (200 + 0) / 2 = 100 and
    // green (0 + 100) / 2 = 50. Blue is 60 in both rows of the right half, so it shows whether the
    // halves kept their sides.
    for (int x = 0; x < width; ++x) {
        pixels[size_t(x) * 3] = 200;
        pixels[(size_t(width) + x) * 3 + 1] = 100;
        if (x >= width / 2) pixels[size_t(x) * 3 + 2] = pixels[(size_t(width) + x) * 3 + 2] = 60;
    }
    bmptest::TempDir dir;
    const std::string file = dir.path("wide.bmp");
    Image::Bmp writer;
    ASSERT_TRUE(writer.save(file.c_str(), width, -height, 3, pixels.data())) << writer.getError();

    const Loaded loaded = loadCapturing(file);
    ASSERT_NE(loaded.id, 0u) << loaded.err;
    // Width and height shrink by the same factor, which brings the two rows to slightly less than
    // 2, and the expected height is 1. With a limit of 16384, for example, 16385x2 becomes
    // 16384x1.
    EXPECT_EQ(loaded.out, file + ": " + std::to_string(width) + "x2 is larger than the largest texture (" +
                              std::to_string(maxSize) + "), scaled down to " + std::to_string(maxSize) + "x1\n");
    EXPECT_EQ(loaded.err, "");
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
    // Mismatches are counted and checked once, since an expectation per texel could print
    // thousands of failures for a single mistake.
    for (int x = 0; x < maxSize; ++x) wrong += back[size_t(x) * 3] != 100 || back[size_t(x) * 3 + 1] != 50;
    EXPECT_EQ(wrong, 0);
    // Blue of the first texel, and below it blue of the last one, which is the final byte of the
    // row. The middle is left out because the columns around the edge between the halves may
    // blend.
    EXPECT_EQ(back[2], 0);
    EXPECT_EQ(back[size_t(maxSize) * 3 - 1], 60);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &loaded.id);
}

TEST_F(ViewerGl, ARightDragStaysBetweenDistancesThatFollowTheRadius)
{
    struct Case { float radius, nearest, farthest; };
    // Nearest 1.2 radii, farthest 40: the planes at 0.1 and 100 radii hold the sphere at both.
    const Case cases[] = {{1, 1.2f, 40}, {2, 2.4f, 80}, {0.1f, 0.12f, 4}, {550, 660, 22000}, {1e15f, 1.2e15f, 4e16f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        float nearest = 0, farthest = 0;
        // The limits are checked against the table first and then serve as the reference for the
        // viewer, so a failure shows whether the limits or the dragging is wrong.
        Camera::distanceLimits(c.radius, nearest, farthest);
        EXPECT_FLOAT_EQ(nearest, c.nearest);
        EXPECT_FLOAT_EQ(farthest, c.farthest);

        ViewerOptions options;
        options.radius = c.radius;
        auto viewer = start(options);
        ASSERT_TRUE(viewer->ok()) << startErrors;
        // The start distance is 4 whatever the radius, brought inside the limits: radius 1 stays
        // at 4, while radius 550 has to start at its nearest distance of 660.
        EXPECT_FLOAT_EQ(viewer->core().getModel().getCamera().getDistance(), std::clamp(4.0f, nearest, farthest));
        double x = 0, y = 0;
        // The moves below are given relative to the window's real cursor position, so the drag's
        // starting point is known.
        glfwGetCursorPos(viewer->getWindow(), &x, &y);
        viewer->mouseButtonCallback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
        // Moving down comes nearer. At 0.2 radii a pixel, 100000 pixels are 20000 radii, far
        // beyond both limits, so one move in each direction is enough to reach them.
        viewer->cursorPosCallback(x, y + 100000);
        EXPECT_FLOAT_EQ(viewer->core().getModel().getCamera().getDistance(), nearest);
        viewer->cursorPosCallback(x, y - 100000);
        EXPECT_FLOAT_EQ(viewer->core().getModel().getCamera().getDistance(), farthest);
        // Ten pixels back from the far end. For radius 1 this gives 40 - 10 * 0.2 = 38; a camera
        // that had stored the overshoot would still be at 40.
        viewer->cursorPosCallback(x, y - 99990);
        EXPECT_FLOAT_EQ(viewer->core().getModel().getCamera().getDistance(), farthest - 2 * c.radius)
            << "10 pixels, 0.2 radii each, from the limit, not from beyond it";
        viewer->mouseButtonCallback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE);
        viewer->cursorPosCallback(x, y);
        EXPECT_FLOAT_EQ(viewer->core().getModel().getCamera().getDistance(), farthest - 2 * c.radius) << "no button, no zoom";
        press(*viewer, GLFW_KEY_R);
        EXPECT_FLOAT_EQ(viewer->core().getModel().getCamera().getDistance(), std::clamp(4.0f, nearest, farthest)) << "R resets it";
    }
}

TEST_F(ViewerGl, PerspectiveFollowsTheWindowAndTheRadiusAndSurvivesAZeroHeight)
{
    // The hand-expanded matrix of a 500 x 500 window, radius 1: near 0.1, far 100.
    const float expected[16] = {2.7474773f, 0, 0, 0, 0, 2.7474773f, 0, 0, 0, 0, -1.002002f, -1, 0, 0, -0.2002002f, 0};
    // The elements are stored by columns. 2.7474773 is the cotangent of 20 degrees, half of a
    // 40-degree vertical view. With near 0.1 and far 100, element 10 is -(100.1 / 99.9) =
    // -1.002002 and element 14 is -(2 * 100 * 0.1 / 99.9) = -0.2002002.
    Matrix4 m;
    ASSERT_TRUE(Camera::perspective(500, 500, 1, m));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << "element " << i;

    // At twice the width the horizontal scale is divided by the aspect ratio of 2 and the vertical
    // one stays, so a wider window shows more at the sides and the sphere keeps its height.
    ASSERT_TRUE(Camera::perspective(800, 400, 1, m));
    EXPECT_NEAR(m[0], 2.7474773f / 2, 1e-6f);
    EXPECT_FLOAT_EQ(m[5], 2.7474773f);

    // Both planes scale with the radius: depth maps the same way in radii.
    ASSERT_TRUE(Camera::perspective(500, 500, 550, m));
    // Element 10 depends on the ratio of the planes alone, so the radius cancels out. Element 14
    // is a length and grows with it, hence the division by 550.
    EXPECT_NEAR(m[10], expected[10], 1e-6f);
    EXPECT_NEAR(m[14] / 550, expected[14], 1e-6f);

    // A zero height has no aspect ratio. The call must then return false and leave the matrix as
    // it was, so the last usable projection stays in force; the elements are compared exactly
    // because nothing may have been written.
    Matrix4 kept = m;
    EXPECT_FALSE(Camera::perspective(800, 0, 1, m));
    EXPECT_FALSE(Camera::perspective(0, 0, 1, m));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], kept[i]);

    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    EXPECT_EQ(viewer->core().getModel().getWindowWidth(), 500);
    EXPECT_EQ(viewer->core().getModel().getWindowHeight(), 500);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport is in framebuffer pixels, which can outnumber the window's units on a
    // high-density display, so it is compared with the framebuffer size and not with 500.
    EXPECT_EQ(viewport[2], viewer->core().getModel().getFramebufferWidth());
    EXPECT_EQ(viewport[3], viewer->core().getModel().getFramebufferHeight());
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(viewer->core().getModel().getProjection()[i], expected[i], 1e-6f) << "element " << i;
    // Drawing a frame must leave the stored projection alone, so the same sixteen values are
    // compared again afterwards.
    viewer->frame();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(viewer->core().getModel().getProjection()[i], expected[i], 1e-6f) << "after a frame, " << i;
}

TEST_F(ViewerGl, APictureTakenBeforeAnyRateIsMeasuredShowsTheInstructionButNoFigure)
{
    bmptest::TempDir dir;
    auto viewer = start();
    ASSERT_TRUE(viewer->ok()) << startErrors;
    const std::string file = dir.path("first.png");
    // The request only marks the picture as wanted; the one frame() call below draws and saves it.
    // That is the viewer's first frame after start-up, so no rate has been measured yet.
    viewer->core().requestScreenshot(file);
    {
        CoutCapture quiet;
        viewer->frame();
    }
    ASSERT_TRUE(viewer->core().screenshotSaved());
    const testsupport::Screenshot shot = testsupport::readPng(file);
    ASSERT_GT(shot.width, 0) << "an RGB PNG file";
    using testsupport::TEXT_MARGIN;
    // The last TEXT_MARGIN rows hold the instruction. Finding its pixels shows that text was drawn
    // into this picture, so the zero in the next check means the figure is absent and not that
    // text was missing altogether.
    EXPECT_GT(testsupport::textPixels(shot, shot.height - TEXT_MARGIN, shot.height, false), 300)
        << "the white instruction line";
    EXPECT_EQ(testsupport::textPixels(shot, 0, TEXT_MARGIN, true), 0) << "no yellow figure";
}

}  // namespace
