// Loads the library's own copy of the GL loader when no program has loaded it.
#include "text/GlLoader.h"

#include <glad/gl.h>

namespace icosphere {

void loadGlEntryPoints()
{
    if (!GLAD_GL_VERSION_3_3) gladLoaderLoadGL();
}

}  // namespace icosphere
