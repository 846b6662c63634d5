// The browser platform: a WebGL 2 context (OpenGL ES 3.0) from emscripten's GLFW, whose entry
// points need no loading, and no polygon modes or texture swizzles.
#include "app/viewer/Platform.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

const bool TEXTURE_SWIZZLE = false;

void requestGlContext()
{
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
}

bool loadGlEntryPoints()
{
    return true;
}

bool drawTriangleEdges(int)
{
    return false;
}
