// What every writer states about the mesh in its header, and the invariants the writers rely on.
#pragma once

#include "geometry/Icosphere.h"

#include <cassert>
#include <charconv>
#include <string>

namespace icosphere {

namespace Export {

// "Icosphere: subdivision 3, flat, radius 1, 1280 triangles": one line, without its newline.
inline std::string describeMesh(const Icosphere& mesh)
{
    char radius[32];
    char* end = std::to_chars(radius, radius + sizeof radius, mesh.getRadius()).ptr;
    return "Icosphere: subdivision " + std::to_string(mesh.getSubdivision()) + ", " +
           (mesh.getSmooth() ? "smooth" : "flat") + ", radius " + std::string(radius, size_t(end - radius)) + ", " +
           std::to_string(mesh.getTriangleCount()) + " triangles";
}

// Floats in one interleaved record: position, normal, texture coordinate.
constexpr int RECORD_FLOATS = 8;

// One interleaved record per vertex, whole triangles, every index below the vertex count.
inline void checkMesh(const Icosphere& mesh)
{
    assert(mesh.getInterleavedStride() == RECORD_FLOATS * 4);
    assert(mesh.getInterleavedVertexCount() == mesh.getVertexCount());
    assert(mesh.getNormalCount() == mesh.getVertexCount() && mesh.getTexCoordCount() == mesh.getVertexCount());
    assert(mesh.getIndexCount() % 3 == 0);
#ifndef NDEBUG
    for (unsigned int i = 0; i < mesh.getIndexCount(); ++i) assert(mesh.getIndices()[i] < mesh.getVertexCount());
#endif
    (void)mesh;
}

}  // namespace Export

}  // namespace icosphere
