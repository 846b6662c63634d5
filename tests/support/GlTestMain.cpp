// main() of every gl test program: a private Xvfb and GLFW before any test runs.
#include "tests/support/GlTest.h"
#include "tests/support/Xvfb.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

#if defined(__SANITIZE_ADDRESS__)
#define GL_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GL_TESTS_UNDER_ASAN 1
#endif
#endif

#ifdef GL_TESTS_UNDER_ASAN
// What the GL driver (Mesa's GLX, its DRI driver and the LLVM it compiles shaders with) still
// holds when the process ends is its own business, not a leak of ours; only its libraries are
// named here.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libGLX_mesa.so\nleak:libglapi.so\nleak:_dri.so\nleak:libLLVM\n";
}

namespace {

// The DRI driver is unloaded with the last context; an allocation it made would then be reported
// from an unknown module that no suppression can name. Kept loaded, its name stays known.
int keepLoaded(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

void keepTheDriverLoaded()
{
    testsupport::HiddenContext context;
    dl_iterate_phdr(keepLoaded, nullptr);
}

}  // namespace
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    const auto server = testsupport::startDisplayForThisProgram();
    if (!server) return 1;
    if (!glfwInit()) {
        std::fprintf(stderr, "glfwInit failed on %s\n", server->display().c_str());
        return 1;
    }
#ifdef GL_TESTS_UNDER_ASAN
    keepTheDriverLoaded();
#endif
    int result = RUN_ALL_TESTS();
    glfwTerminate();
    return result;
}
