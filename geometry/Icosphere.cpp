// Icosphere mesh building on the processor: flat and smooth builds, subdivision, helpers.
#include "geometry/Icosphere.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace icosphere {

namespace {

// Steps of the texture net: a column is 186 of 2048 pixels, a band 322 of 1024, both exact floats.
constexpr float S = 186.0f / 2048.0f;
constexpr float T = 322.0f / 1024.0f;

double length3(const float* p)
{
    double x = p[0], y = p[1], z = p[2];
    return std::sqrt(x * x + y * y + z * z);
}

// The geometry helpers, shared by the builders and the public static members. Sums, lengths and
// quotients are carried in double and rounded to float once, when stored.
inline void faceNormal(const float* p1, const float* p2, const float* p3, float* normal)
{
    const double EPSILON = 0.000001f;   // below this length of the cross product, degenerate
    double ex1 = double(p2[0]) - p1[0], ey1 = double(p2[1]) - p1[1], ez1 = double(p2[2]) - p1[2];
    double ex2 = double(p3[0]) - p1[0], ey2 = double(p3[1]) - p1[1], ez2 = double(p3[2]) - p1[2];
    double nx = ey1 * ez2 - ez1 * ey2;
    double ny = ez1 * ex2 - ex1 * ez2;
    double nz = ex1 * ey2 - ey1 * ex2;
    double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > EPSILON)) {
        normal[0] = normal[1] = normal[2] = 0.0f;
        return;
    }
    double scale = 1.0 / length;
    normal[0] = float(nx * scale);
    normal[1] = float(ny * scale);
    normal[2] = float(nz * scale);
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

// halfVertex and, from the same sum, the unit normal there: one square root for both.
inline void halfVertexAndNormal(const float* p1, const float* p2, float length, float* out, float* normal)
{
    double x = double(p1[0]) + p2[0], y = double(p1[1]) + p2[1], z = double(p1[2]) + p2[2];
    double unit = 1.0 / std::sqrt(x * x + y * y + z * z);
    double scale = length * unit;
    out[0] = float(x * scale);
    out[1] = float(y * scale);
    out[2] = float(z * scale);
    normal[0] = float(x * unit);
    normal[1] = float(y * unit);
    normal[2] = float(z * unit);
}

// The steps of isOnLineSegment with the range tests first: they are cheap and reject a point for
// nearly every segment, and the answer, a conjunction of the same tests, is the same.
inline bool onSegment(const float* a, const float* b, const float* c)
{
    const double EPSILON = 0.0001f;
    if ((c[0] > a[0] && c[0] > b[0]) || (c[0] < a[0] && c[0] < b[0])) return false;
    if ((c[1] > a[1] && c[1] > b[1]) || (c[1] < a[1] && c[1] < b[1])) return false;
    double cross = (double(b[0]) - a[0]) * (double(c[1]) - a[1]) -
                   (double(c[0]) - a[0]) * (double(b[1]) - a[1]);
    return !(cross > EPSILON || cross < -EPSILON);
}

inline void halfTexCoord(const float* t1, const float* t2, float* out)
{
    out[0] = (t1[0] + t2[0]) * 0.5f;
    out[1] = (t1[1] + t2[1]) * 0.5f;
}

// The seven segments of a split triangle as addSubLineIndices lists them: corners i1, i3, i5 and
// edge middles i2 (1-2), i4 (2-3), i6 (3-1); the halves of the third edge are left to the
// triangle on its other side. Returns the end of what was written.
inline unsigned int* writeSubLines(unsigned int* out, unsigned int i1, unsigned int i2, unsigned int i3,
                                   unsigned int i4, unsigned int i5, unsigned int i6)
{
    const unsigned int lines[14] = {i1, i2, i2, i6, i2, i3, i2, i4, i6, i4, i3, i4, i4, i5};
    return std::copy(lines, lines + 14, out);
}

// A corner of the flat build: its position and its texture point.
struct Corner {
    float p[3];
    float t[2];
};

// A radius every position can be scaled to: positive and finite.
inline bool validRadius(float r)
{
    return std::isfinite(r) && r > 0;
}

inline Corner middleOf(const Corner& a, const Corner& b, float radius)
{
    Corner m;
    halfVertex(a.p, b.p, radius, m.p);
    halfTexCoord(a.t, b.t, m.t);
    return m;
}

// Output cursors of the flat subdivision's last level, one per array, and the number of the
// next vertex.
struct FlatWriter {
    float* v;
    float* normal;
    float* texCoord;
    float* interleaved;
    unsigned int* index;
    unsigned int* lines;
    unsigned int next;

    // The four children of (c1, c2, c3) through the middles m12, m23, m13, and their segments:
    // addSubLineIndices for c1, m12, c2, m23, c3, m13 as the triangles number them.
    void split(const Corner& c1, const Corner& c2, const Corner& c3, const Corner& m12, const Corner& m23,
               const Corner& m13)
    {
        const Corner* children[4][3] = {{&c1, &m12, &m13}, {&m12, &c2, &m23}, {&m12, &m23, &m13}, {&m13, &m23, &c3}};
        // The four normals first: they do not wait on each other, so their square roots and
        // divisions overlap.
        float n[4][3];
        for (int c = 0; c < 4; ++c) faceNormal(children[c][0]->p, children[c][1]->p, children[c][2]->p, n[c]);
        for (int c = 0; c < 4; ++c)
            for (int j = 0; j < 3; ++j) vertex(*children[c][j], n[c]);
        const unsigned int k = next;
        for (unsigned int i = 0; i < 12; ++i) index[i] = k + i;
        index += 12;
        lines = writeSubLines(lines, k, k + 1, k + 4, k + 5, k + 11, k + 9);
        next += 12;
    }

    // Whole blocks, which the compiler writes with wide stores; the cursors are read once, since
    // a block copy may alias anything.
    void vertex(const Corner& c, const float* n)
    {
        float* pv = v;
        float* pn = normal;
        float* pt = texCoord;
        float* pi = interleaved;
        const float record[8] = {c.p[0], c.p[1], c.p[2], n[0], n[1], n[2], c.t[0], c.t[1]};
        std::memcpy(pi, record, sizeof record);
        std::memcpy(pv, c.p, sizeof c.p);
        std::memcpy(pn, n, 3 * sizeof(float));
        std::memcpy(pt, c.t, sizeof c.t);
        v = pv + 3;
        normal = pn + 3;
        texCoord = pt + 2;
        interleaved = pi + 8;
    }
};

// Splits (c1, c2, c3) `levels` times onto the sphere of the given radius, depth first, writing
// the last level's triangles and segments: level n lists the children of level n - 1 triangle by
// triangle, so this is the order the level-by-level construction gives.
void splitFlat(FlatWriter& out, const Corner& c1, const Corner& c2, const Corner& c3, float radius, int levels)
{
    const Corner m12 = middleOf(c1, c2, radius), m23 = middleOf(c2, c3, radius), m13 = middleOf(c1, c3, radius);
    if (levels == 1) {
        out.split(c1, c2, c3, m12, m23, m13);
        return;
    }
    splitFlat(out, c1, m12, m13, radius, levels - 1);
    splitFlat(out, m12, c2, m23, radius, levels - 1);
    splitFlat(out, m12, m23, m13, radius, levels - 1);
    splitFlat(out, m13, m23, c3, radius, levels - 1);
}

}  // namespace

Icosphere::Icosphere(Unbuilt, float r, int level, bool smoothShading)
    : radius(r), subdivision(level), smooth(smoothShading), interleavedStride(32)
{
}

Icosphere::Icosphere(float r, int level, bool smoothShading)
    : Icosphere(Unbuilt{}, validRadius(r) ? r : 1.0f, level, smoothShading)
{
    if (!levelFits(level, smoothShading)) throw std::length_error("Icosphere: subdivision level too large");
    buildVertices();
}

bool Icosphere::setRadius(float r)
{
    if (!validRadius(r)) return false;
    radius = r;
    updateRadius();
    return true;
}

bool Icosphere::setSubdivision(int level)
{
    return rebuild(level, smooth);
}

bool Icosphere::setSmooth(bool smoothShading)
{
    if (smooth == smoothShading) return true;
    return rebuild(subdivision, smoothShading);
}

bool Icosphere::levelFits(int level, bool smoothShading)
{
    // Counts at level n: 60 * 4^n indices, 70 * 4^n line indices (60 at level 0), 60 * 4^n flat
    // vertices and at most 22 + 20 * (4^n - 1) smooth ones (each pass adds at most three per
    // triangle). The largest byte size is the interleaved array's, 32 per vertex.
    const uint64_t LIMIT = UINT32_MAX;
    const int n = std::max(level, 0);
    if (n > 13) return false;   // 4^14 line indices alone are more
    const uint64_t p = uint64_t(1) << (2 * n);
    const uint64_t vertexCount = smoothShading ? 22 + 20 * (p - 1) : 60 * p;
    const uint64_t lineCount = n > 0 ? 70 * p : 60;
    return 32 * vertexCount <= LIMIT && 4 * 60 * p <= LIMIT && lineCount <= LIMIT;
}

bool Icosphere::rebuild(int level, bool smoothShading)
{
    if (!levelFits(level, smoothShading)) return false;
    Icosphere next(Unbuilt{}, radius, level, smoothShading);
    next.buildVertices();
    // Nothing below throws: the old mesh goes with `next`.
    subdivision = level;
    smooth = smoothShading;
    vertices.swap(next.vertices);
    normals.swap(next.normals);
    texCoords.swap(next.texCoords);
    indices.swap(next.indices);
    lineIndices.swap(next.lineIndices);
    interleavedVertices.swap(next.interleavedVertices);
    // The flat build neither reads nor clears the map.
    if (smoothShading) sharedIndices.swap(next.sharedIndices);
    return true;
}

void Icosphere::buildVertices()
{
    assert(vertices.empty() && indices.empty() && lineIndices.empty() && interleavedVertices.empty());
    if (smooth)
        buildVerticesSmooth();
    else
        buildVerticesFlat();
    // What every build leaves: whole records, whole triangles and segments, no index past the
    // vertices.
    const size_t count = vertices.size() / 3;
    assert(vertices.size() == 3 * count && normals.size() == 3 * count && texCoords.size() == 2 * count &&
           interleavedVertices.size() == 8 * count);
    assert(indices.size() % 3 == 0 && lineIndices.size() % 2 == 0);
    assert(std::all_of(indices.begin(), indices.end(), [count](unsigned int i) { return i < count; }));
    assert(std::all_of(lineIndices.begin(), lineIndices.end(), [count](unsigned int i) { return i < count; }));
    (void)count;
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

inline bool sharedTexCoord(const float* texCoord)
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

}  // namespace

bool Icosphere::isSharedTexCoord(const float* texCoord)
{
    return sharedTexCoord(texCoord);
}

// --- shared index map ------------------------------------------------------------------------

void Icosphere::SharedIndexMap::swap(SharedIndexMap& other) noexcept
{
    slots.swap(other.slots);
    std::swap(count, other.count);
    std::swap(shift, other.shift);
}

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
    const size_t end = lineIndices.size();
    lineIndices.resize(end + 14);
    writeSubLines(lineIndices.data() + end, i1, i2, i3, i4, i5, i6);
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

void Icosphere::buildVerticesFlat()
{
    std::vector<float> corners = computeIcosahedronVertices();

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

    // The last level is written straight from the base triangles, depth first, without keeping
    // the levels in between, into arrays sized once.
    FloatArray prevVertices, prevTexCoords;
    IndexArray prevIndices;
    prevVertices.swap(vertices);
    prevTexCoords.swap(texCoords);
    prevIndices.swap(indices);
    FloatArray().swap(normals);
    IndexArray().swap(lineIndices);
    size_t parents = prevIndices.size() / 3;
    for (int level = 1; level < subdivision; ++level) parents *= 4;
    const size_t triangles = parents * 4;
    vertices.resize(triangles * 9);
    normals.resize(triangles * 9);
    texCoords.resize(triangles * 6);
    indices.resize(triangles * 3);
    lineIndices.resize(parents * 14);
    interleavedVertices.resize(triangles * 24);

    FlatWriter out{vertices.data(), normals.data(), texCoords.data(), interleavedVertices.data(),
                   indices.data(), lineIndices.data(), 0};
    for (size_t j = 0; j < prevIndices.size(); j += 3) {
        Corner c[3];
        for (int i = 0; i < 3; ++i) {
            const unsigned int k = prevIndices[j + i];
            std::memcpy(c[i].p, &prevVertices[3 * k], sizeof c[i].p);
            std::memcpy(c[i].t, &prevTexCoords[2 * k], sizeof c[i].t);
        }
        splitFlat(out, c[0], c[1], c[2], radius, subdivision);
    }
    // Every cursor ends at the end of its array.
    assert(out.v == vertices.data() + vertices.size() && out.normal == normals.data() + normals.size());
    assert(out.texCoord == texCoords.data() + texCoords.size());
    assert(out.interleaved == interleavedVertices.data() + interleavedVertices.size());
    assert(out.index == indices.data() + indices.size() && out.lines == lineIndices.data() + lineIndices.size());
    assert(out.next == triangles * 3);
}

// --- smooth build ----------------------------------------------------------------------------

void Icosphere::buildVerticesSmooth()
{
    std::vector<float> corners = computeIcosahedronVertices();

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
// vertices `ends` lists in pairs.
void writeArcMiddles(float* vertices, float* normals, size_t first, const std::vector<unsigned int>& ends,
                     float radius)
{
    const size_t count = ends.size() / 2;
    float* v = vertices + 3 * first;
    float* n = normals + 3 * first;
    for (size_t i = 0; i < count; ++i)
        halfVertexAndNormal(vertices + 3 * ends[2 * i], vertices + 3 * ends[2 * i + 1], radius, v + 3 * i, n + 3 * i);
}

}  // namespace

void Icosphere::subdivideVerticesSmooth()
{
    if (subdivision <= 0) return;
    // The map ends with about one entry per vertex, 10 * 4^n of them.
    if (subdivision < 12) sharedIndices.reserve(sharedIndices.size() + (size_t(10) << (2 * subdivision)));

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
            lines = writeSubLines(lines, i1, k1, i2, k2, i3, k3);
        }
        assert(triangle == indices.data() + indices.size() && lines == lineIndices.data() + lineIndices.size());
        assert(arcEnds.size() == 2 * (texCoords.size() / 2 - first));

        const size_t count = texCoords.size() / 2;
        vertices.resize(count * 3);
        normals.resize(count * 3);
        writeArcMiddles(vertices.data(), normals.data(), first, arcEnds, radius);
    }
}

}  // namespace icosphere
