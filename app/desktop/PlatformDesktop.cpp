// The desktop platform: an OpenGL 3.3 core context, its entry points through the gl library.
#include "app/viewer/Platform.h"

#include "gl/Gl.h"
#include "gl/GlLoader.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

const bool TEXTURE_SWIZZLE = true;

void requestGlContext()
{
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
}

bool loadGlEntryPoints()
{
    return icosphere::gl::load(glfwGetProcAddress);
}

bool drawTriangleEdges(int indexCount)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    return true;
}
