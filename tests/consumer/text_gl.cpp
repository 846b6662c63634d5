// An outside GL program with its own loader (glad generated the default way) that draws text with
// the installed text library and reads it back through its own loader.
//   text_gl             the library loads its entry points itself
//   text_gl --hand-over the program hands the library its resolver first (icosphere::gl::load)
// Exits 0 when the text lies where the font puts it, 1 otherwise; needs a display.
#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <icosphere/gl/GlLoader.h>
#include <icosphere/text/BitmapFontData.h>
#include <icosphere/text/Courier20.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const int W = 400;
const int H = 40;
const char* const TEXT = "Press SPACE to change the subdivision";

int fail(const char* what)
{
    std::fprintf(stderr, "FAILED: %s\n", what);
    return 1;
}

// Draws into a framebuffer object of the program's, made and read with the program's loader.
int drawAndCheck(icosphere::BitmapFontData& font)
{
    GLuint fbo = 0, color = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return fail("framebuffer incomplete");
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    font.setWindowSize(W, H);
    font.setColor(1, 1, 1, 1);
    const int x = 10, y = 15;
    int width = font.drawText(float(x), float(y), TEXT);
    std::vector<unsigned char> rgba(size_t(W) * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &color);
    glDeleteFramebuffers(1, &fbo);
    if (glGetError() != GL_NO_ERROR) return fail("a GL error");

    // Every glyph advances 10 pixels; the ink stays within the advances (a pixel of overhang at
    // each end) and between the line's bottom and top around the baseline y.
    if (width != 370 || font.getTextWidth(TEXT) != 370) return fail("the text does not measure 370 pixels");
    int below = font.lineHeight - font.base;
    int left = W, right = -1, inked = 0;
    for (int row = 0; row < H; ++row)
        for (int column = 0; column < W; ++column) {
            if (rgba[(size_t(row) * W + column) * 4] < 128) continue;
            ++inked;
            left = std::min(left, column);
            right = std::max(right, column);
            if (row < y - below || row >= y + font.base) return fail("ink above or below the line");
        }
    std::printf("%d pixels of ink from x %d to %d\n", inked, left, right);
    if (left < x - 1 || right > x + width) return fail("ink beyond the text's advances");
    if (left > x + 2 || right < x + width - 12 || inked < 300) return fail("too little of the text is drawn");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool handOver = argc == 2 && std::strcmp(argv[1], "--hand-over") == 0;
    if (!glfwInit()) return fail("glfwInit");
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(W, H, "text_gl", nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        return fail("no window");
    }
    glfwMakeContextCurrent(window);
    int status = 0;
    if (!gladLoadGL(glfwGetProcAddress)) status = fail("the program's own loader");
    if (!status && handOver && !icosphere::gl::load(glfwGetProcAddress)) status = fail("icosphere::gl::load");
    if (!status) {
        icosphere::BitmapFontData font;
        if (!font.loadFont(icosphere::fontCourier20, icosphere::bitmapCourier20))
            status = fail("loadFont");
        else
            status = drawAndCheck(font);
        font.release();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    if (!status) std::printf("ok: text drawn %s\n", handOver ? "with the program's resolver" : "with the library's own load");
    return status;
}
