// The browser platform: a WebGL 2 context (OpenGL ES 3.0) from emscripten's GLFW, whose entry
// points need no loading, and GLSL ES 3.00 shaders.
#include "app/Platform.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

// GLSL ES has no default precision for floats in fragment shaders; high precision keeps the
// lighting and the texture coordinates as the desktop computes them.
const char* const SHADER_PROLOGUE = "#version 300 es\nprecision highp float;\nprecision highp int;\n";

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
