// What the icosphere tests share: the net's steps, whole-mesh snapshots and vector lengths.
#pragma once

#include "geometry/Icosphere.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace icosphere_test {

constexpr float S = 0.0908203125f;   // column step of the texture net
constexpr float T = 0.314453125f;    // band step

template <typename V>
std::string bytesOf(const V* data, size_t count)
{
    return std::string(reinterpret_cast<const char*>(data), count * sizeof(V));
}

// Every array of the mesh as raw bytes, to compare builds bit for bit.
inline std::string snapshot(const Icosphere& s)
{
    return bytesOf(s.getVertices(), s.getVertexCount() * 3) + "|" +
           bytesOf(s.getNormals(), s.getNormalCount() * 3) + "|" +
           bytesOf(s.getTexCoords(), s.getTexCoordCount() * 2) + "|" +
           bytesOf(s.getIndices(), s.getIndexCount()) + "|" +
           bytesOf(s.getLineIndices(), s.getLineIndexCount()) + "|" +
           bytesOf(s.getInterleavedVertices(), s.getInterleavedVertexCount() * 8);
}

inline double length3(const float* p)
{
    return std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
}

// Vertices that break what every build keeps: on the sphere of its radius, unit normals, and the
// interleaved array holding the attribute arrays' values bit for bit.
struct VertexFaults {
    unsigned offSphere = 0, notUnit = 0, notInterleaved = 0;
};

inline VertexFaults vertexFaults(const Icosphere& s)
{
    const float* v = s.getVertices();
    const float* n = s.getNormals();
    const float* t = s.getTexCoords();
    const float* iv = s.getInterleavedVertices();
    const double radius = s.getRadius();
    VertexFaults faults;
    for (unsigned k = 0; k < s.getVertexCount(); ++k) {
        if (std::fabs(length3(v + 3 * k) - radius) > 1e-6 * radius) ++faults.offSphere;
        if (std::fabs(length3(n + 3 * k) - 1.0) > 1e-6) ++faults.notUnit;
        if (std::memcmp(iv + 8 * k, v + 3 * k, 12) != 0 || std::memcmp(iv + 8 * k + 3, n + 3 * k, 12) != 0 ||
            std::memcmp(iv + 8 * k + 6, t + 2 * k, 8) != 0)
            ++faults.notInterleaved;
    }
    return faults;
}

// An edge by its end positions, bit for bit: across a cut of the net, and between the triangles
// of a flat mesh, one edge of the sphere has different vertex numbers on its two sides.
using Point = std::tuple<float, float, float>;
using Edge = std::pair<Point, Point>;

inline Edge edgeOf(const Icosphere& s, unsigned a, unsigned b)
{
    const float* v = s.getVertices();
    Point pa{v[3 * a], v[3 * a + 1], v[3 * a + 2]}, pb{v[3 * b], v[3 * b + 1], v[3 * b + 2]};
    return pa < pb ? Edge(pa, pb) : Edge(pb, pa);
}

inline std::set<Edge> lineEdges(const Icosphere& s)
{
    std::set<Edge> edges;
    for (unsigned i = 0; i + 1 < s.getLineIndexCount(); i += 2)
        edges.insert(edgeOf(s, s.getLineIndices()[i], s.getLineIndices()[i + 1]));
    return edges;
}

inline std::set<Edge> triangleEdges(const Icosphere& s)
{
    std::set<Edge> edges;
    for (unsigned i = 0; i + 2 < s.getIndexCount(); i += 3) {
        const unsigned* tri = s.getIndices() + i;
        edges.insert(edgeOf(s, tri[0], tri[1]));
        edges.insert(edgeOf(s, tri[1], tri[2]));
        edges.insert(edgeOf(s, tri[2], tri[0]));
    }
    return edges;
}

}  // namespace icosphere_test
