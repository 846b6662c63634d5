// The GL entry points in a web page: WebGL 2's come with emscripten, so there is nothing to load.
#include "gl/GlLoader.h"
#include "gl/ShaderProgram.h"

namespace icosphere {

// High precision keeps the lighting and the texture coordinates as the desktop computes them.
const char* const GLSL_PROLOGUE = "#version 300 es\nprecision highp float;\nprecision highp int;\n";

namespace gl {

bool load(FunctionLoader)
{
    return true;
}

bool ensureLoaded()
{
    return true;
}

}  // namespace gl
}  // namespace icosphere
