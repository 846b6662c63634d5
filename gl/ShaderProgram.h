// Compiling and linking a GLSL program with its logs on standard output, for every renderer.
#pragma once

namespace icosphere {

// The first lines of every shader source on this platform: the GLSL version ("#version 330 core"
// on the desktop; "#version 300 es" in a web page, with the float precision GLSL ES needs
// declared), each ended by a line feed. Shader texts are kept without them.
extern const char* const GLSL_PROLOGUE;

// Compiles a vertex and a fragment shader from zero-terminated sources (vertex first) and links
// them into a new program in the current GL context. A failed compile prints
// "===== Vertex Shader Log =====" or "===== Fragment Shader Log =====", a failed link
// "===== GLSL Program Log =====", each followed by the log (at most 2047 characters) on standard
// output; no failure stops the steps. The shader objects are deleted. Returns the program's name,
// kept even when the link failed, and sets linked to the link status. Without a current OpenGL 3.3
// context (gl/GlLoader.h) it returns 0, creates nothing and sets linked to false.
unsigned int buildShaderProgram(const char* vertexSource, const char* fragmentSource, bool& linked);

}  // namespace icosphere
