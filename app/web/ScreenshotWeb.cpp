// Screenshots in the page: the framebuffer read back as RGBA (all that WebGL reads) and handed to
// the page, which downloads it as a PNG file (the browser numbers a name taken already).
#include "app/viewer/Screenshot.h"
#include "gl/Gl.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

bool saveFramebufferPng(const std::string& fileName, int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "The framebuffer is empty.";
        return false;
    }
    const size_t row = size_t(width) * 4;
    std::vector<unsigned char> rgba(row * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);   // RGBA rows are whole words
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL reads bottom-up; the PNG's rows go top-down. Alpha is the sphere's own (1) or the clear
    // colour's (0): the picture is opaque, as the desktop's RGB screenshots are.
    std::vector<unsigned char> top(rgba.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(rgba.data() + size_t(height - 1 - y) * row, row, top.data() + size_t(y) * row);
    for (size_t i = 3; i < top.size(); i += 4) top[i] = 255;
    EM_ASM(Module.page.download(UTF8ToString($0), $1, $2, $3), fileName.c_str(), top.data(), width, height);
    return true;
}
