// The installed viewer, run from a folder without the texture template, reads the copy in its
// install's share/icosphere: it draws what the built viewer draws with the template beside it.
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using testsupport::differingPixels;
using testsupport::Screenshot;
using testsupport::TempDir;
using testsupport::ViewerSession;

// The first frames of a viewer started with these options, closed afterwards.
Screenshot startPicture(const ViewerSession::Options& options)
{
    ViewerSession session(options);
    EXPECT_TRUE(session.ok());
    EXPECT_TRUE(session.waitForWindow()) << session.process().output();
    EXPECT_TRUE(session.process().waitForOutput("GLSL Version: ", 20s));
    EXPECT_TRUE(session.drawn());
    Screenshot p = session.screenshot();
    session.sendDeleteMessage();
    EXPECT_EQ(session.process().wait(20s).code, 0) << session.process().output();
    return p;
}

TEST(InstalledViewer, ReadsTheTemplateFromItsShareFolder)
{
    TempDir prefix;
    const subprocess::Args install = {CMAKE_COMMAND, "--install", ICOSPHERE_BUILD_DIR, "--prefix", prefix.path()};
    ASSERT_EQ(subprocess::run(install, subprocess::Stream::Dropped, subprocess::Stream::Shared).code, 0)
        << testing::PrintToString(install);

    Screenshot beside = startPicture({});
    ViewerSession::Options without;
    without.withTemplate = false;
    Screenshot untextured = startPicture(without);
    without.viewer = prefix.path("bin/icosphere");
    // No library path: an installed program of a shared build finds its libraries through its
    // run path, under any prefix.
    Screenshot installed = startPicture(without);

    ASSERT_GT(differingPixels(untextured, beside), 20000) << "the texture shows in the picture";
    EXPECT_LT(differingPixels(installed, beside), 500);
}

}  // namespace
