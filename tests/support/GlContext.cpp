// Hidden-window contexts and offscreen render targets for the gl tests and GL benchmarks.
#include "tests/support/GlTest.h"

#include "gl/GlLoader.h"

#include <algorithm>
#include <vector>

namespace testsupport {

// Opens an invisible GLFW window, makes its context current and loads the GL entry points through
// it; a failure at either step leaves the window null, which ok() reports. A Framebuffer needs a
// current context with loaded entry points from construction to destruction, since it calls GL
// directly throughout. Its read() turns the rendered pixels into a Screenshot.
HiddenContext::HiddenContext(Profile profile, int width, int height)
{
    // GLFW keeps hints between windows, so a Core33 request would otherwise carry over into a
    // later Compatibility one.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    if (profile == Profile::Core33) {
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    }
    window = glfwCreateWindow(width, height, "gl test", nullptr, nullptr);
    if (!window) return;
    glfwMakeContextCurrent(window);
    if (!icosphere::gl::load(glfwGetProcAddress)) {
        glfwDestroyWindow(window);
        window = nullptr;
    }
}

HiddenContext::~HiddenContext()
{
    if (window) {
        glfwMakeContextCurrent(nullptr);
        glfwDestroyWindow(window);
    }
}

Framebuffer::Framebuffer(int width, int height) : w(width), h(height)
{
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glViewport(0, 0, w, h);
}

Framebuffer::~Framebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &depth);
    glDeleteRenderbuffers(1, &color);
    glDeleteFramebuffers(1, &fbo);
}

Screenshot Framebuffer::read() const
{
    Screenshot p;
    p.width = w;
    p.height = h;
    p.rgb.resize(size_t(w) * h * 3);
    std::vector<uint8_t> bottomUp(p.rgb.size());
    {
        // Rows must be tightly packed to fit bottomUp: at GL's default alignment of 4, a picture 5
        // pixels wide would take 16 bytes a row, not 15.
        icosphere::gl::PixelAlignment packed(GL_PACK_ALIGNMENT, 1);
        // Reads whichever framebuffer is bound at the time, so fbo must still be bound.
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    }
    size_t row = size_t(w) * 3;
    // GL delivers the bottom row first; with h = 4, output row 0 comes from row 3.
    for (int y = 0; y < h; ++y)
        std::copy_n(&bottomUp[size_t(h - 1 - y) * row], row, &p.rgb[size_t(y) * row]);
    return p;
}

}  // namespace testsupport
