// Icosphere mesh building on the processor: flat and smooth builds, subdivision, helpers.
#include "geometry/Icosphere.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Steps of the texture net: a column is 186 of 2048 pixels, a band 322 of 1024, both exact floats.
constexpr float S = 186.0f / 2048.0f;
constexpr float T = 322.0f / 1024.0f;

double length3(const float* p)
{
    double x = p[0], y = p[1], z = p[2];
    return std::sqrt(x * x + y * y + z * z);
}

// The geometry helpers, inlined into the builders so that the square roots and divisions of
// neighbouring triangles overlap; the public static members call the same code.
[[gnu::always_inline]] inline void faceNormal(const float* p1, const float* p2, const float* p3, float* normal)
{
    const double EPSILON = 0.000001f;
    normal[0] = normal[1] = normal[2] = 0.0f;

    double ex1 = double(p2[0]) - p1[0], ey1 = double(p2[1]) - p1[1], ez1 = double(p2[2]) - p1[2];
    double ex2 = double(p3[0]) - p1[0], ey2 = double(p3[1]) - p1[1], ez2 = double(p3[2]) - p1[2];
    double nx = ey1 * ez2 - ez1 * ey2;
    double ny = ez1 * ex2 - ex1 * ez2;
    double nz = ex1 * ey2 - ey1 * ex2;
    double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > EPSILON) {
        double scale = 1.0 / length;
        normal[0] = float(nx * scale);
        normal[1] = float(ny * scale);
        normal[2] = float(nz * scale);
    }
}

[[gnu::always_inline]] inline void vertexNormal(const float* p, float* normal)
{
    double scale = 1.0 / length3(p);
    normal[0] = float(p[0] * scale);
    normal[1] = float(p[1] * scale);
    normal[2] = float(p[2] * scale);
}

[[gnu::always_inline]] inline void halfVertex(const float* p1, const float* p2, float length, float* out)
{
    double x = double(p1[0]) + p2[0], y = double(p1[1]) + p2[1], z = double(p1[2]) + p2[2];
    double scale = length / std::sqrt(x * x + y * y + z * z);
    out[0] = float(x * scale);
    out[1] = float(y * scale);
    out[2] = float(z * scale);
}

// The steps of isOnLineSegment with the range tests first: they are cheap and reject a point for
// nearly every segment, and the answer, a conjunction of the same tests, is the same.
[[gnu::always_inline]] inline bool onSegment(const float* a, const float* b, const float* c)
{
    const double EPSILON = 0.0001f;
    if ((c[0] > a[0] && c[0] > b[0]) || (c[0] < a[0] && c[0] < b[0])) return false;
    if ((c[1] > a[1] && c[1] > b[1]) || (c[1] < a[1] && c[1] < b[1])) return false;
    double cross = (double(b[0]) - a[0]) * (double(c[1]) - a[1]) -
                   (double(c[0]) - a[0]) * (double(b[1]) - a[1]);
    return !(cross > EPSILON || cross < -EPSILON);
}

[[gnu::always_inline]] inline void halfTexCoord(const float* t1, const float* t2, float* out)
{
    out[0] = (t1[0] + t2[0]) * 0.5f;
    out[1] = (t1[1] + t2[1]) * 0.5f;
}

// Output cursors of the flat subdivision's last level, one per array.
struct FlatCursors {
    float* v;
    float* normal;
    float* texCoord;
    float* interleaved;
    unsigned int* index;
    unsigned int* lines;
    unsigned int next;   // number of the next vertex
};

// The flat subdivision holds a point, normal or texture coordinate in the first lanes of four
// floats, the others carrying no meaning. With SSE2 that is one register: two arcs, or two face
// normals, are then computed side by side in the lanes of packed double instructions, each lane
// doing the scalar helper's operations in its order (the packed square root and division are
// correctly rounded like the scalar ones), and the output goes out in 16-byte stores.
#ifdef __SSE2__
using Vec = __m128;

// 3 floats, not reading past them.
inline Vec loadPoint(const float* p)
{
    return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)), _mm_load_ss(p + 2));
}

inline Vec loadTexCoord(const float* t)
{
    return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(t));
}

inline Vec halfTexCoordOf(Vec t1, Vec t2) { return _mm_mul_ps(_mm_add_ps(t1, t2), _mm_set1_ps(0.5f)); }

// The coordinates of p and q widened to double, p in the low lane.
inline void widen(Vec p, Vec q, __m128d& x, __m128d& y, __m128d& z)
{
    __m128 xy = _mm_unpacklo_ps(p, q);   // px qx py qy
    x = _mm_cvtps_pd(xy);
    y = _mm_cvtps_pd(_mm_movehl_ps(xy, xy));
    z = _mm_cvtps_pd(_mm_unpackhi_ps(p, q));
}

// The inverse of widen, rounding to float.
inline void narrow(__m128d x, __m128d y, __m128d z, Vec& p, Vec& q)
{
    __m128 xy = _mm_unpacklo_ps(_mm_cvtpd_ps(x), _mm_cvtpd_ps(y));   // px py qx qy
    __m128 zz = _mm_cvtpd_ps(z);                                      // pz qz 0 0
    p = _mm_movelh_ps(xy, zz);
    q = _mm_shuffle_ps(xy, zz, _MM_SHUFFLE(1, 1, 3, 2));
}

// halfVertex of (a1, b1) and of (a2, b2).
[[gnu::always_inline]] inline void halfVertices(Vec a1, Vec b1, Vec a2, Vec b2, float length, Vec& m1, Vec& m2)
{
    __m128d ax, ay, az, bx, by, bz;
    widen(a1, a2, ax, ay, az);
    widen(b1, b2, bx, by, bz);
    __m128d x = _mm_add_pd(ax, bx), y = _mm_add_pd(ay, by), z = _mm_add_pd(az, bz);
    __m128d squares = _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z));
    __m128d scale = _mm_div_pd(_mm_set1_pd(length), _mm_sqrt_pd(squares));
    narrow(_mm_mul_pd(x, scale), _mm_mul_pd(y, scale), _mm_mul_pd(z, scale), m1, m2);
}

// A lone arc takes both lanes: it costs the divider what a scalar one would.
[[gnu::always_inline]] inline Vec halfVertexOf(Vec a, Vec b, float length)
{
    Vec m, same;
    halfVertices(a, b, a, b, length, m, same);
    return m;
}

// faceNormal of (a0, b0, c0) and of (a1, b1, c1).
[[gnu::always_inline]] inline void faceNormals(Vec a0, Vec b0, Vec c0, Vec a1, Vec b1, Vec c1, Vec& n0, Vec& n1)
{
    const double EPSILON = 0.000001f;
    __m128d ax, ay, az, bx, by, bz, cx, cy, cz;
    widen(a0, a1, ax, ay, az);
    widen(b0, b1, bx, by, bz);
    widen(c0, c1, cx, cy, cz);
    __m128d ex1 = _mm_sub_pd(bx, ax), ey1 = _mm_sub_pd(by, ay), ez1 = _mm_sub_pd(bz, az);
    __m128d ex2 = _mm_sub_pd(cx, ax), ey2 = _mm_sub_pd(cy, ay), ez2 = _mm_sub_pd(cz, az);
    __m128d nx = _mm_sub_pd(_mm_mul_pd(ey1, ez2), _mm_mul_pd(ez1, ey2));
    __m128d ny = _mm_sub_pd(_mm_mul_pd(ez1, ex2), _mm_mul_pd(ex1, ez2));
    __m128d nz = _mm_sub_pd(_mm_mul_pd(ex1, ey2), _mm_mul_pd(ey1, ex2));
    __m128d length = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(nx, nx), _mm_mul_pd(ny, ny)), _mm_mul_pd(nz, nz)));
    // A degenerate lane divides by its tiny length all the same, and the mask then zeroes it.
    __m128d kept = _mm_cmpgt_pd(length, _mm_set1_pd(EPSILON));
    __m128d scale = _mm_div_pd(_mm_set1_pd(1.0), length);
    narrow(_mm_and_pd(kept, _mm_mul_pd(nx, scale)), _mm_and_pd(kept, _mm_mul_pd(ny, scale)),
           _mm_and_pd(kept, _mm_mul_pd(nz, scale)), n0, n1);
}

// vertexNormal of p and of q.
[[gnu::always_inline]] inline void vertexNormals(Vec p, Vec q, Vec& np, Vec& nq)
{
    __m128d x, y, z;
    widen(p, q, x, y, z);
    __m128d length = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z)));
    __m128d scale = _mm_div_pd(_mm_set1_pd(1.0), length);
    narrow(_mm_mul_pd(x, scale), _mm_mul_pd(y, scale), _mm_mul_pd(z, scale), np, nq);
}

// 3 floats, not writing past them.
inline void storePoint(float* out, Vec p)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(out), p);
    _mm_store_ss(out + 2, _mm_movehl_ps(p, p));
}

// a with its last lane replaced by the first of b.
inline Vec withFirstOf(Vec a, Vec b)
{
    return _mm_shuffle_ps(a, _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0));
}

// Writes the flat subdivision's last level through the cursors.
struct FlatWriter : FlatCursors {

    // One triangle with its face normal n on all three vertices: 9 position floats as 4 + 4 + 1,
    // the same for the normals, 6 texture floats as 4 + 2, and 8 floats per interleaved vertex.
    [[gnu::always_inline]] void triangle(Vec a, Vec b, Vec c, Vec ta, Vec tb, Vec tc, Vec n)
    {
        // The stores may alias anything, so the cursors are read once rather than after each.
        float* pv = v;
        float* pn = normal;
        float* pt = texCoord;
        float* pi = interleaved;
        _mm_storeu_ps(pv, withFirstOf(a, b));
        _mm_storeu_ps(pv + 4, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 2, 1)));
        _mm_store_ss(pv + 8, _mm_movehl_ps(c, c));
        _mm_storeu_ps(pn, _mm_shuffle_ps(n, n, _MM_SHUFFLE(0, 2, 1, 0)));
        _mm_storeu_ps(pn + 4, _mm_shuffle_ps(n, n, _MM_SHUFFLE(1, 0, 2, 1)));
        _mm_store_ss(pn + 8, _mm_movehl_ps(n, n));
        _mm_storeu_ps(pt, _mm_movelh_ps(ta, tb));
        _mm_storel_pi(reinterpret_cast<__m64*>(pt + 4), tc);
        Vec normalAndT = _mm_shuffle_ps(n, n, _MM_SHUFFLE(2, 2, 2, 1));   // ny nz, then s t below
        _mm_storeu_ps(pi, withFirstOf(a, n));
        _mm_storeu_ps(pi + 4, _mm_movelh_ps(normalAndT, ta));
        _mm_storeu_ps(pi + 8, withFirstOf(b, n));
        _mm_storeu_ps(pi + 12, _mm_movelh_ps(normalAndT, tb));
        _mm_storeu_ps(pi + 16, withFirstOf(c, n));
        _mm_storeu_ps(pi + 20, _mm_movelh_ps(normalAndT, tc));
        v = pv + 9;
        normal = pn + 9;
        texCoord = pt + 6;
        interleaved = pi + 24;
    }

    // The 12 vertex numbers of a split's four triangles, and its segments: addSubLineIndices for
    // p1, m12, p2, m23, p3, m13 as the triangles number them.
    void splitIndices()
    {
        alignas(16) static const unsigned int SEGMENTS[16] = {0, 1, 1, 9, 1, 4, 1, 5, 9, 5, 4, 5, 5, 11};
        __m128i k = _mm_set1_epi32(int(next));
        __m128i ramp = _mm_add_epi32(k, _mm_setr_epi32(0, 1, 2, 3));
        __m128i four = _mm_set1_epi32(4);
        unsigned int* pi = index;
        unsigned int* pl = lines;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pi), ramp);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pi + 4), _mm_add_epi32(ramp, four));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pi + 8), _mm_add_epi32(ramp, _mm_add_epi32(four, four)));
        const __m128i* segments = reinterpret_cast<const __m128i*>(SEGMENTS);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pl), _mm_add_epi32(k, _mm_load_si128(segments)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pl + 4), _mm_add_epi32(k, _mm_load_si128(segments + 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pl + 8), _mm_add_epi32(k, _mm_load_si128(segments + 2)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pl + 12), _mm_add_epi32(k, _mm_load_si128(segments + 3)));
        index = pi + 12;
        lines = pl + 14;
        next += 12;
    }
};
#else
struct Vec {
    float f[4];
};

inline Vec loadPoint(const float* p) { return Vec{{p[0], p[1], p[2], 0.0f}}; }
inline Vec loadTexCoord(const float* t) { return Vec{{t[0], t[1], 0.0f, 0.0f}}; }

inline Vec halfTexCoordOf(const Vec& t1, const Vec& t2)
{
    Vec u{};
    halfTexCoord(t1.f, t2.f, u.f);
    return u;
}

[[gnu::always_inline]] inline Vec halfVertexOf(const Vec& a, const Vec& b, float length)
{
    Vec m{};
    halfVertex(a.f, b.f, length, m.f);
    return m;
}

[[gnu::always_inline]] inline void halfVertices(const Vec& a1, const Vec& b1, const Vec& a2, const Vec& b2,
                                                float length, Vec& m1, Vec& m2)
{
    m1 = halfVertexOf(a1, b1, length);
    m2 = halfVertexOf(a2, b2, length);
}

[[gnu::always_inline]] inline void faceNormals(const Vec& a0, const Vec& b0, const Vec& c0,
                                               const Vec& a1, const Vec& b1, const Vec& c1, Vec& n0, Vec& n1)
{
    n0 = Vec{};
    n1 = Vec{};
    faceNormal(a0.f, b0.f, c0.f, n0.f);
    faceNormal(a1.f, b1.f, c1.f, n1.f);
}

[[gnu::always_inline]] inline void vertexNormals(const Vec& p, const Vec& q, Vec& np, Vec& nq)
{
    np = Vec{};
    nq = Vec{};
    vertexNormal(p.f, np.f);
    vertexNormal(q.f, nq.f);
}

inline void storePoint(float* out, const Vec& p) { std::memcpy(out, p.f, 3 * sizeof(float)); }

// Writes the flat subdivision's last level through the cursors.
struct FlatWriter : FlatCursors {

    // One triangle with its face normal n on all three vertices.
    [[gnu::always_inline]] void triangle(const Vec& a, const Vec& b, const Vec& c,
                                         const Vec& ta, const Vec& tb, const Vec& tc, const Vec& n)
    {
        vertex(a.f, ta.f, n.f);
        vertex(b.f, tb.f, n.f);
        vertex(c.f, tc.f, n.f);
    }

    // Element by element: a block copy would make the compiler reload the cursors after it.
    [[gnu::always_inline]] void vertex(const float* p, const float* t, const float* n)
    {
        v[0] = interleaved[0] = p[0];
        v[1] = interleaved[1] = p[1];
        v[2] = interleaved[2] = p[2];
        normal[0] = interleaved[3] = n[0];
        normal[1] = interleaved[4] = n[1];
        normal[2] = interleaved[5] = n[2];
        texCoord[0] = interleaved[6] = t[0];
        texCoord[1] = interleaved[7] = t[1];
        v += 3;
        normal += 3;
        texCoord += 2;
        interleaved += 8;
    }

    // The 12 vertex numbers of a split's four triangles, and its segments: addSubLineIndices for
    // p1, m12, p2, m23, p3, m13 as the triangles number them.
    void splitIndices()
    {
        unsigned int k = next;
        for (unsigned int i = 0; i < 12; ++i) *index++ = k + i;
        const unsigned int segments[] = {k, k + 1, k + 1, k + 9, k + 1, k + 4, k + 1, k + 5,
                                         k + 9, k + 5, k + 4, k + 5, k + 5, k + 11};
        for (unsigned int line : segments) *lines++ = line;
        next += 12;
    }
};
#endif

// The last level for N sibling splits, each given by its corners and their texture coordinates,
// 3 per split: first all their arcs, then all their face normals, then the output. The pairs of
// one stage do not wait on each other, so the divider takes them back to back.
template <int N>
[[gnu::always_inline]] inline void writeSplits(FlatWriter& out, const Vec* corners, const Vec* texCoords, float radius)
{
    // A split's points: corners 1, 2, 3, then the middles of 1-2, 2-3 and 1-3.
    static const int ARCS[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    static const int TRIANGLES[4][3] = {{0, 3, 5}, {3, 1, 4}, {3, 4, 5}, {5, 4, 2}};
    Vec p[N][6], t[N][6];
    for (int s = 0; s < N; ++s)
        for (int c = 0; c < 3; ++c) {
            p[s][c] = corners[3 * s + c];
            t[s][c] = texCoords[3 * s + c];
        }
    // Arc a of the list is arc a % 3 of split a / 3, and arcs go two to a call; with N = 1 the
    // lone last one takes both lanes. The stages are unrolled so that the tables pick registers
    // (GCC keeps the loops at -O2, and then loads every operand through them).
#pragma GCC unroll 8
    for (int a = 0; a < 3 * N; a += 2) {
        int b = std::min(a + 1, 3 * N - 1);
        const int* ea = ARCS[a % 3];
        const int* eb = ARCS[b % 3];
        halfVertices(p[a / 3][ea[0]], p[a / 3][ea[1]], p[b / 3][eb[0]], p[b / 3][eb[1]], radius,
                     p[a / 3][3 + a % 3], p[b / 3][3 + b % 3]);
    }
    for (int s = 0; s < N; ++s)
        for (int e = 0; e < 3; ++e) t[s][3 + e] = halfTexCoordOf(t[s][ARCS[e][0]], t[s][ARCS[e][1]]);
    Vec n[N][4];
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s)
        for (int i = 0; i < 4; i += 2) {
            const int* a = TRIANGLES[i];
            const int* b = TRIANGLES[i + 1];
            faceNormals(p[s][a[0]], p[s][a[1]], p[s][a[2]], p[s][b[0]], p[s][b[1]], p[s][b[2]], n[s][i], n[s][i + 1]);
        }
    for (int s = 0; s < N; ++s) {
        for (int i = 0; i < 4; ++i) {
            const int* c = TRIANGLES[i];
            out.triangle(p[s][c[0]], p[s][c[1]], p[s][c[2]], t[s][c[0]], t[s][c[1]], t[s][c[2]], n[s][i]);
        }
        out.splitIndices();
    }
}

// Splits (p1, p2, p3) `levels` times onto the sphere of the given radius, writing the last
// level's triangles and line segments.
void splitFlat(FlatWriter& out, Vec p1, Vec p2, Vec p3, Vec t1, Vec t2, Vec t3, float radius, int levels)
{
    if (levels == 1) {
        const Vec corners[] = {p1, p2, p3}, texCoords[] = {t1, t2, t3};
        writeSplits<1>(out, corners, texCoords, radius);
        return;
    }
    Vec m12, m23;
    halfVertices(p1, p2, p2, p3, radius, m12, m23);
    Vec m13 = halfVertexOf(p1, p3, radius);
    Vec u12 = halfTexCoordOf(t1, t2), u23 = halfTexCoordOf(t2, t3), u13 = halfTexCoordOf(t1, t3);
    if (levels == 2) {
        // The children in the order of the recursion below.
        const Vec corners[] = {p1, m12, m13, m12, p2, m23, m12, m23, m13, m13, m23, p3};
        const Vec texCoords[] = {t1, u12, u13, u12, t2, u23, u12, u23, u13, u13, u23, t3};
        writeSplits<4>(out, corners, texCoords, radius);
        return;
    }
    splitFlat(out, p1, m12, m13, t1, u12, u13, radius, levels - 1);
    splitFlat(out, m12, p2, m23, u12, t2, u23, radius, levels - 1);
    splitFlat(out, m12, m23, m13, u12, u23, u13, radius, levels - 1);
    splitFlat(out, m13, m23, p3, u13, u23, t3, radius, levels - 1);
}

}  // namespace

Icosphere::Icosphere(float r, int level, bool smoothShading)
    : radius(r), subdivision(level), smooth(smoothShading), interleavedStride(32)
{
    buildVertices();
}

void Icosphere::setRadius(float r)
{
    radius = r;
    updateRadius();
}

void Icosphere::setSubdivision(int level)
{
    subdivision = level;
    buildVertices();
}

void Icosphere::setSmooth(bool smoothShading)
{
    if (smooth == smoothShading) return;
    smooth = smoothShading;
    buildVertices();
}

void Icosphere::buildVertices()
{
    if (smooth)
        buildVerticesSmooth();
    else
        buildVerticesFlat();
}

void Icosphere::reverseNormals()
{
    for (float& n : normals) n = -n;
    for (size_t i = 0; i < interleavedVertices.size(); i += 8) {
        interleavedVertices[i + 3] = -interleavedVertices[i + 3];
        interleavedVertices[i + 4] = -interleavedVertices[i + 4];
        interleavedVertices[i + 5] = -interleavedVertices[i + 5];
    }
    for (size_t i = 0; i + 2 < indices.size(); i += 3) std::swap(indices[i], indices[i + 2]);
}

void Icosphere::printSelf() const
{
    std::cout << "===== Icosphere =====\n"
              << "        Radius: " << double(radius) << "\n"
              << "   Subdivision: " << subdivision << "\n"
              << "    Smoothness: " << (smooth ? "true" : "false") << "\n"
              << "Triangle Count: " << getTriangleCount() << "\n"
              << "   Index Count: " << getIndexCount() << "\n"
              << "  Vertex Count: " << getVertexCount() << "\n"
              << "  Normal Count: " << getNormalCount() << "\n"
              << "TexCoord Count: " << getTexCoordCount() << std::endl;
}

// --- helpers ---------------------------------------------------------------------------------

void Icosphere::computeFaceNormal(const float* p1, const float* p2, const float* p3, float* normal)
{
    faceNormal(p1, p2, p3, normal);
}

void Icosphere::computeVertexNormal(const float* p, float* normal)
{
    vertexNormal(p, normal);
}

float Icosphere::computeScaleForLength(const float* p, float length)
{
    return float(length / length3(p));
}

void Icosphere::computeHalfVertex(const float* p1, const float* p2, float length, float* out)
{
    halfVertex(p1, p2, length, out);
}

void Icosphere::computeHalfTexCoord(const float* t1, const float* t2, float* out)
{
    halfTexCoord(t1, t2, out);
}

bool Icosphere::isOnLineSegment(const float* a, const float* b, const float* c)
{
    return onSegment(a, b, c);
}

namespace {

// The cut lines of the net in units of 1/11 (s) and 1/3 (t), each a single-precision product;
// they run close to, not along, the net the texture coordinates form. Start point first.
constexpr float U = 1.0f / 11.0f;
constexpr float W = 1.0f / 3.0f;
constexpr float SEGMENTS[20][4] = {
    {U, 0, 0, W},              {U, 0, 2 * U, W},
    {3 * U, 0, 2 * U, W},      {3 * U, 0, 4 * U, W},
    {5 * U, 0, 4 * U, W},      {5 * U, 0, 6 * U, W},
    {7 * U, 0, 6 * U, W},      {7 * U, 0, 8 * U, W},
    {9 * U, 0, 8 * U, W},      {9 * U, 0, 1, 2 * W},
    {0, W, 2 * U, 1},          {3 * U, 2 * W, 2 * U, 1},
    {3 * U, 2 * W, 4 * U, 1},  {5 * U, 2 * W, 4 * U, 1},
    {5 * U, 2 * W, 6 * U, 1},  {7 * U, 2 * W, 6 * U, 1},
    {7 * U, 2 * W, 8 * U, 1},  {9 * U, 2 * W, 8 * U, 1},
    {9 * U, 2 * W, 10 * U, 1}, {1, 2 * W, 10 * U, 1},
};

// Which segments may hold a point of each cell of a grid over the unit square: those whose box
// (the range tests of the on-segment test) meets the cell and whose band of tolerance about the
// line reaches it. The cross product is affine in the point, so over a cell it lies between its
// values at the corners; the margin covers the rounding of the test's own arithmetic many times
// over. A point's cell is found exactly (scaling by a power of two is exact), so only the
// segments of its cell can hold it, and most cells have none.
constexpr int GRID = 64;

constexpr int cellOf(float x)
{
    return x >= 1 ? GRID - 1 : int(x * GRID);
}

struct SegmentGrid {
    uint32_t cells[GRID][GRID] = {};   // [s cell][t cell], bit i for segment i
};

constexpr double crossAt(const float* g, double s, double t)
{
    return (double(g[2]) - g[0]) * (t - g[1]) - (s - g[0]) * (double(g[3]) - g[1]);
}

constexpr SegmentGrid makeGrid()
{
    const double REACH = double(0.0001f) + 1e-9;
    SegmentGrid grid;
    for (int i = 0; i < 20; ++i) {
        const float* g = SEGMENTS[i];
        int s0 = cellOf(g[0] < g[2] ? g[0] : g[2]), s1 = cellOf(g[0] < g[2] ? g[2] : g[0]);
        int t0 = cellOf(g[1] < g[3] ? g[1] : g[3]), t1 = cellOf(g[1] < g[3] ? g[3] : g[1]);
        for (int cs = s0; cs <= s1; ++cs)
            for (int ct = t0; ct <= t1; ++ct) {
                double low = 1e300, high = -1e300;
                for (int corner = 0; corner < 4; ++corner) {
                    double c = crossAt(g, double(cs + corner % 2) / GRID, double(ct + corner / 2) / GRID);
                    low = c < low ? c : low;
                    high = c > high ? c : high;
                }
                if (low <= REACH && high >= -REACH) grid.cells[cs][ct] |= 1u << i;
            }
    }
    return grid;
}

// Constant-initialised: spheres built during static initialisation elsewhere can rely on it.
constexpr SegmentGrid SEGMENT_GRID = makeGrid();

[[gnu::always_inline]] inline bool sharedTexCoord(const float* texCoord)
{
    const float s = texCoord[0], t = texCoord[1];
    uint32_t candidates;
    if (s >= 0 && s <= 1 && t >= 0 && t <= 1)
        candidates = SEGMENT_GRID.cells[cellOf(s)][cellOf(t)];
    else if (s == s && t == t)
        return true;   // outside every segment's range
    else
        candidates = 0xFFFFFu;   // a NaN passes the range tests, so it is tried on all
    // Segments in order; the first that holds the point ends the search.
    for (; candidates; candidates &= candidates - 1) {
        const float* g = SEGMENTS[__builtin_ctz(candidates)];
        if (onSegment(g, g + 2, texCoord)) return false;
    }
    return true;
}

}  // namespace

bool Icosphere::isSharedTexCoord(const float* texCoord)
{
    return sharedTexCoord(texCoord);
}

// --- shared index map ------------------------------------------------------------------------

void Icosphere::SharedIndexMap::clear()
{
    std::vector<Slot>().swap(slots);
    count = 0;
    shift = 64;
}

void Icosphere::SharedIndexMap::reserve(size_t entries)
{
    // At most half full keeps the linear probes short.
    size_t capacity = 16;
    while (capacity < 2 * entries) capacity *= 2;
    if (capacity > slots.size()) grow(capacity);
}

void Icosphere::SharedIndexMap::grow(size_t capacity)
{
    std::vector<Slot> old(capacity, Slot{0, NONE});
    old.swap(slots);
    shift = 64;
    for (size_t c = capacity; c > 1; c /= 2) --shift;
    size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.index == NONE) continue;
        size_t i = slotOf(slot.key);
        while (slots[i].index != NONE) i = (i + 1) & mask;
        slots[i] = slot;
    }
}

unsigned int Icosphere::SharedIndexMap::insert(float s, float t, unsigned int index)
{
    if (2 * (count + 1) > slots.size()) grow(slots.empty() ? 16 : 2 * slots.size());
    uint64_t key = keyOf(s, t);
    size_t mask = slots.size() - 1;
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (slot.index == NONE) {
            slot = Slot{key, index};
            ++count;
            return index;
        }
        if (slot.key == key) return slot.index;
    }
}

unsigned int Icosphere::SharedIndexMap::find(float s, float t) const
{
    if (slots.empty()) return NONE;
    uint64_t key = keyOf(s, t);
    size_t mask = slots.size() - 1;
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
        if (slots[i].index == NONE) return NONE;
        if (slots[i].key == key) return slots[i].index;
    }
}

std::vector<Icosphere::SharedIndexMap::Entry> Icosphere::SharedIndexMap::entries() const
{
    std::vector<Entry> all;
    for (const Slot& slot : slots) {
        if (slot.index == NONE) continue;
        float st[2];
        uint32_t sb = uint32_t(slot.key >> 32), tb = uint32_t(slot.key);
        std::memcpy(&st[0], &sb, 4);
        std::memcpy(&st[1], &tb, 4);
        all.push_back(Entry{st[0], st[1], slot.index});
    }
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return a.s < b.s || (!(b.s < a.s) && a.t < b.t);
    });
    return all;
}

// --- appending -------------------------------------------------------------------------------

void Icosphere::addVertex(float x, float y, float z)
{
    vertices.push_back(x);
    vertices.push_back(y);
    vertices.push_back(z);
}

void Icosphere::addNormal(float nx, float ny, float nz)
{
    normals.push_back(nx);
    normals.push_back(ny);
    normals.push_back(nz);
}

void Icosphere::addTexCoord(float s, float t)
{
    texCoords.push_back(s);
    texCoords.push_back(t);
}

void Icosphere::addVertices(const float* a, const float* b, const float* c)
{
    vertices.insert(vertices.end(), a, a + 3);
    vertices.insert(vertices.end(), b, b + 3);
    vertices.insert(vertices.end(), c, c + 3);
}

void Icosphere::addNormals(const float* a, const float* b, const float* c)
{
    normals.insert(normals.end(), a, a + 3);
    normals.insert(normals.end(), b, b + 3);
    normals.insert(normals.end(), c, c + 3);
}

void Icosphere::addTexCoords(const float* a, const float* b, const float* c)
{
    texCoords.insert(texCoords.end(), a, a + 2);
    texCoords.insert(texCoords.end(), b, b + 2);
    texCoords.insert(texCoords.end(), c, c + 2);
}

void Icosphere::addIndices(unsigned int i1, unsigned int i2, unsigned int i3)
{
    indices.push_back(i1);
    indices.push_back(i2);
    indices.push_back(i3);
}

void Icosphere::addSubLineIndices(unsigned int i1, unsigned int i2, unsigned int i3,
                                  unsigned int i4, unsigned int i5, unsigned int i6)
{
    const unsigned int lines[] = {i1, i2, i2, i6, i2, i3, i2, i4, i6, i4, i3, i4, i4, i5};
    lineIndices.insert(lineIndices.end(), lines, lines + 14);
}

unsigned int Icosphere::addSubVertexAttribs(const float* v, const float* n, const float* t)
{
    unsigned int index = (unsigned int)(texCoords.size() / 2);
    if (isSharedTexCoord(t)) {
        // One lookup: registers the number the vertex is about to get, or finds the earlier one.
        unsigned int found = sharedIndices.insert(t[0], t[1], index);
        if (found != index) return found;
    }
    appendVertex(v, n, t);
    return index;
}

void Icosphere::appendVertex(const float* v, const float* n, const float* t)
{
    addVertex(v[0], v[1], v[2]);
    addNormal(n[0], n[1], n[2]);
    addTexCoord(t[0], t[1]);
}

void Icosphere::buildInterleavedVertices()
{
    FloatArray().swap(interleavedVertices);
    size_t count = vertices.size() / 3;
    interleavedVertices.resize(count * 8);
    float* out = interleavedVertices.data();
    const float* v = vertices.data();
    const float* n = normals.data();
    const float* t = texCoords.data();
    for (size_t k = 0; k < count; ++k, out += 8, v += 3, n += 3, t += 2) {
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
        out[3] = n[0];
        out[4] = n[1];
        out[5] = n[2];
        out[6] = t[0];
        out[7] = t[1];
    }
}

void Icosphere::updateRadius()
{
    float scale = computeScaleForLength(vertices.data(), radius);
    size_t count = vertices.size() / 3;
    for (size_t k = 0; k < count; ++k) {
        for (int i = 0; i < 3; ++i) {
            vertices[3 * k + i] *= scale;
            interleavedVertices[8 * k + i] *= scale;
        }
    }
}

// --- base icosahedron and flat build ---------------------------------------------------------

std::vector<float> Icosphere::computeIcosahedronVertices() const
{
    // Ring elevation atan(1/2): z = r sin, h = r cos. Azimuths step by 72 degrees, the lower ring
    // turned 36 degrees against the upper one.
    const float H_ANGLE = 1.2566371f;
    double z = double(radius) * 0.4472136f;
    double h = double(radius) * 0.8944272f;
    float upperAngle = -2.1991148f;
    float lowerAngle = -1.5707964f;

    std::vector<float> corners(36);
    corners[2] = radius;
    for (int i = 1; i <= 5; ++i) {
        float* upper = &corners[i * 3];
        float* lower = &corners[(i + 5) * 3];
        upper[0] = float(h * std::cos(double(upperAngle)));
        upper[1] = float(h * std::sin(double(upperAngle)));
        upper[2] = float(z);
        lower[0] = float(h * std::cos(double(lowerAngle)));
        lower[1] = float(h * std::sin(double(lowerAngle)));
        lower[2] = float(-z);
        upperAngle += H_ANGLE;
        lowerAngle += H_ANGLE;
    }
    corners[35] = -radius;
    return corners;
}

// Frees the storage of the attribute and index arrays, not only their contents.
void Icosphere::releaseArrays()
{
    FloatArray().swap(vertices);
    FloatArray().swap(normals);
    FloatArray().swap(texCoords);
    IndexArray().swap(indices);
    IndexArray().swap(lineIndices);
}

void Icosphere::buildVerticesFlat()
{
    // Vertex numbers are 32-bit: a level whose 60 * 4^n vertices they cannot count could never be
    // built. It fails as exhausted memory would, before the mesh there is touched.
    uint64_t vertexCount = 60;
    for (int level = 1; level <= subdivision; ++level) {
        vertexCount *= 4;
        if (vertexCount > UINT32_MAX) throw std::bad_alloc();
    }

    std::vector<float> corners = computeIcosahedronVertices();

    releaseArrays();

    const float* c = corners.data();
    float n[3];
    for (unsigned int i = 1; i <= 5; ++i) {
        unsigned int g = 12 * (i - 1);
        const float* u = c + i * 3;
        const float* u2 = c + (i < 5 ? i + 1 : 1) * 3;
        const float* l = c + (i + 5) * 3;
        const float* l2 = c + (i < 5 ? i + 6 : 6) * 3;
        const float* north = c;
        const float* south = c + 33;
        float fi = float(i);
        const float ta[] = {(2 * fi - 1) * S, 0};
        const float tb[] = {(2 * fi - 2) * S, T};
        const float tc[] = {2 * fi * S, T};
        const float td[] = {(2 * fi - 1) * S, 2 * T};
        const float te[] = {(2 * fi + 1) * S, 2 * T};
        const float tf[] = {2 * fi * S, 3 * T};

        faceNormal(north, u, u2, n);
        addVertices(north, u, u2);
        addNormals(n, n, n);
        addTexCoords(ta, tb, tc);
        addIndices(g, g + 1, g + 2);

        faceNormal(u, l, u2, n);
        addVertices(u, l, u2);
        addNormals(n, n, n);
        addTexCoords(tb, td, tc);
        addIndices(g + 3, g + 4, g + 5);

        faceNormal(u2, l, l2, n);
        addVertices(u2, l, l2);
        addNormals(n, n, n);
        addTexCoords(tc, td, te);
        addIndices(g + 6, g + 7, g + 8);

        faceNormal(l, south, l2, n);
        addVertices(l, south, l2);
        addNormals(n, n, n);
        addTexCoords(td, tf, te);
        addIndices(g + 9, g + 10, g + 11);

        const unsigned int lines[] = {g, g + 1, g + 3, g + 4, g + 3, g + 5,
                                      g + 4, g + 5, g + 9, g + 10, g + 9, g + 11};
        lineIndices.insert(lineIndices.end(), lines, lines + 12);
    }

    if (subdivision > 0)
        subdivideVerticesFlat();
    else
        buildInterleavedVertices();
}

void Icosphere::subdivideVerticesFlat()
{
    if (subdivision <= 0) return;

    uint64_t parents = indices.size() / 3;
    for (int level = 1; level < subdivision; ++level) parents *= 4;

    // Level n lists the children of level n - 1 triangle by triangle, so the last level is the
    // depth-first order of the splits: it is written straight from the current mesh, without
    // keeping the levels in between, into arrays sized once.
    FloatArray prevVertices, prevTexCoords;
    IndexArray prevIndices;
    prevVertices.swap(vertices);
    prevTexCoords.swap(texCoords);
    prevIndices.swap(indices);
    FloatArray().swap(normals);
    IndexArray().swap(lineIndices);
    size_t triangles = size_t(parents) * 4;
    vertices.resize(triangles * 9);
    normals.resize(triangles * 9);
    texCoords.resize(triangles * 6);
    indices.resize(triangles * 3);
    lineIndices.resize(size_t(parents) * 14);
    FloatArray().swap(interleavedVertices);
    interleavedVertices.resize(triangles * 24);

    FlatWriter out{{vertices.data(), normals.data(), texCoords.data(), interleavedVertices.data(),
                    indices.data(), lineIndices.data(), 0}};
    for (size_t j = 0; j < prevIndices.size(); j += 3) {
        unsigned int i1 = prevIndices[j], i2 = prevIndices[j + 1], i3 = prevIndices[j + 2];
        splitFlat(out, loadPoint(&prevVertices[3 * i1]), loadPoint(&prevVertices[3 * i2]),
                  loadPoint(&prevVertices[3 * i3]), loadTexCoord(&prevTexCoords[2 * i1]),
                  loadTexCoord(&prevTexCoords[2 * i2]), loadTexCoord(&prevTexCoords[2 * i3]), radius, subdivision);
    }
}

// --- smooth build ----------------------------------------------------------------------------

void Icosphere::buildVerticesSmooth()
{
    std::vector<float> corners = computeIcosahedronVertices();

    releaseArrays();
    sharedIndices.clear();

    const float* c = corners.data();
    for (int i = 0; i < 5; ++i) {
        addVertex(c[0], c[1], c[2]);
        addNormal(0, 0, 1);
        addTexCoord(float(2 * i + 1) * S, 0);
    }
    for (int i = 0; i < 5; ++i) {
        addVertex(c[33], c[34], c[35]);
        addNormal(0, 0, -1);
        addTexCoord(float(2 * i + 2) * S, 3 * T);
    }

    // Vertex table rows 10 to 21: corner, s in units of S, t in units of T. The seam corners 1
    // and 6 appear twice, once on each edge of the net; the rest once, shared by their five faces.
    struct Row { int corner, s, t; };
    static const Row rows[] = {
        {1, 0, 1}, {1, 10, 1}, {6, 1, 2}, {6, 11, 2},
        {2, 2, 1}, {3, 4, 1}, {4, 6, 1}, {5, 8, 1},
        {7, 3, 2}, {8, 5, 2}, {9, 7, 2}, {10, 9, 2},
    };
    float n[3];
    for (const Row& row : rows) {
        const float* p = c + row.corner * 3;
        computeVertexNormal(p, n);
        addVertex(p[0], p[1], p[2]);
        addNormal(n[0], n[1], n[2]);
        float s = float(row.s) * S, t = float(row.t) * T;
        addTexCoord(s, t);
        if (row.corner != 1 && row.corner != 6)
            sharedIndices.insert(s, t, (unsigned int)(texCoords.size() / 2 - 1));
    }

    static const unsigned int triangles[] = {
        0, 10, 14,   1, 14, 15,   2, 15, 16,   3, 16, 17,   4, 17, 11,
        10, 12, 14,  12, 18, 14,  14, 18, 15,  18, 19, 15,  15, 19, 16,
        19, 20, 16,  16, 20, 17,  20, 21, 17,  17, 21, 11,  21, 13, 11,
        5, 18, 12,   6, 19, 18,   7, 20, 19,   8, 21, 20,   9, 13, 21,
    };
    for (int i = 0; i < 60; i += 3) addIndices(triangles[i], triangles[i + 1], triangles[i + 2]);

    static const unsigned int lines[] = {
        0, 10,  1, 14,  2, 15,  3, 16,  4, 17,
        10, 14,  14, 15,  15, 16,  16, 17,  17, 11,
        10, 12,  12, 14,  14, 18,  18, 15,  15, 19,  19, 16,  16, 20,  20, 17,  17, 21,  21, 11,
        12, 18,  18, 19,  19, 20,  20, 21,  21, 13,
        5, 12,  6, 18,  7, 19,  8, 20,  9, 21,
    };
    lineIndices.insert(lineIndices.end(), lines, lines + 60);

    subdivideVerticesSmooth();
    buildInterleavedVertices();
}

namespace {

// The positions and normals of vertices first, first + 1, ...: the middles of the arcs whose end
// vertices `ends` lists in pairs. Two arcs go to a call, and the calls do not wait on each other.
void writeArcMiddles(float* vertices, float* normals, size_t first, const std::vector<unsigned int>& ends,
                     float radius)
{
    const size_t count = ends.size() / 2;
    float* v = vertices + 3 * first;
    float* n = normals + 3 * first;
    size_t i = 0;
    for (; i + 2 <= count; i += 2, v += 6, n += 6) {
        const unsigned int* e = &ends[2 * i];
        Vec m1, m2, n1, n2;
        halfVertices(loadPoint(vertices + 3 * e[0]), loadPoint(vertices + 3 * e[1]), loadPoint(vertices + 3 * e[2]),
                     loadPoint(vertices + 3 * e[3]), radius, m1, m2);
        vertexNormals(m1, m2, n1, n2);
        storePoint(v, m1);
        storePoint(v + 3, m2);
        storePoint(n, n1);
        storePoint(n + 3, n2);
    }
    if (i < count) {
        const unsigned int* e = &ends[2 * i];
        Vec m = halfVertexOf(loadPoint(vertices + 3 * e[0]), loadPoint(vertices + 3 * e[1]), radius);
        Vec normal, same;
        vertexNormals(m, m, normal, same);
        storePoint(v, m);
        storePoint(n, normal);
    }
}

}  // namespace

void Icosphere::subdivideVerticesSmooth()
{
    if (subdivision <= 0) return;
    // The map ends with about one entry per vertex, 10 * 4^n of them.
    if (subdivision < 12) sharedIndices.reserve(sharedIndices.size() + (size_t(10) << (2 * subdivision)));

    const size_t AHEAD = 8;   // triangles
    IndexArray prevIndices;
    std::vector<unsigned int> arcEnds;   // the end vertices of each vertex a level appends
    for (int level = 1; level <= subdivision; ++level) {
        // The previous level's triangles; both lists are rewritten whole, in place.
        prevIndices.swap(indices);
        size_t parents = prevIndices.size() / 3;
        indices.resize(parents * 12);
        lineIndices.resize(parents * 14);
        // About one new vertex per edge, 3/2 per parent, and some more along the cuts of the net.
        const size_t first = texCoords.size() / 2;
        size_t expected = first + parents * 3 / 2 + parents / 8 + 64;
        texCoords.reserve(expected * 2);
        arcEnds.clear();
        arcEnds.reserve((expected - first) * 2);

        // First the numbering, which the texture coordinates alone decide: addSubVertexAttribs for
        // the three midpoints in order. The positions and normals of the vertices it appends come
        // after, all in one pass (a found vertex would discard them).
        unsigned int* triangle = indices.data();
        unsigned int* lines = lineIndices.data();
        for (size_t j = 0; j < prevIndices.size(); j += 3) {
            // The map is far larger than the caches from level 7 on: its slots are asked for a few
            // triangles ahead, so that several misses are under way at once.
            if (j + 3 * AHEAD + 2 < prevIndices.size()) {
                const unsigned int* ahead = &prevIndices[j + 3 * AHEAD];
                const float* a = &texCoords[2 * ahead[0]];
                const float* b = &texCoords[2 * ahead[1]];
                const float* c = &texCoords[2 * ahead[2]];
                float w[2];
                halfTexCoord(a, b, w);
                sharedIndices.prefetch(w[0], w[1]);
                halfTexCoord(b, c, w);
                sharedIndices.prefetch(w[0], w[1]);
                halfTexCoord(c, a, w);
                sharedIndices.prefetch(w[0], w[1]);
            }
            const unsigned int corner[3] = {prevIndices[j], prevIndices[j + 1], prevIndices[j + 2]};
            // Copies: appending below may move the array.
            float t[3][2], u[3][2];
            for (int c = 0; c < 3; ++c) std::memcpy(t[c], &texCoords[2 * corner[c]], sizeof t[c]);
            halfTexCoord(t[0], t[1], u[0]);
            halfTexCoord(t[1], t[2], u[1]);
            halfTexCoord(t[2], t[0], u[2]);

            bool shared[3];
            for (int e = 0; e < 3; ++e) shared[e] = sharedTexCoord(u[e]);
            static const int ENDS[3][2] = {{0, 1}, {1, 2}, {0, 2}};
            unsigned int k[3];
            for (int e = 0; e < 3; ++e) {
                unsigned int next = (unsigned int)(texCoords.size() / 2);
                k[e] = shared[e] ? sharedIndices.insert(u[e][0], u[e][1], next) : next;
                if (k[e] != next) continue;
                addTexCoord(u[e][0], u[e][1]);
                arcEnds.push_back(corner[ENDS[e][0]]);
                arcEnds.push_back(corner[ENDS[e][1]]);
            }

            const unsigned int i1 = corner[0], i2 = corner[1], i3 = corner[2];
            const unsigned int k1 = k[0], k2 = k[1], k3 = k[2];
            const unsigned int children[] = {i1, k1, k3, k1, i2, k2, k1, k2, k3, k3, k2, i3};
            for (unsigned int c : children) *triangle++ = c;
            // The segments of addSubLineIndices(i1, k1, i2, k2, i3, k3).
            const unsigned int segments[] = {i1, k1, k1, k3, k1, i2, k1, k2, k3, k2, i2, k2, k2, i3};
            for (unsigned int c : segments) *lines++ = c;
        }

        const size_t count = texCoords.size() / 2;
        vertices.resize(count * 3);
        normals.resize(count * 3);
        writeArcMiddles(vertices.data(), normals.data(), first, arcEnds, radius);
    }
}
