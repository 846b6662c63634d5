// The GL entry points in a web page: WebGL 2's come with emscripten, so there is nothing to load.
#include "gl/GlLoader.h"

namespace icosphere {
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
