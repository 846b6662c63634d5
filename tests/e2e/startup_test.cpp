// The viewer's start-up and shut-down as a user sees them: console lines, close button, exit codes.
#include "image/Picture.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using subprocess::Process;
using testsupport::inFolder;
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
    EXPECT_EQ(session.process().wait(20s).code, 0) << session.process().output();
    lines = session.process().outputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Terminate program");
    EXPECT_EQ(session.process().errors(), "");
}

TEST(Startup, PrintsItsLinesInOrderAndEndsOnTheCloseButton)
{
    runAndClose({});
}

// What the command line says without opening a window: no display is needed for it. Answers go
// to standard output, refusals to standard error.
TEST(Startup, CommandLineAnswersAndRefusalsComeBeforeAnythingElse)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> out, err;   // prefixes of each stream's lines, line by line
    };
    const Case cases[] = {
        {{"--fullscreen"}, 2, {}, {"icosphere: The following argument was not expected: --fullscreen (see icosphere --help)"}},
        {{"-s", "6"}, 2, {}, {"icosphere: "}},
        {{"icosahedron_template1.bmp"}, 2, {}, {"icosphere: "}},
        {{"--level", "9"}, 2, {}, {"icosphere: --level: \"9\" is not a subdivision level from 0 to 8 (see icosphere --help)"}},
        {{"--size", "640x-1"}, 2, {}, {"icosphere: --size: "}},
        {{"--radius", "550e15"}, 2, {}, {"icosphere: --radius: \"550e15\" is not a radius from 1e-15 to 1e+15"}},
        {{"--version"}, 0, {"icosphere 1.0.0"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        TempDir work;
        std::vector<std::string> argv{testsupport::viewerPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process viewer(argv, inFolder(work.path(), {"DISPLAY="}));
        ASSERT_TRUE(viewer.started());
        EXPECT_EQ(viewer.wait(20s).code, c.exitCode);
        for (const auto& [lines, want] : {std::pair(viewer.outputLines(), c.out), std::pair(viewer.errorLines(), c.err)}) {
            ASSERT_EQ(lines.size(), want.size()) << viewer.output() << viewer.errors();
            for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(want[i], 0), 0u) << lines[i];
        }
    }

    TempDir work;
    Process help({testsupport::viewerPath(), "--help"}, inFolder(work.path(), {"DISPLAY="}));
    ASSERT_TRUE(help.started());
    EXPECT_EQ(help.wait(20s).code, 0);
    for (const char* text : {"--level N", "--screenshot FILE.png", "Keys and mouse:", "SPACE", "Escape"})
        EXPECT_NE(help.output().find(text), std::string::npos) << text;
}

// A picture the user names but that cannot be read is a failure at start-up, not an option error:
// its reason, exit 1, and no window.
TEST(Startup, ATextureThatCannotBeReadEndsTheStartWithItsReasonAndExitsWithOne)
{
    TempDir work;
    const std::string cut = work.path("cut.png");
    std::ofstream(cut, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::string& file : {work.path("missing.png"), work.path(), cut}) {
        SCOPED_TRACE(file);
        Process viewer({testsupport::viewerPath(), "--texture", file}, inFolder(work.path(), {"DISPLAY="}));
        ASSERT_TRUE(viewer.started());
        EXPECT_EQ(viewer.wait(20s).code, 1);
        icosphere::Image::Picture reader;
        ASSERT_FALSE(reader.load(file.c_str()));
        EXPECT_EQ(viewer.output(), "") << "nothing before it: no display was needed";
        EXPECT_EQ(viewer.errorLines(),
                  std::vector<std::string>{"icosphere: cannot read the texture '" + file + "': " + reader.getError()});
    }
}

// The summary on standard output; the viewer's one line on standard error with GLFW's own reason
// in it, and nothing after them.
TEST(Startup, WithoutAWindowPrintsOneLineWithGlfwsReasonAndExitsWithOne)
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
        Process viewer({testsupport::viewerPath()}, inFolder(work.path(), c.env));
        ASSERT_TRUE(viewer.started());
        EXPECT_EQ(viewer.wait(20s).code, 1);
        EXPECT_EQ(viewer.outputLines(), SUMMARY);
        std::vector<std::string> errors = viewer.errorLines();
        ASSERT_EQ(errors.size(), 1u) << viewer.errors();
        EXPECT_EQ(errors[0].rfind("[ERROR] Failed to create GLFW window: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.reasonHas), std::string::npos) << errors[0];
    }
}

// The private servers of the tests go without a trace: no lock file, no socket left in /tmp.
TEST(Startup, TestServersLeaveNothingInTheTemporaryFolder)
{
    std::string number;
    {
        testsupport::XvfbServer xvfb;
        ASSERT_TRUE(xvfb.ok());
        number = xvfb.display().substr(1);
        ASSERT_TRUE(std::filesystem::exists("/tmp/.X11-unix/X" + number)) << "the server's socket, while it runs";
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/.X" + number + "-lock"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + number));
}

}  // namespace
