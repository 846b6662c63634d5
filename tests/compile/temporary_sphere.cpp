// Compiled, never run, by the tests of export/CMakeLists.txt: views into a sphere built in the
// same statement would dangle once it ends, so the library's API must refuse to compile them.
#include "export/Weld.h"
#include "geometry/Icosphere.h"

using namespace icosphere;

int main()
{
#if VIEW_OF_A_TEMPORARY == 1
    const Export::MeshArrays mesh = Export::exportedMesh(Icosphere(1, 2, false));
#elif VIEW_OF_A_TEMPORARY == 2
    const Export::MeshArrays mesh(Icosphere(1, 2, false));
#else
    const Icosphere sphere(1, 2, false);
    const Export::MeshArrays mesh = Export::exportedMesh(sphere);
#endif
    return mesh.info().triangleCount == 320 ? 0 : 1;
}
