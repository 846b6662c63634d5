// The OpenGL 3.3 core flavour of gl/Gl.h: every entry point a member of one table in the
// namespace icosphere::gl, filled by gl/GlLoader.h's load() or ensureLoaded(); glad's generated
// header gives the types and constants, names.h the gl* names as calls through the table.
#pragma once

#include <glad/gl.h>
#include <glad/names.h>

namespace icosphere {
namespace gl {

extern GladGLContext entryPoints;

}  // namespace gl
}  // namespace icosphere
