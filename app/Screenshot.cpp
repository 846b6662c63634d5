// Framebuffer to PNG through Image::Picture, and time-stamped file names.
#include "app/Screenshot.h"

#include "image/Picture.h"

#include "gl/Gl.h"

#include <ctime>
#include <filesystem>
#include <vector>

using namespace icosphere;

// Copies the current framebuffer into a PNG file and makes up names for such files. The save needs
// a current GL context and reads width by height pixels from the lower left corner; it returns
// false with a reason for an empty size or a failed write.
bool saveFramebufferPng(const std::string& fileName, int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "The framebuffer is empty.";
        return false;
    }
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    // Rows of 3-byte pixels are packed without padding, whatever the width.
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // With a width of 5 a row has 15 bytes; an alignment of 4 would space rows 16 apart and run
    // past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);

    Image::Picture picture(width, height, 3, std::move(rgb));
    picture.flipRows();   // GL reads bottom-up
    if (!picture.savePng(fileName.c_str())) {
        error = picture.getError();
        return false;
    }
    return true;
}

std::string timestampedScreenshotName()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string("icosphere-") + stamp;
    std::string name = base + ".png";
    std::error_code ignored;
    // A second picture within the same second gets "-2", a third "-3". If the check itself fails,
    // exists returns false and the name is used.
    for (int n = 2; std::filesystem::exists(name, ignored); ++n) name = base + "-" + std::to_string(n) + ".png";
    return name;
}
