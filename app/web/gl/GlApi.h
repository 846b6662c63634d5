// The page's flavour of gl/Gl.h: WebGL 2 is OpenGL ES 3.0, whose functions come with emscripten
// and need no table. The one desktop call ES spells otherwise is given its desktop name here.
#pragma once

#include <GLES3/gl3.h>

inline void glClearDepth(double depth)
{
    glClearDepthf(GLfloat(depth));
}
