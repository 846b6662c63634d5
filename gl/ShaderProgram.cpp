// One compile-and-link sequence shared by the sphere's program and the font's.
#include "gl/ShaderProgram.h"

#include "gl/Gl.h"
#include "gl/GlLoader.h"

#include <iostream>

namespace icosphere {

namespace {

const int LOG_SIZE = 2048;   // logs longer than this are printed cut

void compile(GLuint shader, const char* source)
{
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
}

void printCompileLog(GLuint shader, const char* header)
{
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return;
    char log[LOG_SIZE] = {};
    glGetShaderInfoLog(shader, LOG_SIZE, nullptr, log);
    std::cout << header << "\n" << log << std::endl;
}

}  // namespace

unsigned int buildShaderProgram(const char* vertexSource, const char* fragmentSource, bool& linked)
{
    linked = false;
    if (!gl::ensureLoaded()) return 0;
    GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    GLuint program = glCreateProgram();
    compile(vertexShader, vertexSource);
    compile(fragmentShader, fragmentSource);
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);

    // One question to the GL, which waits for the compiler: a program links only if both shaders
    // compiled, so their logs are looked at only when it did not (in a browser each question is a
    // round trip to the GPU process).
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    linked = status == GL_TRUE;
    if (!linked) {
        printCompileLog(vertexShader, "===== Vertex Shader Log =====");
        printCompileLog(fragmentShader, "===== Fragment Shader Log =====");
        char log[LOG_SIZE] = {};
        glGetProgramInfoLog(program, LOG_SIZE, nullptr, log);
        std::cout << "===== GLSL Program Log =====\n" << log << std::endl;
    }
    // Attached shaders live on inside the program until it is deleted.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return program;
}

}  // namespace icosphere
