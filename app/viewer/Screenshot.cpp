// Framebuffer to PNG through Image::Picture.
#include "app/viewer/Screenshot.h"

#include "image/Picture.h"

#include "gl/Gl.h"

#include <vector>

using namespace icosphere;

bool saveFramebufferPng(const std::string& fileName, int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "The framebuffer is empty.";
        return false;
    }
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    {
        // Rows of 3-byte pixels are packed without padding, whatever the width.
        gl::PixelAlignment packed(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    }

    Image::Picture picture(width, height, 3, std::move(rgb));
    picture.flipRows();   // GL reads bottom-up
    if (!picture.savePng(fileName.c_str())) {
        error = picture.getError();
        return false;
    }
    return true;
}
