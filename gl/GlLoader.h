// Making the OpenGL entry points of our libraries ready for the current context.
#pragma once

namespace icosphere {
namespace gl {

using Function = void (*)();
// A resolver from a GL function's name to its address, such as glfwGetProcAddress.
using FunctionLoader = Function (*)(const char* name);

// Loads the entry points of the current context through the program's resolver. True when a
// context is current and offers OpenGL 3.3 or later. These entry points are our libraries' own:
// a program's loader (glad, GLEW, libepoxy) keeps its own, and neither sees the other's names.
bool load(FunctionLoader loader);
// True when the entry points are ready for OpenGL 3.3; when neither load() nor an earlier call
// made them so, loads them from the system's OpenGL library (libGL.so.1, kept open) for the
// current context. Our libraries call it before their first GL call, so a program need not call
// load() at all. False, with nothing to call, when no 3.3 context is current.
bool ensureLoaded();

}  // namespace gl
}  // namespace icosphere
