// The icosphere's one generator: the flat mesh depth first, face by face; the smooth mesh level by
// level, its shared vertices found through the neighbours of each triangle on the texture net; and
// the welded smooth mesh depth first too, each vertex numbered from the net alone.
#include "geometry/IcosphereGenerator.h"

#include "geometry/IcosphereMath.h"
#include "geometry/UninitializedArray.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace icosphere {

using mesh::Corner;

namespace {

// Vertex numbers are 32 bits: 60 * 4^13 flat vertices fit, 60 * 4^14 do not; the smooth build's
// neighbour codes (triangle * 4 + edge) of level 12 fit as well.
constexpr int MAX_LEVEL = 13;

int checkedLevel(int subdivision)
{
    if (subdivision > MAX_LEVEL) throw std::length_error("icosphere generator: subdivision level too large");
    return subdivision > 0 ? subdivision : 0;
}

float checkedRadius(float radius)
{
    return mesh::validRadius(radius) ? radius : 1.0f;
}

// The counts of a level, the same for both meshes: 20 * 4^n triangles; segments of the wireframe,
// the icosahedron's 30 edges at level 0, else 7 for each triangle of the level before.
uint64_t trianglesAt(int level)
{
    return uint64_t(20) << (2 * level);
}

uint64_t lineSegmentsAt(int level)
{
    return level == 0 ? 30 : uint64_t(35) << (2 * level);
}

// --- the net's cut lines ---------------------------------------------------------------------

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

}  // namespace

bool mesh::sharedTexPoint(const float* texCoord)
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
    for (int i = 0; candidates; ++i, candidates >>= 1) {
        const float* g = SEGMENTS[i];
        if ((candidates & 1) && onSegment(g, g + 2, texCoord)) return false;
    }
    return true;
}

void mesh::icosahedronCorners(float radius, float* corners)
{
    // Ring elevation atan(1/2): z = r sin, h = r cos. Azimuths step by 72 degrees, the lower ring
    // turned 36 degrees against the upper one.
    const float H_ANGLE = 1.2566371f;
    double z = double(radius) * 0.4472136f;
    double h = double(radius) * 0.8944272f;
    float upperAngle = -2.1991148f;
    float lowerAngle = -1.5707964f;

    corners[0] = corners[1] = 0;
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
    corners[33] = corners[34] = 0;
    corners[35] = -radius;
}

namespace {

// --- flat ------------------------------------------------------------------------------------

// The 20 faces in the class's order: strip i = 1 to 5 gives (north, u, u'), (u, l, u'),
// (u', l, l'), (l, south, l') with the upper corners u, u' and the lower l, l' of that strip, and
// their texture points ta to tf, in columns of S and bands of T.
struct FaceRow { int corner[3]; int s[3]; int t[3]; };

constexpr FaceRow faceRow(int strip, int order)
{
    const int i = strip + 1;
    const int u = i, u2 = i < 5 ? i + 1 : 1, l = i + 5, l2 = i < 5 ? i + 6 : 6;
    // Texture points as (column, band): ta, tb, tc, td, te, tf.
    const int ts[6] = {2 * i - 1, 2 * i - 2, 2 * i, 2 * i - 1, 2 * i + 1, 2 * i};
    const int tt[6] = {0, 1, 1, 2, 2, 3};
    const int corners[4][3] = {{0, u, u2}, {u, l, u2}, {u2, l, l2}, {l, 11, l2}};
    const int points[4][3] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}};
    FaceRow row{};
    for (int c = 0; c < 3; ++c) {
        row.corner[c] = corners[order][c];
        row.s[c] = ts[points[order][c]];
        row.t[c] = tt[points[order][c]];
    }
    return row;
}

// The flat base's wireframe per strip, as vertex offsets from the strip's first vertex: north pole
// to u, u to l, u to u', l to u', l to the south pole, l to l'. Over the five strips each of the 30
// icosahedron edges once.
constexpr uint32_t FLAT_BASE_LINES[12] = {0, 1, 3, 4, 3, 5, 4, 5, 9, 10, 9, 11};

// Writes flat vertices to the outputs: records only, or records and the three attribute arrays.
template <bool ARRAYS>
struct FlatWriter {
    MeshVertex* records;
    float* positions;
    float* normals;
    float* texCoords;

    // Whole positions, normals and texture points, each straight from where it was computed; the
    // cursors are read once and written once, since a copy may alias anything.
    void vertex(const Corner& c, const float* n)
    {
        MeshVertex* r = records;
        float* pv = positions;
        float* pn = normals;
        float* pt = texCoords;
        std::memcpy(r->position, c.p, sizeof c.p);
        std::memcpy(r->normal, n, sizeof r->normal);
        std::memcpy(r->texCoord, c.t, sizeof c.t);
        records = r + 1;
        if (ARRAYS) {
            std::memcpy(pv, c.p, sizeof c.p);
            std::memcpy(pn, n, 3 * sizeof(float));
            std::memcpy(pt, c.t, sizeof c.t);
            positions = pv + 3;
            normals = pn + 3;
            texCoords = pt + 2;
        }
    }

    void triangle(const Corner& a, const Corner& b, const Corner& c, const float* n)
    {
        vertex(a, n);
        vertex(b, n);
        vertex(c, n);
    }
};

// The children of (c1, c2, c3) through the middles m12, m23, m13, in the class's order.
inline void childOf(int child, const Corner& c1, const Corner& c2, const Corner& c3, const Corner& m12,
                    const Corner& m23, const Corner& m13, Corner* out)
{
    const Corner* corners[4][3] = {{&c1, &m12, &m13}, {&m12, &c2, &m23}, {&m12, &m23, &m13}, {&m13, &m23, &c3}};
    for (int i = 0; i < 3; ++i) out[i] = *corners[child][i];
}

// The 4^levels triangles of (c1, c2, c3) split `levels` times onto the sphere, depth first: level n
// lists the children of level n - 1 triangle by triangle, so this is the class's order.
template <typename Writer>
void split(Writer& w, const Corner& c1, const Corner& c2, const Corner& c3, float radius, int levels)
{
    if (levels == 0) {
        float n[3];
        mesh::faceNormal(c1.p, c2.p, c3.p, n);
        w.triangle(c1, c2, c3, n);
        return;
    }
    const Corner m12 = mesh::middleOf(c1, c2, radius), m23 = mesh::middleOf(c2, c3, radius),
                 m13 = mesh::middleOf(c1, c3, radius);
    if (levels == 1) {
        // The four normals first: they do not wait on each other, so their square roots and
        // divisions overlap.
        float n[4][3];
        mesh::faceNormal(c1.p, m12.p, m13.p, n[0]);
        mesh::faceNormal(m12.p, c2.p, m23.p, n[1]);
        mesh::faceNormal(m12.p, m23.p, m13.p, n[2]);
        mesh::faceNormal(m13.p, m23.p, c3.p, n[3]);
        w.triangle(c1, m12, m13, n[0]);
        w.triangle(m12, c2, m23, n[1]);
        w.triangle(m12, m23, m13, n[2]);
        w.triangle(m13, m23, c3, n[3]);
        return;
    }
    split(w, c1, m12, m13, radius, levels - 1);
    split(w, m12, c2, m23, radius, levels - 1);
    split(w, m12, m23, m13, radius, levels - 1);
    split(w, m13, m23, c3, radius, levels - 1);
}

// Writes facets: the face normal and the three positions, `stride` bytes from one to the next.
// Through split as the records are: g++'s vectoriser, given a copy of that arithmetic, has been
// seen to skip rounding the middles to float before their normals, and the facets must be the
// records' bits.
struct FacetWriter {
    char* out;
    size_t stride;

    void triangle(const Corner& a, const Corner& b, const Corner& c, const float* n)
    {
        out = mesh::storeFacet(out, stride, n, a.p, b.p, c.p);
    }
};

// Segments first .. first + count - 1 of a line list made in groups of `group` segments,
// write(to, g) writing group g whole: whole groups straight to out, the parts at the ends through
// a copy.
template <typename Write>
void writeSegments(uint64_t first, size_t count, unsigned group, uint32_t* out, Write&& write)
{
    uint64_t g = first / group;
    unsigned from = unsigned(first - g * group);
    for (const uint64_t end = first + count; first < end; ++g, from = 0) {
        const unsigned to = unsigned(std::min<uint64_t>(group, from + (end - first)));
        if (from == 0 && to == group) {
            out = write(out, g);
        } else {
            uint32_t lines[14];
            write(lines, g);
            out = std::copy(lines + 2 * from, lines + 2 * to, out);
        }
        first += to - from;
    }
}

}  // namespace

FlatGenerator::FlatGenerator(float r, int subdivision)
    : radius(checkedRadius(r)), level(checkedLevel(subdivision)), triangleCount(trianglesAt(level))
{
    float c[36];
    mesh::icosahedronCorners(radius, c);
    for (int f = 0; f < 20; ++f) {
        const FaceRow row = faceRow(f / 4, f % 4);
        for (int k = 0; k < 3; ++k) {
            std::memcpy(faces[f].p[k], c + 3 * row.corner[k], sizeof faces[f].p[k]);
            faces[f].t[k][0] = float(row.s[k]) * mesh::NET_S;
            faces[f].t[k][1] = float(row.t[k]) * mesh::NET_T;
        }
    }
}

uint64_t FlatGenerator::getLineSegmentCount() const
{
    return lineSegmentsAt(level);
}

size_t FlatGenerator::next(FlatTriangle* out, size_t capacity)
{
    Output records;
    records.records = out ? out->vertex : nullptr;
    return next(records, capacity);
}

template <typename Writer>
size_t FlatGenerator::generate(size_t capacity, Writer& writer)
{
    const uint64_t start = position;
    const int faceShift = 2 * level;
    while (capacity > 0 && position < triangleCount) {
        // The largest whole subtree that starts here and fits: 4^m triangles, m levels deep.
        int m = level;
        while (m > 0 && ((position & ((uint64_t(1) << (2 * m)) - 1)) != 0 || (uint64_t(1) << (2 * m)) > capacity))
            --m;
        // Down from the face to the subtree's first triangle, two bits of the position a level.
        const Face& face = faces[position >> faceShift];
        Corner c[3];
        for (int k = 0; k < 3; ++k) {
            std::memcpy(c[k].p, face.p[k], sizeof c[k].p);
            std::memcpy(c[k].t, face.t[k], sizeof c[k].t);
        }
        for (int depth = level - 1; depth >= m; --depth) {
            const int child = int(position >> (2 * depth)) & 3;
            const Corner m12 = mesh::middleOf(c[0], c[1], radius), m23 = mesh::middleOf(c[1], c[2], radius),
                         m13 = mesh::middleOf(c[0], c[2], radius);
            Corner parent[3] = {c[0], c[1], c[2]};
            childOf(child, parent[0], parent[1], parent[2], m12, m23, m13, c);
        }
        split(writer, c[0], c[1], c[2], radius, m);
        const uint64_t count = uint64_t(1) << (2 * m);
        position += count;
        capacity -= size_t(count);
    }
    return size_t(position - start);
}

size_t FlatGenerator::next(Output& out, size_t capacity)
{
    assert((out.records || capacity == 0) && (out.positions != nullptr) == (out.normals != nullptr) &&
           (out.positions != nullptr) == (out.texCoords != nullptr));
    if (out.positions) {
        FlatWriter<true> writer{out.records, out.positions, out.normals, out.texCoords};
        const size_t made = generate(capacity, writer);
        out = Output{writer.records, writer.positions, writer.normals, writer.texCoords};
        return made;
    }
    FlatWriter<false> writer{out.records, nullptr, nullptr, nullptr};
    const size_t made = generate(capacity, writer);
    out.records = writer.records;
    return made;
}

size_t FlatGenerator::facets(char* out, size_t stride, size_t capacity)
{
    assert(out || capacity == 0);
    assert(stride >= 12 * sizeof(float));
    FacetWriter writer{out, stride};
    return generate(capacity, writer);
}

void FlatGenerator::lineIndices(uint64_t first, size_t count, uint32_t* out) const
{
    assert(first + count <= getLineSegmentCount());
    // Segment j of a group: the base's 6 per strip of 12 vertices, or the 7 of each split
    // triangle of the level before, whose four children own 12 vertices.
    const unsigned group = level == 0 ? 6 : 7;
    const auto write = [this](uint32_t* to, uint64_t g) {
        const uint32_t k = uint32_t(12 * g);
        if (level == 0) {
            for (int i = 0; i < 12; ++i) to[i] = k + FLAT_BASE_LINES[i];
            return to + 12;
        }
        return mesh::writeSubLines<uint32_t>(to, k, k + 1, k + 4, k + 5, k + 11, k + 9);
    };
    writeSegments(first, count, group, out, write);
}

// --- smooth ----------------------------------------------------------------------------------

namespace {

// The smooth base: vertex k is corner CORNER[k] at texture point (S * COLUMN[k], T * BAND[k]).
// Each pole is stored once per face at its tip (0 to 4 north, 5 to 9 south); corners 1 and 6 twice,
// on the left (10, 12) and right (11, 13) edges of the net; the others (14 to 21) once.
constexpr int SMOOTH_BASE_VERTICES = 22;
constexpr int CORNER[22] = {0, 0, 0, 0, 0, 11, 11, 11, 11, 11, 1, 1, 6, 6, 2, 3, 4, 5, 7, 8, 9, 10};
constexpr int COLUMN[22] = {1, 3, 5, 7, 9, 2, 4, 6, 8, 10, 0, 10, 1, 11, 2, 4, 6, 8, 3, 5, 7, 9};
constexpr int BAND[22] = {0, 0, 0, 0, 0, 3, 3, 3, 3, 3, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2};

// Orders 1 to 5 the north cap, 6 to 15 the middle band, 16 to 20 the south cap. The subdivision
// splits them in this order and draws lines along the first and second edge of each only.
constexpr uint32_t SMOOTH_BASE_TRIANGLES[60] = {
    0, 10, 14,   1, 14, 15,   2, 15, 16,   3, 16, 17,   4, 17, 11,
    10, 12, 14,  12, 18, 14,  14, 18, 15,  18, 19, 15,  15, 19, 16,
    19, 20, 16,  16, 20, 17,  20, 21, 17,  17, 21, 11,  21, 13, 11,
    5, 18, 12,   6, 19, 18,   7, 20, 19,   8, 21, 20,   9, 13, 21,
};

// The 30 edges once each: north pole to the upper ring, the upper ring, the middle band, the lower
// ring, the south pole to the lower ring. The seam edge is listed once, as (10, 12).
constexpr uint32_t SMOOTH_BASE_LINES[60] = {
    0, 10,  1, 14,  2, 15,  3, 16,  4, 17,
    10, 14,  14, 15,  15, 16,  16, 17,  17, 11,
    10, 12,  12, 14,  14, 18,  18, 15,  15, 19,  19, 16,  16, 20,  20, 17,  17, 21,  21, 11,
    12, 18,  18, 19,  19, 20,  20, 21,  21, 13,
    5, 12,  6, 18,  7, 19,  8, 20,  9, 21,
};

// A triangle's neighbour across one of its edges on the texture net: (triangle << 2) | edge, edge 0
// running from corner 1 to 2, edge 1 from 2 to 3, edge 2 from 3 to 1; NO_NEIGHBOUR on the net's
// outline. Two triangles whose edges have the same middle texture point are exactly two that meet
// along that edge of the net: every new middle is a point of the finer level the net has
// nowhere else. So "a vertex already registered for this texture point" is "the one the neighbour
// made for this edge, if it came first".
constexpr uint32_t NO_NEIGHBOUR = 0xFFFFFFFFu;

struct BaseNeighbours {
    uint32_t of[60] = {};
};

// At level 0 every texture point has one vertex, so edges meet where their vertex numbers do,
// in opposite directions: the triangles all wind the same way.
constexpr BaseNeighbours makeBaseNeighbours()
{
    BaseNeighbours n;
    for (int i = 0; i < 60; ++i) {
        n.of[i] = NO_NEIGHBOUR;
        const uint32_t a = SMOOTH_BASE_TRIANGLES[i], b = SMOOTH_BASE_TRIANGLES[i / 3 * 3 + (i + 1) % 3];
        for (int j = 0; j < 60; ++j) {
            const uint32_t c = SMOOTH_BASE_TRIANGLES[j], d = SMOOTH_BASE_TRIANGLES[j / 3 * 3 + (j + 1) % 3];
            if (a == d && b == c) n.of[i] = uint32_t(j / 3) << 2 | uint32_t(j % 3);
        }
    }
    return n;
}

constexpr BaseNeighbours BASE_NEIGHBOURS = makeBaseNeighbours();

// The children of a split triangle (c1, c2, c3) with middles k1 (edge 1), k2 (edge 2), k3 (edge 3):
// 0 = (c1, k1, k3), 1 = (k1, c2, k2), 2 = (k1, k2, k3), 3 = (k3, k2, c3). HALF[e][h] is the child
// and its edge that holds half h of the parent's edge e, half 0 starting at the edge's first
// corner. Across the edge the neighbour's halves run the other way.
constexpr int HALF[3][2][2] = {{{0, 0}, {1, 0}}, {{1, 1}, {3, 1}}, {{3, 2}, {0, 2}}};

using Indices = UninitializedArray<uint32_t>;
using Floats = UninitializedArray<float>;

// The vertex numbers of the middles of every parent's three edges, in the class's order: a middle
// whose texture point may be shared and whose neighbour across the edge came first is the
// neighbour's; every other is the next new vertex, handed to made(number, end1, end2, texCoord).
// A new vertex on an edge that the neighbour made one for already, at a point of the net where no
// vertex is shared, repeats that one in every float: both go to `repeats`, the new one first.
template <typename Made>
uint32_t numberMiddles(const Indices& parents, const uint32_t* neighbours, const float* texCoords, uint32_t next,
                       uint32_t* middles, Indices& repeats, Made&& made)
{
    const size_t count = parents.size() / 3;
    for (size_t j = 0; j < count; ++j) {
        const uint32_t* c = &parents[3 * j];
        float u[3][2];
        mesh::halfTexCoord(texCoords + 2 * c[0], texCoords + 2 * c[1], u[0]);
        mesh::halfTexCoord(texCoords + 2 * c[1], texCoords + 2 * c[2], u[1]);
        mesh::halfTexCoord(texCoords + 2 * c[2], texCoords + 2 * c[0], u[2]);
        for (int e = 0; e < 3; ++e) {
            const uint32_t across = neighbours[3 * j + e];
            const bool before = across != NO_NEIGHBOUR && (across >> 2) < j;
            uint32_t k;
            if (before && mesh::sharedTexPoint(u[e])) {
                k = middles[3 * (across >> 2) + (across & 3)];
            } else {
                k = next++;
                made(k, c[e], c[e == 2 ? 0 : e + 1], u[e]);
                if (before) {
                    repeats.push_back(k);
                    repeats.push_back(middles[3 * (across >> 2) + (across & 3)]);
                }
            }
            middles[3 * j + e] = k;
        }
    }
    return next;
}

// The four children of every parent and their neighbours, from the parents' neighbours.
void splitTriangles(const Indices& parents, const Indices& neighbours, const Indices& middles, Indices& children,
                    Indices& childNeighbours)
{
    const size_t count = parents.size() / 3;
    children.resize(12 * count);
    childNeighbours.resize(12 * count);
    for (size_t j = 0; j < count; ++j) {
        const uint32_t* c = &parents[3 * j];
        const uint32_t* k = &middles[3 * j];
        uint32_t* t = &children[12 * j];
        t[0] = c[0], t[1] = k[0], t[2] = k[2], t[3] = k[0], t[4] = c[1], t[5] = k[1];
        t[6] = k[0], t[7] = k[1], t[8] = k[2], t[9] = k[2], t[10] = k[1], t[11] = c[2];

        uint32_t* n = &childNeighbours[12 * j];
        const uint32_t first = uint32_t(4 * j);
        auto code = [](uint32_t triangle, int edge) { return triangle << 2 | uint32_t(edge); };
        // Inside the parent: 0's edge 2-3 is 2's 3-1, 1's 3-1 is 2's 1-2, 2's 2-3 is 3's 1-2.
        n[3 * 0 + 1] = code(first + 2, 2);
        n[3 * 2 + 2] = code(first + 0, 1);
        n[3 * 1 + 2] = code(first + 2, 0);
        n[3 * 2 + 0] = code(first + 1, 2);
        n[3 * 2 + 1] = code(first + 3, 0);
        n[3 * 3 + 0] = code(first + 2, 1);
        for (int e = 0; e < 3; ++e) {
            const uint32_t across = neighbours[3 * j + e];
            for (int h = 0; h < 2; ++h) {
                const int child = HALF[e][h][0], edge = HALF[e][h][1];
                if (across == NO_NEIGHBOUR) {
                    n[3 * child + edge] = NO_NEIGHBOUR;
                } else {
                    const int* other = HALF[across & 3][1 - h];
                    n[3 * child + edge] = code(4 * (across >> 2) + uint32_t(other[0]), other[1]);
                }
            }
        }
    }
}

}  // namespace

// Levels 0 to n - 1 in full, positions and texture points of their vertices; of level n only the
// numbering: the middles of each parent (a triangle of level n - 1) and the ends of each new arc.
struct SmoothGenerator::Levels {
    float radius;
    int level;
    Floats positions, texCoords;   // every vertex before the last level's
    Indices parents;               // triangles of level n - 1 (for n = 0, the base triangles)
    Indices middles;               // three per parent, n >= 1
    Indices arcEnds;               // two per vertex of the last level, from firstNew on
    Indices repeats;               // pairs: a vertex, the earlier one it repeats
    uint32_t firstNew = 0, vertexCount = 0;

    void vertex(uint32_t k, MeshVertex& v) const
    {
        if (k < firstNew) {
            std::memcpy(v.position, &positions[3 * size_t(k)], sizeof v.position);
            std::memcpy(v.texCoord, &texCoords[2 * size_t(k)], sizeof v.texCoord);
        } else {
            const uint32_t* ends = &arcEnds[2 * size_t(k - firstNew)];
            mesh::halfVertex(&positions[3 * size_t(ends[0])], &positions[3 * size_t(ends[1])], radius, v.position);
            mesh::halfTexCoord(&texCoords[2 * size_t(ends[0])], &texCoords[2 * size_t(ends[1])], v.texCoord);
        }
        mesh::vertexNormal(v.position, v.normal);
    }
};

SmoothGenerator::SmoothGenerator(float r, int subdivision) : levels(new Levels)
{
    Levels& l = *levels;
    l.radius = checkedRadius(r);
    l.level = checkedLevel(subdivision);
    const int n = l.level;

    // Room for every vertex before the last level: each pass adds at most three per triangle.
    const size_t vertexBound = n == 0 ? SMOOTH_BASE_VERTICES : 22 + 20 * ((size_t(1) << (2 * (n - 1))) - 1);
    l.positions.resize(3 * vertexBound);
    l.texCoords.resize(2 * vertexBound);
    float corners[36];
    mesh::icosahedronCorners(l.radius, corners);
    for (int k = 0; k < SMOOTH_BASE_VERTICES; ++k) {
        std::memcpy(&l.positions[3 * k], corners + 3 * CORNER[k], 3 * sizeof(float));
        l.texCoords[2 * k] = float(COLUMN[k]) * mesh::NET_S;
        l.texCoords[2 * k + 1] = float(BAND[k]) * mesh::NET_T;
    }
    l.parents.assign(SMOOTH_BASE_TRIANGLES, SMOOTH_BASE_TRIANGLES + 60);
    Indices neighbours(BASE_NEIGHBOURS.of, BASE_NEIGHBOURS.of + 60);
    uint32_t count = SMOOTH_BASE_VERTICES;

    // The levels before the last, each in full.
    Indices children, childNeighbours;
    for (int pass = 1; pass < n; ++pass) {
        l.middles.resize(l.parents.size());
        float* positions = l.positions.data();
        float* texCoords = l.texCoords.data();
        const float radius = l.radius;
        count = numberMiddles(l.parents, neighbours.data(), texCoords, count, l.middles.data(), l.repeats,
                              [=](uint32_t k, uint32_t a, uint32_t b, const float* u) {
                                  mesh::halfVertex(positions + 3 * size_t(a), positions + 3 * size_t(b), radius,
                                                   positions + 3 * size_t(k));
                                  texCoords[2 * size_t(k)] = u[0];
                                  texCoords[2 * size_t(k) + 1] = u[1];
                              });
        splitTriangles(l.parents, neighbours, l.middles, children, childNeighbours);
        l.parents.swap(children);
        neighbours.swap(childNeighbours);
    }
    Indices().swap(children);
    Indices().swap(childNeighbours);
    assert(count <= vertexBound);
    l.positions.resize(3 * size_t(count));
    l.texCoords.resize(2 * size_t(count));
    l.firstNew = count;

    // The last level: its numbering only.
    if (n > 0) {
        l.middles.resize(l.parents.size());
        l.arcEnds.resize(2 * l.parents.size());   // at most three new vertices a parent
        uint32_t* arcEnds = l.arcEnds.data();
        const uint32_t first = count;
        count = numberMiddles(l.parents, neighbours.data(), l.texCoords.data(), count, l.middles.data(), l.repeats,
                              [=](uint32_t k, uint32_t a, uint32_t b, const float*) {
                                  arcEnds[2 * size_t(k - first)] = a;
                                  arcEnds[2 * size_t(k - first) + 1] = b;
                              });
        l.arcEnds.resize(2 * size_t(count - first));
    } else {
        Indices().swap(l.middles);
    }
    l.vertexCount = count;
}

SmoothGenerator::~SmoothGenerator() = default;
SmoothGenerator::SmoothGenerator(SmoothGenerator&&) noexcept = default;
SmoothGenerator& SmoothGenerator::operator=(SmoothGenerator&&) noexcept = default;

int SmoothGenerator::getSubdivision() const { return levels->level; }
float SmoothGenerator::getRadius() const { return levels->radius; }
uint32_t SmoothGenerator::getVertexCount() const { return levels->vertexCount; }

uint64_t SmoothGenerator::getTriangleCount() const
{
    return trianglesAt(levels->level);
}

uint64_t SmoothGenerator::getLineSegmentCount() const
{
    return lineSegmentsAt(levels->level);
}

size_t SmoothGenerator::getRepeatCount() const
{
    return levels->repeats.size() / 2;
}

void SmoothGenerator::repeats(size_t first, size_t count, uint32_t* out) const
{
    assert(first + count <= getRepeatCount());
    const uint32_t* pairs = levels->repeats.data() + 2 * first;
    std::copy(pairs, pairs + 2 * count, out);
}

void SmoothGenerator::vertices(uint32_t first, size_t count, MeshVertex* out) const
{
    assert(uint64_t(first) + count <= levels->vertexCount);
    for (size_t i = 0; i < count; ++i) levels->vertex(uint32_t(first + i), out[i]);
}

void SmoothGenerator::triangles(uint64_t first, size_t count, uint32_t* out) const
{
    const Levels& l = *levels;
    assert(first + count <= getTriangleCount());
    if (l.level == 0) {
        std::copy(l.parents.data() + 3 * first, l.parents.data() + 3 * (first + count), out);
        return;
    }
    for (uint64_t i = first; i < first + count; ++i, out += 3) {
        const uint32_t* c = &l.parents[3 * (i >> 2)];
        const uint32_t* k = &l.middles[3 * (i >> 2)];
        switch (i & 3) {
        case 0: out[0] = c[0], out[1] = k[0], out[2] = k[2]; break;
        case 1: out[0] = k[0], out[1] = c[1], out[2] = k[1]; break;
        case 2: out[0] = k[0], out[1] = k[1], out[2] = k[2]; break;
        default: out[0] = k[2], out[1] = k[1], out[2] = c[2]; break;
        }
    }
}

void SmoothGenerator::lineIndices(uint64_t first, size_t count, uint32_t* out) const
{
    const Levels& l = *levels;
    assert(first + count <= getLineSegmentCount());
    if (l.level == 0) {
        std::copy(SMOOTH_BASE_LINES + 2 * first, SMOOTH_BASE_LINES + 2 * (first + count), out);
        return;
    }
    writeSegments(first, count, 7, out, [&l](uint32_t* to, uint64_t parent) {
        const uint32_t* c = &l.parents[3 * parent];
        const uint32_t* k = &l.middles[3 * parent];
        return mesh::writeSubLines(to, c[0], k[0], c[1], k[1], c[2], k[2]);
    });
}

FlatGenerator FlatGenerator::smoothFacets(float radius, int subdivision)
{
    FlatGenerator facets(radius, subdivision);
    float c[36];
    mesh::icosahedronCorners(facets.radius, c);
    for (int f = 0; f < 20; ++f)
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = SMOOTH_BASE_TRIANGLES[3 * f + k];
            std::memcpy(facets.faces[f].p[k], c + 3 * CORNER[v], sizeof facets.faces[f].p[k]);
            facets.faces[f].t[k][0] = float(COLUMN[v]) * mesh::NET_S;
            facets.faces[f].t[k][1] = float(BAND[v]) * mesh::NET_T;
        }
    return facets;
}

// --- smooth, welded ---------------------------------------------------------------------------

namespace {

// A triangle's open edges (bit e for edge e) are those whose middles it makes at the next pass:
// edges on the net's outline and edges towards a neighbour that comes later. An edge towards an
// earlier neighbour takes the neighbour's middle, whatever the cut lines' test says: where the
// class makes a second vertex there, it repeats the first in every float, and the weld merges
// them. So which edges are open depends on the net alone. Of its children, an
// edge along the parent's edge e is open when the parent's is; an inner edge is open towards the
// later sibling (2 after 0 and 1, 3 after 2).
constexpr unsigned OPEN_ALWAYS[4] = {0b010, 0b100, 0b010, 0b000};
constexpr unsigned OPEN_INHERITED[4] = {0b101, 0b011, 0b000, 0b110};
constexpr unsigned ONES[8] = {0, 1, 1, 2, 1, 2, 2, 3};

constexpr unsigned childOpen(unsigned open, int child)
{
    return OPEN_ALWAYS[child] | (open & OPEN_INHERITED[child]);
}

// Child c's edge e as the half (0 from the edge's first corner) of its parent's edge e, -1 for an
// inner edge; and across each inner edge that is not open, the earlier sibling and its edge.
constexpr int HALF_OF[4][3] = {{0, -1, 1}, {1, 0, -1}, {-1, -1, -1}, {-1, 1, 0}};
constexpr int SIBLING[4][3][2] = {{{-1, -1}, {-1, -1}, {-1, -1}},
                                  {{-1, -1}, {-1, -1}, {-1, -1}},
                                  {{1, 2}, {-1, -1}, {0, 1}},
                                  {{2, 1}, {-1, -1}, {-1, -1}}};

// The middles that the descendants d levels below one triangle make at the next pass: a_d for
// its inside edges (a_{d+1} = 4 a_d + 3 * 2^d, 3 * s * (s - 1) / 2 for s = 2^d) and 2^d for each
// open edge. A triangle's first child's count before it: 3 for each triangle before the parent and
// twice the parent's own count before it.
struct InsideCounts {
    uint64_t a[MAX_LEVEL + 1] = {};
};

constexpr InsideCounts makeInsideCounts()
{
    InsideCounts c;
    for (int d = 0; d < MAX_LEVEL; ++d) c.a[d + 1] = 4 * c.a[d] + 3 * (uint64_t(1) << d);
    return c;
}

constexpr InsideCounts INSIDE = makeInsideCounts();

uint64_t madeBelow(int d, unsigned open)
{
    return INSIDE.a[d] + (uint64_t(ONES[open]) << d);
}

// A triangle as the numbering walk holds it: its corners' numbers, its place among the triangles of
// its level, the middles the triangles before it make at the next pass, its open edges, and the
// same of the earlier neighbour across each edge that is not open.
struct Across {
    uint64_t index, before;
    unsigned open, edge;
};

struct Numbered {
    uint32_t v[3];
    uint64_t index, before;
    unsigned open;
    Across across[3];
};

uint64_t childBefore(uint64_t index, uint64_t before, unsigned open, int child)
{
    uint64_t b = 3 * index + 2 * before;
    for (int c = 0; c < child; ++c) b += ONES[childOpen(open, c)];
    return b;
}

// The number of the middle of edge e, made at the next pass by the triangle or by its neighbour.
uint32_t middleNumber(const Numbered& t, int e, uint64_t firstNew)
{
    if ((t.open >> e) & 1) return uint32_t(firstNew + t.before + ONES[t.open & ((1u << e) - 1)]);
    const Across& a = t.across[e];
    return uint32_t(firstNew + a.before + ONES[a.open & ((1u << a.edge) - 1)]);
}

void splitNumbered(const Numbered& t, uint64_t firstNew, Numbered* kids)
{
    const uint32_t k[3] = {middleNumber(t, 0, firstNew), middleNumber(t, 1, firstNew), middleNumber(t, 2, firstNew)};
    const uint32_t corners[4][3] = {{t.v[0], k[0], k[2]}, {k[0], t.v[1], k[1]}, {k[0], k[1], k[2]}, {k[2], k[1], t.v[2]}};
    uint64_t before = 3 * t.index + 2 * t.before;
    for (int c = 0; c < 4; ++c) {
        Numbered& kid = kids[c];
        std::memcpy(kid.v, corners[c], sizeof kid.v);
        kid.index = 4 * t.index + uint64_t(c);
        kid.before = before;
        kid.open = childOpen(t.open, c);
        before += ONES[kid.open];
    }
    for (int c = 0; c < 4; ++c)
        for (int e = 0; e < 3; ++e) {
            Numbered& kid = kids[c];
            if ((kid.open >> e) & 1) continue;
            if (HALF_OF[c][e] >= 0) {
                // Along the parent's edge e: the child of the neighbour holding the other half.
                const Across& n = t.across[e];
                const int* other = HALF[n.edge][1 - HALF_OF[c][e]];
                kid.across[e] = Across{4 * n.index + uint64_t(other[0]), childBefore(n.index, n.before, n.open, other[0]),
                                       childOpen(n.open, other[0]), unsigned(other[1])};
            } else {
                const int* s = SIBLING[c][e];
                const Numbered& sibling = kids[s[0]];
                kid.across[e] = Across{sibling.index, sibling.before, sibling.open, unsigned(s[1])};
            }
        }
}

// A triangle as the record walk holds it: its corners and its open edges.
struct Placed {
    Corner c[3];
    unsigned open;
};

void splitPlaced(const Placed& t, float radius, Placed* kids)
{
    const Corner m0 = mesh::middleOf(t.c[0], t.c[1], radius), m1 = mesh::middleOf(t.c[1], t.c[2], radius),
                 m2 = mesh::middleOf(t.c[2], t.c[0], radius);
    for (int c = 0; c < 4; ++c) {
        childOf(c, t.c[0], t.c[1], t.c[2], m0, m1, m2, kids[c].c);
        kids[c].open = childOpen(t.open, c);
    }
}

// Visits the triangles of the level `depth` below the faces in order from triangle `begin`, while
// visit(triangle, index) returns true; split(t, level, kids) makes the four children of t.
template <typename Node, typename Split, typename Visit>
void walkLevel(const Node* faces, int depth, uint64_t begin, Split&& split, Visit&& visit)
{
    Node kids[MAX_LEVEL + 1][4];
    const Node* at[MAX_LEVEL + 1];
    int digit[MAX_LEVEL + 1] = {};
    uint64_t face = begin >> (2 * depth);
    at[0] = &faces[face];
    for (int l = 1; l <= depth; ++l) {
        digit[l] = int(begin >> (2 * (depth - l))) & 3;
        split(*at[l - 1], l - 1, kids[l]);
        at[l] = &kids[l][digit[l]];
    }
    const uint64_t end = trianglesAt(depth);
    for (uint64_t i = begin; visit(*at[depth], i) && ++i < end;) {
        int l = depth;
        while (l > 0 && digit[l] == 3) --l;
        if (l == 0) {
            at[0] = &faces[++face];
        } else {
            at[l] = &kids[l][++digit[l]];
        }
        for (int d = l + 1; d <= depth; ++d) {
            digit[d] = 0;
            split(*at[d - 1], d - 1, kids[d]);
            at[d] = &kids[d][0];
        }
    }
}

void storeRecord(const Corner& c, MeshVertex& v)
{
    std::memcpy(v.position, c.p, sizeof v.position);
    mesh::vertexNormal(v.position, v.normal);
    std::memcpy(v.texCoord, c.t, sizeof v.texCoord);
}

}  // namespace

WeldedSmoothGenerator::WeldedSmoothGenerator(float r, int subdivision)
    : radius(checkedRadius(r)), level(checkedLevel(subdivision))
{
    float corners[36];
    mesh::icosahedronCorners(radius, corners);
    for (int k = 0; k < SMOOTH_BASE_VERTICES; ++k) {
        Corner c;
        std::memcpy(c.p, corners + 3 * CORNER[k], sizeof c.p);
        c.t[0] = float(COLUMN[k]) * mesh::NET_S;
        c.t[1] = float(BAND[k]) * mesh::NET_T;
        storeRecord(c, baseVertex[k]);
    }
    uint64_t before = 0;
    for (int f = 0; f < 20; ++f) {
        Base& b = base[f];
        b.open = 0;
        for (int k = 0; k < 3; ++k) {
            b.v[k] = SMOOTH_BASE_TRIANGLES[3 * f + k];
            std::memcpy(b.p[k], baseVertex[b.v[k]].position, sizeof b.p[k]);
            std::memcpy(b.t[k], baseVertex[b.v[k]].texCoord, sizeof b.t[k]);
            const uint32_t across = BASE_NEIGHBOURS.of[3 * f + k];
            b.across[k] = across;
            if (across == NO_NEIGHBOUR || int(across >> 2) > f) b.open |= 1u << k;
        }
        b.q = before;
        before += ONES[b.open];
    }
    // Each pass adds the middles of every triangle of the level before it.
    vertexCountAt[0] = SMOOTH_BASE_VERTICES;
    for (int l = 1; l <= MAX_LEVEL; ++l) vertexCountAt[l] = vertexCountAt[l - 1] + 20 * INSIDE.a[l - 1] + (before << (l - 1));
    assert(vertexCountAt[level] == 10 * (uint64_t(1) << (2 * level)) + 11 * (uint64_t(1) << level) + 1);
}

uint64_t WeldedSmoothGenerator::getTriangleCount() const
{
    return trianglesAt(level);
}

void WeldedSmoothGenerator::vertices(uint32_t first, size_t count, MeshVertex* out) const
{
    assert(uint64_t(first) + count <= getVertexCount());
    for (; count > 0 && first < SMOOTH_BASE_VERTICES; --count) *out++ = baseVertex[first++];
    Placed faces[20];
    for (int f = 0; f < 20; ++f) {
        for (int k = 0; k < 3; ++k) {
            std::memcpy(faces[f].c[k].p, base[f].p[k], sizeof faces[f].c[k].p);
            std::memcpy(faces[f].c[k].t, base[f].t[k], sizeof faces[f].c[k].t);
        }
        faces[f].open = base[f].open;
    }
    const float r = radius;
    for (int pass = 1; count > 0; ++pass) {
        if (first >= vertexCountAt[pass]) continue;
        // The triangle of the level before that makes vertex `first`, and how many of its open
        // edges' middles come before it.
        const int depth = pass - 1;
        uint64_t rank = first - vertexCountAt[pass - 1];
        int f = 0;
        for (; rank >= madeBelow(depth, base[f].open); ++f) rank -= madeBelow(depth, base[f].open);
        uint64_t index = uint64_t(f);
        unsigned open = base[f].open;
        for (int l = 1; l <= depth; ++l)
            for (int c = 0;; ++c) {
                const unsigned o = childOpen(open, c);
                const uint64_t made = madeBelow(depth - l, o);
                if (rank < made) {
                    index = 4 * index + uint64_t(c);
                    open = o;
                    break;
                }
                rank -= made;
            }
        unsigned skip = unsigned(rank);
        walkLevel(faces, depth, index, [r](const Placed& t, int, Placed* kids) { splitPlaced(t, r, kids); },
                  [&](const Placed& t, uint64_t) {
                      for (int e = 0; e < 3; ++e) {
                          if (!((t.open >> e) & 1)) continue;
                          if (skip) {
                              --skip;
                              continue;
                          }
                          storeRecord(mesh::middleOf(t.c[e], t.c[e == 2 ? 0 : e + 1], r), *out++);
                          ++first;
                          if (--count == 0) return false;
                      }
                      return true;
                  });
    }
}

void WeldedSmoothGenerator::triangles(uint64_t first, size_t count, uint32_t* out) const
{
    assert(first + count <= getTriangleCount());
    if (count == 0) return;
    if (level == 0) {
        std::copy(SMOOTH_BASE_TRIANGLES + 3 * first, SMOOTH_BASE_TRIANGLES + 3 * (first + count), out);
        return;
    }
    Numbered faces[20];
    for (int f = 0; f < 20; ++f) {
        Numbered& n = faces[f];
        std::memcpy(n.v, base[f].v, sizeof n.v);
        n.index = uint64_t(f);
        n.before = base[f].q;
        n.open = base[f].open;
        for (int e = 0; e < 3; ++e) {
            if ((n.open >> e) & 1) continue;
            const uint32_t a = base[f].across[e];
            n.across[e] = Across{a >> 2, base[a >> 2].q, base[a >> 2].open, a & 3};
        }
    }
    const uint64_t* counts = vertexCountAt;
    const uint64_t end = first + count;
    const uint64_t firstNew = vertexCountAt[level - 1];
    walkLevel(faces, level - 1, first >> 2,
              [counts](const Numbered& t, int l, Numbered* kids) { splitNumbered(t, counts[l], kids); },
              [&](const Numbered& t, uint64_t parent) {
                  const uint32_t k[3] = {middleNumber(t, 0, firstNew), middleNumber(t, 1, firstNew),
                                         middleNumber(t, 2, firstNew)};
                  const uint32_t children[12] = {t.v[0], k[0], k[2], k[0], t.v[1], k[1],
                                                 k[0], k[1], k[2], k[2], k[1], t.v[2]};
                  for (uint64_t c = 0; c < 4; ++c) {
                      const uint64_t i = 4 * parent + c;
                      if (i < first) continue;
                      if (i >= end) return false;
                      std::memcpy(out, children + 3 * c, 3 * sizeof(uint32_t));
                      out += 3;
                  }
                  return 4 * parent + 4 < end;
              });
}

// --- bounds ----------------------------------------------------------------------------------

namespace {

using mesh::Extremes;

// Whether some vertex that splitting (a, b, c) further makes can pass one of the extremes. Every
// such vertex lies in the spherical triangle of the corners, so in its cap about the corners'
// mean direction; each level of splitting rounds its middles off the arcs by less than 1e-7 of the
// radius, which the cap's widening by 1e-5 radians covers at any level there is.
bool mayPass(const Extremes& e, const Corner& a, const Corner& b, const Corner& c, double radius)
{
    double centre[3];
    for (int i = 0; i < 3; ++i) centre[i] = double(a.p[i]) + b.p[i] + c.p[i];
    const double length = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
    double cosCap = 1;
    for (const Corner* k : {&a, &b, &c}) {
        const double dot = centre[0] * k->p[0] + centre[1] * k->p[1] + centre[2] * k->p[2];
        cosCap = std::min(cosCap, dot / (length * mesh::length3(k->p)));
    }
    const double cap = std::acos(std::max(-1.0, std::min(1.0, cosCap))) + 1e-5;
    const double reach = radius * (1 + 1e-6);
    for (int s = 0; s < 2; ++s)
        for (int axis = 0; axis < 3; ++axis) {
            const double toAxis = std::acos(std::max(-1.0, std::min(1.0, (s ? -centre[axis] : centre[axis]) / length)));
            const double most = toAxis <= cap ? reach : reach * std::cos(toAxis - cap);
            if (most > e.best[s][axis]) return true;
        }
    return false;
}

void boundSplit(Extremes& e, const Corner& c1, const Corner& c2, const Corner& c3, float radius, int levels)
{
    if (levels == 0 || !mayPass(e, c1, c2, c3, radius)) return;
    const Corner m12 = mesh::middleOf(c1, c2, radius), m23 = mesh::middleOf(c2, c3, radius),
                 m13 = mesh::middleOf(c1, c3, radius);
    e.add(m12.p);
    e.add(m23.p);
    e.add(m13.p);
    boundSplit(e, c1, m12, m13, radius, levels - 1);
    boundSplit(e, m12, c2, m23, radius, levels - 1);
    boundSplit(e, m12, m23, m13, radius, levels - 1);
    boundSplit(e, m13, m23, c3, radius, levels - 1);
}

}  // namespace

PositionBounds icospherePositionBounds(float radius, int subdivision)
{
    const FlatGenerator flat(radius, subdivision);   // the radius and level, checked as the builds check them
    radius = flat.getRadius();
    float corners[36];
    mesh::icosahedronCorners(radius, corners);
    Extremes e;
    for (int k = 0; k < 12; ++k) e.add(corners + 3 * k);
    for (int f = 0; f < 20; ++f) {
        const FaceRow row = faceRow(f / 4, f % 4);
        Corner c[3];
        for (int k = 0; k < 3; ++k) {
            std::memcpy(c[k].p, corners + 3 * row.corner[k], sizeof c[k].p);
            c[k].t[0] = c[k].t[1] = 0;
        }
        boundSplit(e, c[0], c[1], c[2], radius, flat.getSubdivision());
    }
    PositionBounds bounds;
    e.store(bounds.min, bounds.max);
    return bounds;
}

}  // namespace icosphere
