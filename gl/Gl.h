// The OpenGL 3.3 core entry points for our code: include this, never a loader's or the system's
// GL header. Not installed: the names it defines are for our sources alone.
#pragma once

// The desktop's entry points are members of one table in the namespace icosphere::gl, filled by
// gl/GlLoader.h's load() or ensureLoaded(); glad's generated header gives the types and constants,
// names.h the gl* names as calls through the table. A platform whose GL header declares the
// functions themselves (WebGL 2 through <GLES3/gl3.h>) includes that here instead.
#ifdef __EMSCRIPTEN__
// A web page's WebGL 2 is OpenGL ES 3.0: its functions come with emscripten and need no table.
// The one desktop call ES spells otherwise is given its desktop name here.
#include <GLES3/gl3.h>

inline void glClearDepth(double depth)
{
    glClearDepthf(GLfloat(depth));
}
#else
#include <glad/gl.h>
#include <glad/names.h>

namespace icosphere {
namespace gl {

extern GladGLContext entryPoints;

}  // namespace gl
}  // namespace icosphere
#endif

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
