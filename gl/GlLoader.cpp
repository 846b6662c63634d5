// The one table of entry points that every GL call of our code goes through, and its loading.
// glad's functions are compiled into this file alone, with internal linkage.
#define GLAD_API_CALL static
#define GLAD_GL_IMPLEMENTATION
#include "gl/GlLoader.h"

#include "gl/Gl.h"
#include "gl/ShaderProgram.h"

namespace icosphere {
namespace gl {

GladGLContext entryPoints = {};

}  // namespace gl

const char* const GLSL_PROLOGUE = "#version 330 core\n";

namespace gl {

bool load(FunctionLoader loader)
{
    return loader && gladLoadGLContext(&entryPoints, loader) != 0 && entryPoints.VERSION_3_3;
}

bool ensureLoaded()
{
    if (entryPoints.VERSION_3_3) return true;
    // Opened here, glad's loader leaves the library open: what it finds there stays valid.
    if (!glad_gl_dlopen_handle(&entryPoints)) return false;
    return gladLoaderLoadGLContext(&entryPoints) != 0 && entryPoints.VERSION_3_3;
}

}  // namespace gl
}  // namespace icosphere
