// Hidden-window OpenGL contexts on a private Xvfb, for the gl tests. Linking gl_test_support
// gives the test program a main() that starts the server and GLFW before any test runs.
#pragma once

#include "tests/support/Screenshot.h"

#include "gl/Gl.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace testsupport {

class HiddenContext {
public:
    enum class Profile { Core33, Compatibility };
    // Creates a hidden window with the profile's context, makes it current, loads the entry points.
    explicit HiddenContext(Profile profile = Profile::Core33, int width = 64, int height = 64);
    ~HiddenContext();
    HiddenContext(const HiddenContext&) = delete;
    HiddenContext& operator=(const HiddenContext&) = delete;

    bool ok() const { return window != nullptr; }
    GLFWwindow* handle() const { return window; }

private:
    GLFWwindow* window = nullptr;
};

// An offscreen colour and depth target of the given size, bound (with a matching viewport)
// while the object lives.
class Framebuffer {
public:
    Framebuffer(int width, int height);
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    // The colour buffer, top row first like a screenshot.
    Screenshot read() const;

private:
    int w, h;
    GLuint fbo = 0, color = 0, depth = 0;
};

}  // namespace testsupport
