// main() of every gl test program: a private Xvfb and GLFW before any test runs.
#include "tests/support/Xvfb.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    testsupport::XvfbServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    if (!glfwInit()) {
        std::fprintf(stderr, "glfwInit failed on %s\n", server.display().c_str());
        return 1;
    }
    int result = RUN_ALL_TESTS();
    glfwTerminate();
    return result;
}
