// What the icosphere tests share: the net's steps, whole-mesh snapshots, vector lengths and the
// level-by-level midpoint construction that the builds are compared with.
#pragma once

#include "geometry/Icosphere.h"
#include "geometry/IcosphereGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace icosphere;

namespace icosphere_test {

constexpr float S = 0.0908203125f;   // column step of the texture net
constexpr float T = 0.314453125f;    // band step

template <typename V>
std::string bytesOf(const V* data, size_t count)
{
    return std::string(reinterpret_cast<const char*>(data), count * sizeof(V));
}

// Every array of the mesh as raw bytes, to compare one object with itself bit for bit.
inline std::string snapshot(const Icosphere& s)
{
    return bytesOf(s.getVertices(), s.getVertexCount() * 3) + "|" +
           bytesOf(s.getNormals(), s.getNormalCount() * 3) + "|" +
           bytesOf(s.getTexCoords(), s.getTexCoordCount() * 2) + "|" +
           bytesOf(s.getIndices(), s.getIndexCount()) + "|" +
           bytesOf(s.getLineIndices(), s.getLineIndexCount()) + "|" +
           bytesOf(s.getInterleavedVertices(), s.getInterleavedVertexCount() * 8);
}

// The facets a generator writes for triangles of these records, STL's floats (normal and three
// positions), `stride` bytes apart with `gap` in the bytes between.
inline std::string facetsOf(const MeshVertex* records, size_t triangles, size_t stride, char gap)
{
    std::string out(triangles * stride, gap);
    for (size_t i = 0; i < triangles; ++i, records += 3) {
        std::memcpy(&out[i * stride], records[0].normal, 12);
        for (int k = 0; k < 3; ++k) std::memcpy(&out[i * stride + 12 * (k + 1)], records[k].position, 12);
    }
    return out;
}

// A generator's whole stream of facets in calls of `capacity` triangles, `stride` bytes apart, the
// bytes between left at `gap`.
template <typename Generator> std::string facetStream(Generator& g, size_t capacity, size_t stride, char gap)
{
    std::string out(size_t(g.getTriangleCount()) * stride, gap);
    size_t done = 0;
    while (size_t got = g.facets(&out[done * stride], stride, std::min(capacity, size_t(g.getTriangleCount()) - done)))
        done += got;
    return done == g.getTriangleCount() ? out : "stopped after " + std::to_string(done);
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

// The smallest and largest x, y and z over every vertex a flat stream generates, as bounds.
template <typename Generator> PositionBounds streamedBounds(Generator generator)
{
    PositionBounds b;
    std::fill(b.min, b.min + 3, INFINITY);
    std::fill(b.max, b.max + 3, -INFINITY);
    std::vector<FlatTriangle> batch(4096);
    while (size_t got = generator.next(batch.data(), batch.size()))
        for (size_t i = 0; i < got; ++i)
            for (const MeshVertex& v : batch[i].vertex)
                for (int a = 0; a < 3; ++a) {
                    b.min[a] = std::min(b.min[a], v.position[a]);
                    b.max[a] = std::max(b.max[a], v.position[a]);
                }
    return b;
}

// Floats apart: the number of representable values between a and b (0 and -0 are one).
inline int64_t ulpsApart(float a, float b)
{
    auto ordered = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, 4);
        return i < 0 ? int64_t(INT32_MIN) - i : int64_t(i);
    };
    return std::llabs(ordered(a) - ordered(b));
}

// A mesh as plain arrays.
struct Mesh {
    std::vector<float> vertices, normals, texCoords;
    std::vector<unsigned> indices, lineIndices;
};

inline Mesh meshOf(const Icosphere& s)
{
    return {{s.getVertices(), s.getVertices() + 3 * s.getVertexCount()},
            {s.getNormals(), s.getNormals() + 3 * s.getNormalCount()},
            {s.getTexCoords(), s.getTexCoords() + 2 * s.getTexCoordCount()},
            {s.getIndices(), s.getIndices() + s.getIndexCount()},
            {s.getLineIndices(), s.getLineIndices() + s.getLineIndexCount()}};
}

// The arc midpoint of a and b on the sphere, and the unit vector there, each computed in double
// and rounded once.
inline void arcMiddle(const float* a, const float* b, double radius, float* m, float* n)
{
    double s[3] = {double(a[0]) + b[0], double(a[1]) + b[1], double(a[2]) + b[2]};
    double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (int i = 0; i < 3; ++i) m[i] = float(s[i] * (radius / length));
    double lm = std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1] + double(m[2]) * m[2]);
    for (int i = 0; i < 3; ++i) n[i] = float(m[i] / lm);
}

inline void lineSegments(std::vector<unsigned>& lines, unsigned i1, unsigned i2, unsigned i3, unsigned i4,
                         unsigned i5, unsigned i6)
{
    lines.insert(lines.end(), {i1, i2, i2, i6, i2, i3, i2, i4, i6, i4, i3, i4, i4, i5});
}

// The flat build done the plain way, level by level from the given level-0 mesh: every triangle
// split through its arc midpoints, each child with its own three vertices and face normal.
inline Mesh flatByLevels(Mesh m, int levels, double radius)
{
    for (int level = 0; level < levels; ++level) {
        Mesh next;
        for (size_t j = 0; j < m.indices.size(); j += 3) {
            const float* p[3];
            const float* t[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = &m.vertices[3 * m.indices[j + c]];
                t[c] = &m.texCoords[2 * m.indices[j + c]];
            }
            float mid[3][3], unused[3], u[3][2];
            const int ends[3][2] = {{0, 1}, {1, 2}, {0, 2}};
            for (int e = 0; e < 3; ++e) {
                arcMiddle(p[ends[e][0]], p[ends[e][1]], radius, mid[e], unused);
                for (int i = 0; i < 2; ++i) u[e][i] = (t[ends[e][0]][i] + t[ends[e][1]][i]) * 0.5f;
            }
            const float* children[4][3][2] = {{{p[0], t[0]}, {mid[0], u[0]}, {mid[2], u[2]}},
                                              {{mid[0], u[0]}, {p[1], t[1]}, {mid[1], u[1]}},
                                              {{mid[0], u[0]}, {mid[1], u[1]}, {mid[2], u[2]}},
                                              {{mid[2], u[2]}, {mid[1], u[1]}, {p[2], t[2]}}};
            const unsigned k = unsigned(next.indices.size());
            for (const auto& child : children) {
                const float *a = child[0][0], *b = child[1][0], *c = child[2][0];
                double e1[3], e2[3];
                for (int i = 0; i < 3; ++i) {
                    e1[i] = double(b[i]) - a[i];
                    e2[i] = double(c[i]) - a[i];
                }
                double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                               e1[0] * e2[1] - e1[1] * e2[0]};
                double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (const auto& corner : child) {
                    next.vertices.insert(next.vertices.end(), corner[0], corner[0] + 3);
                    for (int i = 0; i < 3; ++i) next.normals.push_back(float(n[i] / length));
                    next.texCoords.insert(next.texCoords.end(), corner[1], corner[1] + 2);
                    next.indices.push_back(unsigned(next.indices.size()));
                }
            }
            lineSegments(next.lineIndices, k, k + 1, k + 4, k + 5, k + 11, k + 9);
        }
        m = std::move(next);
    }
    return m;
}

// The smooth subdivision done the plain way, level by level from the given level-0 mesh: a
// midpoint is appended unless its texture point is shared and already has a vertex, found in an
// ordered map keyed by the exact texture coordinate.
inline Mesh smoothByLevels(Mesh m, int levels, double radius)
{
    std::map<std::pair<float, float>, unsigned> shared;
    for (unsigned k = 14; k < 22; ++k) shared[{m.texCoords[2 * k], m.texCoords[2 * k + 1]}] = k;
    for (int level = 0; level < levels; ++level) {
        const std::vector<unsigned> parents = std::move(m.indices);
        m.indices.clear();
        m.lineIndices.clear();
        for (size_t j = 0; j < parents.size(); j += 3) {
            const unsigned i[3] = {parents[j], parents[j + 1], parents[j + 2]};
            const int ends[3][2] = {{0, 1}, {1, 2}, {2, 0}};
            unsigned k[3];
            for (int e = 0; e < 3; ++e) {
                const unsigned a = i[ends[e][0]], b = i[ends[e][1]];
                float mid[3], n[3];
                arcMiddle(&m.vertices[3 * a], &m.vertices[3 * b], radius, mid, n);
                const float u[2] = {(m.texCoords[2 * a] + m.texCoords[2 * b]) * 0.5f,
                                    (m.texCoords[2 * a + 1] + m.texCoords[2 * b + 1]) * 0.5f};
                const unsigned next = unsigned(m.texCoords.size() / 2);
                if (Icosphere::isSharedTexCoord(u)) {
                    auto found = shared.emplace(std::make_pair(u[0], u[1]), next);
                    if (!found.second) {
                        k[e] = found.first->second;
                        continue;
                    }
                }
                k[e] = next;
                m.vertices.insert(m.vertices.end(), mid, mid + 3);
                m.normals.insert(m.normals.end(), n, n + 3);
                m.texCoords.insert(m.texCoords.end(), u, u + 2);
            }
            m.indices.insert(m.indices.end(), {i[0], k[0], k[2], k[0], i[1], k[1], k[0], k[1], k[2], k[2], k[1], i[2]});
            lineSegments(m.lineIndices, i[0], k[0], i[1], k[1], i[2], k[2]);
        }
    }
    return m;
}

// What keeps a build from the construction done level by level: counts, orders, indices and
// texture coordinates must agree exactly, positions within 4 units in the last place and normals
// within 2e-5, whatever the compiler makes of the arithmetic.
struct MeshDifferences {
    bool sizes = false;
    unsigned texCoords = 0, indices = 0, lineIndices = 0, positions = 0, normals = 0;
    bool operator==(const MeshDifferences& o) const
    {
        return sizes == o.sizes && texCoords == o.texCoords && indices == o.indices &&
               lineIndices == o.lineIndices && positions == o.positions && normals == o.normals;
    }
};

inline MeshDifferences differences(const Mesh& a, const Mesh& b)
{
    MeshDifferences d;
    if (a.vertices.size() != b.vertices.size() || a.normals.size() != b.normals.size() ||
        a.texCoords.size() != b.texCoords.size() || a.indices.size() != b.indices.size() ||
        a.lineIndices.size() != b.lineIndices.size()) {
        d.sizes = true;
        return d;
    }
    for (size_t i = 0; i < a.texCoords.size(); ++i) d.texCoords += a.texCoords[i] != b.texCoords[i];
    for (size_t i = 0; i < a.indices.size(); ++i) d.indices += a.indices[i] != b.indices[i];
    for (size_t i = 0; i < a.lineIndices.size(); ++i) d.lineIndices += a.lineIndices[i] != b.lineIndices[i];
    for (size_t i = 0; i < a.vertices.size(); ++i) d.positions += ulpsApart(a.vertices[i], b.vertices[i]) > 4;
    for (size_t i = 0; i < a.normals.size(); ++i) d.normals += !(std::fabs(a.normals[i] - b.normals[i]) <= 2e-5f);
    return d;
}

inline void PrintTo(const MeshDifferences& d, std::ostream* os)
{
    *os << (d.sizes ? "sizes differ; " : "") << "texCoords " << d.texCoords << ", indices " << d.indices
        << ", lineIndices " << d.lineIndices << ", positions " << d.positions << ", normals " << d.normals;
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
