// Equirectangular (longitude-latitude) texture coordinates on the icosphere, for pictures such as
// world maps: the viewer's convention, built on the mesh so that no triangle wraps around the map.
#pragma once

#include "IcosphereGenerator.h"  // relative, so that <icosphere/geometry/Equirect.h> compiles too

#include <cstddef>
#include <cstdint>
#include <vector>

namespace icosphere {

class Icosphere;

// The map's coordinates of a point (3 floats, not the origin) into uv (2 floats), as the viewer's
// shader samples an equirectangular picture: u = atan2(x, -y) / 2 pi + 0.5, so longitude 0 (u = 0.5)
// faces -y, the viewer at the start, and east is +x; v = 0.5 - latitude / pi, north (+z) at v = 0,
// the picture's first row, as the mesh's t. The antimeridian (x = 0, y > 0) is u = 0 or 1 by the
// sign of x; the poles (x = y = 0) get u = 0.5.
void equirectTexCoord(const float* position, float* uv);

// The coordinates of one triangle's corners, p0, p1, p2 (3 floats each), into uv (6 floats), so
// that the triangle spans less than half the map: a triangle across the antimeridian has its
// corners west of it (u near 0) moved past u = 1, so its u run from below 1 to a little above (the
// map repeats there, as glTF's default sampler and OBJ viewers repeat it); a corner at a pole takes
// the mean u of the other two, so the cap's triangles each show their own sector of the map's top
// or bottom row instead of all of it (no swirl).
void equirectTriangle(const float* p0, const float* p1, const float* p2, float* uv);

// The same in place on a flat triangle's texture coordinates, for a flat stream.
void equirectTriangle(FlatTriangle& triangle);

// An indexed mesh with equirectangular coordinates, built on a mesh's positions and triangles.
// Triangles are the mesh's, in its order, each with the coordinates equirectTriangle gives it. Its
// vertex k is the mesh's vertex k for every k below the mesh's count, with the coordinates the
// first triangle to use it gives it; then come the copies the map needs where triangles differ: one
// for a vertex used on both sides of the antimeridian, one for each further triangle at a pole
// vertex. A flat mesh (every triangle with its own vertices) needs no copies.
struct EquirectMesh {
    std::vector<uint32_t> sources;   // for each vertex, the mesh vertex whose position and normal it has
    std::vector<float> texCoords;    // u, v for each vertex
    std::vector<uint32_t> indices;   // three per triangle
};

// positions: 3 floats for each of vertexCount vertices; indices: indexCount entries, a multiple of
// 3, each below vertexCount.
EquirectMesh mapEquirect(const float* positions, uint32_t vertexCount, const uint32_t* indices, size_t indexCount);
EquirectMesh mapEquirect(const Icosphere& mesh);

}  // namespace icosphere
