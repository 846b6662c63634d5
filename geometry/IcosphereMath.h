// The arithmetic every icosphere build shares: normals, arc and texture midpoints, the net's cut
// lines. Not installed; the public static helpers of Icosphere call these.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace icosphere {

namespace mesh {

// Steps of the texture net: a column is 186 of 2048 pixels, a band 322 of 1024, both exact floats.
constexpr float NET_S = 186.0f / 2048.0f;
constexpr float NET_T = 322.0f / 1024.0f;

// A corner of a triangle being split: its position and its texture point.
struct Corner {
    float p[3];
    float t[2];
};

// A radius every position can be scaled to: positive and finite.
inline bool validRadius(float r)
{
    return std::isfinite(r) && r > 0;
}

// The 12 corners of the icosahedron at this radius, 3 floats each: the north pole, the upper ring
// (azimuths -126 degrees and on by 72), the lower ring (-90 and on), the south pole.
void icosahedronCorners(float radius, float* corners);

inline double length3(const float* p)
{
    double x = p[0], y = p[1], z = p[2];
    return std::sqrt(x * x + y * y + z * z);
}

// Sums, lengths and quotients are carried in double and rounded to float once, when stored.
//
// A face normal is zero only for a triangle degenerate at its own scale: the cross product's
// length against the product of the two edge lengths is the sine of the angle between them, so
// the test means the same at any radius and level. Below a millionth (an angle of about 0.00006
// degrees) the points are collinear up to float rounding.
inline void faceNormal(const float* p1, const float* p2, const float* p3, float* normal)
{
    const double MIN_SINE_SQUARED = 1e-12;
    double ex1 = double(p2[0]) - p1[0], ey1 = double(p2[1]) - p1[1], ez1 = double(p2[2]) - p1[2];
    double ex2 = double(p3[0]) - p1[0], ey2 = double(p3[1]) - p1[1], ez2 = double(p3[2]) - p1[2];
    double nx = ey1 * ez2 - ez1 * ey2;
    double ny = ez1 * ex2 - ex1 * ez2;
    double nz = ex1 * ey2 - ey1 * ex2;
    double squared = nx * nx + ny * ny + nz * nz;
    double edges = (ex1 * ex1 + ey1 * ey1 + ez1 * ez1) * (ex2 * ex2 + ey2 * ey2 + ez2 * ez2);
    if (!(squared > MIN_SINE_SQUARED * edges)) {
        normal[0] = normal[1] = normal[2] = 0.0f;
        return;
    }
    double scale = 1.0 / std::sqrt(squared);
    normal[0] = float(nx * scale);
    normal[1] = float(ny * scale);
    normal[2] = float(nz * scale);
}

// A facet as STL holds it, the normal and then the three positions, 12 floats from out; returns
// where the next facet goes, `stride` bytes on.
inline char* storeFacet(char* out, size_t stride, const float* n, const float* a, const float* b, const float* c)
{
    std::memcpy(out, n, 3 * sizeof(float));
    std::memcpy(out + 12, a, 3 * sizeof(float));
    std::memcpy(out + 24, b, 3 * sizeof(float));
    std::memcpy(out + 36, c, 3 * sizeof(float));
    return out + stride;
}

inline void vertexNormal(const float* p, float* normal)
{
    double scale = 1.0 / length3(p);
    normal[0] = float(p[0] * scale);
    normal[1] = float(p[1] * scale);
    normal[2] = float(p[2] * scale);
}

inline void halfVertex(const float* p1, const float* p2, float length, float* out)
{
    double x = double(p1[0]) + p2[0], y = double(p1[1]) + p2[1], z = double(p1[2]) + p2[2];
    double scale = length / std::sqrt(x * x + y * y + z * z);
    out[0] = float(x * scale);
    out[1] = float(y * scale);
    out[2] = float(z * scale);
}

inline void halfTexCoord(const float* t1, const float* t2, float* out)
{
    out[0] = (t1[0] + t2[0]) * 0.5f;
    out[1] = (t1[1] + t2[1]) * 0.5f;
}

inline Corner middleOf(const Corner& a, const Corner& b, float radius)
{
    Corner m;
    halfVertex(a.p, b.p, radius, m.p);
    halfTexCoord(a.t, b.t, m.t);
    return m;
}

// The steps of Icosphere::isOnLineSegment with the range tests first: they are cheap and reject a
// point for nearly every segment, and the answer, a conjunction of the same tests, is the same.
inline bool onSegment(const float* a, const float* b, const float* c)
{
    const double EPSILON = 0.0001f;
    if ((c[0] > a[0] && c[0] > b[0]) || (c[0] < a[0] && c[0] < b[0])) return false;
    if ((c[1] > a[1] && c[1] > b[1]) || (c[1] < a[1] && c[1] < b[1])) return false;
    double cross = (double(b[0]) - a[0]) * (double(c[1]) - a[1]) -
                   (double(c[0]) - a[0]) * (double(b[1]) - a[1]);
    return !(cross > EPSILON || cross < -EPSILON);
}

// The largest x, y, z (best[0]) and -x, -y, -z (best[1]) over the points added so far, for the
// exact bounds the generators give before they generate anything.
struct Extremes {
    double best[2][3] = {{-INFINITY, -INFINITY, -INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};

    void add(const float* p)
    {
        for (int a = 0; a < 3; ++a) {
            best[0][a] = std::max(best[0][a], double(p[a]));
            best[1][a] = std::max(best[1][a], -double(p[a]));
        }
    }
    // The smallest and largest of each coordinate, 3 floats each.
    void store(float* min, float* max) const
    {
        for (int a = 0; a < 3; ++a) {
            max[a] = float(best[0][a]);
            min[a] = float(-best[1][a]);
        }
    }
};

// True when the texture point lies on none of the net's cut lines, so that a vertex there may be
// shared (Icosphere::isSharedTexCoord). Defined with the cut-line table in IcosphereGenerator.cpp.
bool sharedTexPoint(const float* texCoord);

// The seven segments of a split triangle as Icosphere::addSubLineIndices lists them: corners i1,
// i3, i5 and edge middles i2 (1-2), i4 (2-3), i6 (3-1); the halves of the third edge are left to
// the triangle on its other side. Returns the end of what was written.
template <typename Index>
inline Index* writeSubLines(Index* out, Index i1, Index i2, Index i3, Index i4, Index i5, Index i6)
{
    // Stored one by one: a table built on the stack and copied out in wide loads would wait on
    // its narrow stores every time.
    out[0] = i1, out[1] = i2, out[2] = i2, out[3] = i6, out[4] = i2, out[5] = i3, out[6] = i2;
    out[7] = i4, out[8] = i6, out[9] = i4, out[10] = i3, out[11] = i4, out[12] = i4, out[13] = i5;
    return out + 14;
}

}  // namespace mesh

}  // namespace icosphere
