// The desktop platform: an OpenGL 3.3 core context, its entry points through GLFW's resolver.
#include "app/Platform.h"

#include "gl/GlLoader.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

const char* const SHADER_PROLOGUE = "#version 330 core\n";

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
