// Framebuffer to PNG through Image::Picture: replacing a named file whole, or in a new file only.
#include "app/viewer/Screenshot.h"

#include "image/Picture.h"

#include "gl/Gl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace icosphere;

namespace {

// The bytes in a file of that name that did not exist before: the name is reserved by its
// exclusive creation, so no other file is ever replaced. A failure removes what was created.
ScreenshotResult writeNewFile(const std::string& fileName, const std::vector<unsigned char>& bytes, std::string& error)
{
    const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) return ScreenshotResult::NameTaken;
    if (fd < 0) {
        error = std::string("Failed to open an output file: ") + std::strerror(errno) + ".";
        return ScreenshotResult::Failed;
    }
    size_t done = 0;
    errno = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const int writeErrno = done < bytes.size() ? (errno ? errno : EIO) : 0;
    const bool closed = close(fd) == 0;
    if (writeErrno || !closed) {
        error = std::string("Failed to write the output file: ") + std::strerror(writeErrno ? writeErrno : errno) + ".";
        unlink(fileName.c_str());
        return ScreenshotResult::Failed;
    }
    return ScreenshotResult::Saved;
}

}  // namespace

ScreenshotResult saveFramebufferPng(const std::string& fileName, int width, int height, bool replace,
                                    std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "The framebuffer is empty.";
        return ScreenshotResult::Failed;
    }
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    {
        // Rows of 3-byte pixels are packed without padding, whatever the width.
        gl::PixelAlignment packed(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    }

    Image::Picture picture(width, height, 3, std::move(rgb));
    picture.flipRows();   // GL reads bottom-up
    if (replace) {
        if (picture.savePng(fileName.c_str())) return ScreenshotResult::Saved;
        error = picture.getError();
        return ScreenshotResult::Failed;
    }
    std::vector<unsigned char> bytes;
    if (!picture.encodePng(bytes)) {
        error = picture.getError();
        return ScreenshotResult::Failed;
    }
    return writeNewFile(fileName, bytes, error);
}
