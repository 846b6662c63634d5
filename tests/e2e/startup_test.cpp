// The viewer's start-up and shut-down as a user sees them: console lines, close button, exit codes.
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::TempDir;
using testsupport::ViewerSession;

const std::vector<std::string> SUMMARY = {
    "===== Icosphere =====",
    "        Radius: 1",
    "   Subdivision: 3",
    "    Smoothness: false",
    "Triangle Count: 1280",
    "   Index Count: 3840",
    "  Vertex Count: 3840",
    "  Normal Count: 3840",
    "TexCoord Count: 3840",
};

size_t indexOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return std::string::npos;
}

// Starts the viewer, checks the start-up lines, closes it with the delete message.
void runAndClose(const std::vector<std::string>& extraArgs)
{
    ViewerSession::Options options;
    options.extraArgs = extraArgs;
    ViewerSession session(options);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitForWindow()) << session.process().output();
    ASSERT_TRUE(session.process().waitForOutput("GLSL Version: ", 20s)) << session.process().output();

    std::vector<std::string> lines = session.process().outputLines();
    ASSERT_GE(lines.size(), SUMMARY.size() + 3);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(SUMMARY.size())), SUMMARY)
        << "the sphere's summary comes before the window";
    size_t created = indexOf(lines, "GLFW window is created: ");
    size_t gl = indexOf(lines, "OpenGL Version: ");
    size_t glsl = indexOf(lines, "GLSL Version: ");
    ASSERT_NE(created, std::string::npos);
    EXPECT_EQ(lines[created], "GLFW window is created: 500x500 (Framebuffer: 500x500)");
    EXPECT_EQ(gl, created + 1);
    EXPECT_EQ(glsl, created + 2);
    EXPECT_GT(lines[gl].size(), std::string("OpenGL Version: ").size());
    EXPECT_GT(lines[glsl].size(), std::string("GLSL Version: ").size());

    int w = 0, h = 0;
    session.windowSize(w, h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 500);

    ASSERT_TRUE(session.drawn());
    session.sendDeleteMessage();
    EXPECT_EQ(session.process().waitExit(20s), 0) << session.process().output();
    lines = session.process().outputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Terminate program");
    EXPECT_EQ(indexOf(lines, "[ERROR]"), std::string::npos) << session.process().output();
}

TEST(Startup, PrintsItsLinesInOrderAndEndsOnTheCloseButton)
{
    runAndClose({});
}

TEST(Startup, ExtraArgumentsChangeNothing)
{
    runAndClose({"--fullscreen", "-s", "6", "icosahedron_template1.bmp"});
}

// GLFW's own reason comes first, then the viewer's line, and nothing after it.
TEST(Startup, WithoutAWindowPrintsGlfwsReasonThenTheFailureAndExitsWithOne)
{
    testsupport::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok());
    struct Case { const char* name; std::vector<std::string> env; const char* reasonHas; };
    const Case cases[] = {
        {"no display", {"DISPLAY=", "WAYLAND_DISPLAY="}, "DISPLAY"},
        // Mesa then offers OpenGL 2.1 at most: no 3.3 core context.
        {"no OpenGL 3.3", {"DISPLAY=" + xvfb.display(), "MESA_GL_VERSION_OVERRIDE=2.1"}, "context"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        ChildProcess viewer;
        ASSERT_TRUE(viewer.start({testsupport::viewerPath()}, work.path(), c.env));
        EXPECT_EQ(viewer.waitExit(20s), 1);
        std::vector<std::string> lines = viewer.outputLines();
        ASSERT_EQ(lines.size(), SUMMARY.size() + 2) << viewer.output();
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(SUMMARY.size())), SUMMARY);
        const std::string& reason = lines[SUMMARY.size()];
        EXPECT_EQ(reason.rfind("[ERROR]: ", 0), 0u) << reason;
        EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << reason;
        EXPECT_EQ(lines.back(), "[ERROR] Failed to create GLFW window");
    }
}

}  // namespace
