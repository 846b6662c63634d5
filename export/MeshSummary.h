// What every writer states about the mesh, and the mesh's records turned to the file's axes.
#pragma once

#include "export/MeshSource.h"
#include "export/MeshWriters.h"

#include <charconv>
#include <string>

namespace icosphere {

namespace Export {

// "Icosphere: subdivision 3, flat, radius 1, 1280 triangles": one line, without its newline.
inline std::string describeMesh(const MeshInfo& mesh)
{
    char radius[32];
    char* end = std::to_chars(radius, radius + sizeof radius, mesh.radius).ptr;
    return "Icosphere: subdivision " + std::to_string(mesh.subdivision) + ", " + (mesh.smooth ? "smooth" : "flat") +
           ", radius " + std::string(radius, size_t(end - radius)) + ", " + std::to_string(mesh.triangleCount) +
           " triangles";
}

// -v, but +0 for either zero, so that no "-0" appears in a text file where the mesh has 0.
inline float negated(float v) { return 0.0f - v; }

// A vector of the mesh in the file's axes.
inline void orient(const float* v, UpAxis up, float* out)
{
    if (up == UpAxis::Y) {
        const float x = v[0], y = v[1], z = v[2];
        out[0] = x;
        out[1] = z;
        out[2] = negated(y);
    } else {
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
    }
}

// A record in the file's axes; with tFromBottom, t counted from the picture's bottom row.
inline void orientRecord(const float* record, UpAxis up, bool tFromBottom, float* out)
{
    orient(record, up, out);
    orient(record + 3, up, out + 3);
    out[6] = record[6];
    out[7] = tFromBottom ? 1.0f - record[7] : record[7];
}

// The bounds in the file's axes: exact, since turning the axes only moves and negates numbers.
inline void orientBounds(const MeshInfo& mesh, UpAxis up, float lo[3], float hi[3])
{
    if (up == UpAxis::Y) {
        lo[0] = mesh.lo[0], hi[0] = mesh.hi[0];
        lo[1] = mesh.lo[2], hi[1] = mesh.hi[2];
        lo[2] = negated(mesh.hi[1]), hi[2] = negated(mesh.lo[1]);
    } else {
        for (int k = 0; k < 3; ++k) lo[k] = mesh.lo[k], hi[k] = mesh.hi[k];
    }
}

}  // namespace Export

}  // namespace icosphere
