// The OpenGL 3.3 core entry points for our code: include this, never a loader's or the system's
// GL header. Not installed: the names it defines are for our sources alone.
#pragma once

// The declarations of the GL flavour the build draws with: OpenGL 3.3 core through our table
// (gl/core/GlApi.h); a platform whose GL header declares the functions themselves gives its own
// GlApi.h (the page's WebGL 2, app/web/gl).
#include <GlApi.h>

namespace icosphere {
namespace gl {

// A pixel-store alignment (GL_PACK_ALIGNMENT or GL_UNPACK_ALIGNMENT) set while it lives and put
// back as the program had it: our rows of pixels are unpadded, whatever the program keeps.
class PixelAlignment {
public:
    PixelAlignment(GLenum parameter, GLint alignment) : name(parameter)
    {
        glGetIntegerv(name, &saved);
        glPixelStorei(name, alignment);
    }
    ~PixelAlignment() { glPixelStorei(name, saved); }
    PixelAlignment(const PixelAlignment&) = delete;
    PixelAlignment& operator=(const PixelAlignment&) = delete;

private:
    GLenum name;
    GLint saved = 4;
};

}  // namespace gl
}  // namespace icosphere
