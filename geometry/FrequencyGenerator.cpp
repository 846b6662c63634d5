// Spheres of any frequency: the faces' lattices placed on great circles, the flat mesh row by row,
// the smooth mesh numbered over the texture net, the exact bounds by a pruned search.
#include "geometry/FrequencyGenerator.h"

#include "geometry/IcosphereMath.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace icosphere {

using mesh::Corner;

namespace {

constexpr int NET_CORNERS = 22;   // the icosahedron's 12 corners as the net holds them
constexpr int NET_EDGES = 41;     // its 30 edges, 11 of them cut (5 at each pole, the seam)

int checkedFrequency(int frequency)
{
    if (frequency > MAX_FREQUENCY) throw std::length_error("icosphere generator: frequency too large");
    return frequency > 1 ? frequency : 1;
}

// The row of triangle `local` of a face, the largest r with r² <= local.
int rowOf(uint64_t local)
{
    uint64_t r = uint64_t(std::sqrt(double(local)));
    while (r * r > local) --r;
    while ((r + 1) * (r + 1) <= local) ++r;
    return int(r);
}

void cross(const double* u, const double* v, double* out)
{
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}

}  // namespace

// What every generator of one radius and frequency reads: the faces as the level builds lay them
// out, the net's corners and edges, and the tables the points are made from.
struct FrequencyFlatGenerator::Lattice {
    struct Face {
        int corner[3];        // the icosahedron's corners c1, c2, c3
        int column[3];        // their texture points, in net columns and bands
        int band[3];
        uint32_t net[3];      // their vertices among the net's corners
        uint32_t edge[3];     // the net edges c1-c2, c2-c3, c3-c1
        bool reversed[3];     // the net edge runs the other way
        double centre[3];
    };
    struct NetEdge {
        uint32_t from, to;    // net corners
    };
    // Where the line list takes an edge of the icosahedron from: a face and its edge.
    struct Side {
        int face, edge;
    };

    float radius;
    int nu;
    float corners[12][3];
    double unit[12][3];                  // the corners as unit vectors
    Face faces[20];
    uint32_t netCorner[NET_CORNERS];     // face * 3 + corner of the first face that has it
    NetEdge netEdges[NET_EDGES];
    Side sides[30];
    std::vector<double> sines;           // sin(w Ω / ν), w = 0 .. ν
    double columnStep, bandStep;         // the net's steps over ν
    // Poles of the great circles, 3 doubles each: for face f, corner i and weight w, the unit
    // normal of the circle through the two points of weight w for corner i on its edges.
    std::vector<double> poles;

    Lattice(float radius, int frequency);

    uint64_t trianglesPerFace() const { return uint64_t(nu) * uint64_t(nu); }
    uint64_t innerEdgesPerFamily() const { return uint64_t(nu) * uint64_t(nu - 1) / 2; }
    uint32_t firstEdgeVertex() const { return NET_CORNERS; }
    uint32_t firstInnerVertex() const { return NET_CORNERS + NET_EDGES * uint32_t(nu - 1); }
    uint32_t innerPerFace() const { return uint32_t(nu - 1) * uint32_t(nu - 2) / 2; }
    uint32_t vertexCount() const { return firstInnerVertex() + 20 * innerPerFace(); }

    const double* pole(int face, int corner, int weight) const
    {
        return &poles[3 * ((size_t(face) * 3 + size_t(corner)) * size_t(nu + 1) + size_t(weight))];
    }

    // Exact when ν is a power of two, as every step is then.
    void texPoint(int w1, int c1, int b1, int w2, int c2, int b2, int w3, int c3, int b3, float* t) const
    {
        t[0] = float(columnStep * double(w1 * c1 + w2 * c2 + w3 * c3));
        t[1] = float(bandStep * double(w1 * b1 + w2 * b2 + w3 * b3));
    }

    void onSphere(const double* v, float* p) const
    {
        const double scale = radius / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        p[0] = float(v[0] * scale);
        p[1] = float(v[1] * scale);
        p[2] = float(v[2] * scale);
    }

    // The point of weights w1 for corner g1 and w2 for g2 (w1 + w2 = ν) on their edge: the same
    // bits whichever face asks, since the sum runs in the corners' order.
    void edgePoint(int g1, int w1, int g2, int w2, float* p) const
    {
        if (w1 == nu || w2 == nu) {
            std::memcpy(p, corners[w1 == nu ? g1 : g2], 3 * sizeof(float));
            return;
        }
        if (g2 < g1) {
            std::swap(g1, g2);
            std::swap(w1, w2);
        }
        double v[3];
        for (int a = 0; a < 3; ++a) v[a] = sines[size_t(w1)] * unit[g1][a] + sines[size_t(w2)] * unit[g2][a];
        onSphere(v, p);
    }

    // A point strictly inside face f, weights a, b, c > 0.
    void innerPoint(int f, int a, int b, int c, float* p) const
    {
        const double* pa = pole(f, 0, a);
        const double* pb = pole(f, 1, b);
        const double* pc = pole(f, 2, c);
        const double u[3] = {pa[0] - pc[0], pa[1] - pc[1], pa[2] - pc[2]};
        const double v[3] = {pb[0] - pc[0], pb[1] - pc[1], pb[2] - pc[2]};
        double n[3];
        cross(u, v, n);
        const double* m = faces[f].centre;
        if (n[0] * m[0] + n[1] * m[1] + n[2] * m[2] < 0) n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
        onSphere(n, p);
    }

    // Lattice point (r, k) of face f: weights ν - r, r - k, k for c1, c2, c3.
    void point(int f, int r, int k, Corner& out) const
    {
        const Face& face = faces[f];
        texPoint(nu - r, face.column[0], face.band[0], r - k, face.column[1], face.band[1], k, face.column[2],
                 face.band[2], out.t);
        position(f, r, k, out.p);
    }

    // Its position alone.
    void position(int f, int r, int k, float* p) const
    {
        const Face& face = faces[f];
        const int w[3] = {nu - r, r - k, k};
        if (w[0] > 0 && w[1] > 0 && w[2] > 0) {
            innerPoint(f, w[0], w[1], w[2], p);
        } else {
            // One weight is 0: the edge of the other two (a corner when one of them is ν).
            const int skip = w[0] == 0 ? 0 : w[1] == 0 ? 1 : 2;
            const int i = (skip + 1) % 3, j = (skip + 2) % 3;
            edgePoint(face.corner[i], w[i], face.corner[j], w[j], p);
        }
    }

    // The number of lattice point (r, k) of face f in the smooth mesh.
    uint32_t vertexOf(int f, int r, int k) const
    {
        const Face& face = faces[f];
        if (r == 0) return face.net[0];
        if (r == nu) {
            if (k == 0) return face.net[1];
            if (k == nu) return face.net[2];
            return onEdge(face, 1, k);
        }
        if (k == 0) return onEdge(face, 0, r);
        if (k == r) return onEdge(face, 2, nu - r);
        return firstInnerVertex() + uint32_t(f) * innerPerFace() + uint32_t(r - 1) * uint32_t(r - 2) / 2 + uint32_t(k - 1);
    }

    // Step `step` (1 .. ν - 1) from the first corner of the face's edge e.
    uint32_t onEdge(const Face& face, int e, int step) const
    {
        const int s = face.reversed[e] ? nu - step : step;
        return firstEdgeVertex() + face.edge[e] * uint32_t(nu - 1) + uint32_t(s - 1);
    }

    void smoothVertex(uint32_t k, MeshVertex& v) const;

    // Segments first .. first + count - 1 of the line list in turn, each as emit(face, row, k,
    // edge) of an up triangle, edge 0 its c1 to c2 side, 1 c2 to c3, 2 c3 to c1: for each face the
    // edges inside it in three families (along c1-c2, along the rows, along c1-c3), each row by
    // row, then the 30 edges of the icosahedron from the face that has each first.
    template <typename Emit> void segments(uint64_t first, size_t count, Emit&& emit) const;
};

FrequencyFlatGenerator::Lattice::Lattice(float r, int frequency)
    : radius(mesh::validRadius(r) ? r : 1.0f), nu(checkedFrequency(frequency))
{
    mesh::icosahedronCorners(radius, &corners[0][0]);
    for (int g = 0; g < 12; ++g) {
        const double length = mesh::length3(corners[g]);
        for (int a = 0; a < 3; ++a) unit[g][a] = corners[g][a] / length;
    }
    // The faces in the level builds' order, read off the level-0 stream: its corners are the
    // icosahedron's bit for bit and its texture points whole columns and bands.
    FlatGenerator base(radius, 0);
    FlatTriangle triangles[20];
    base.next(triangles, 20);
    uint32_t netCorners = 0, netEdgeCount = 0, sideCount = 0;
    int sideOf[12][12];
    for (auto& row : sideOf) std::fill(row, row + 12, -1);
    for (int f = 0; f < 20; ++f) {
        Face& face = faces[f];
        for (int i = 0; i < 3; ++i) {
            const MeshVertex& v = triangles[f].vertex[i];
            face.corner[i] = -1;
            for (int g = 0; g < 12; ++g)
                if (std::memcmp(v.position, corners[g], sizeof corners[g]) == 0) face.corner[i] = g;
            assert(face.corner[i] >= 0);
            face.column[i] = int(std::lround(v.texCoord[0] / mesh::NET_S));
            face.band[i] = int(std::lround(v.texCoord[1] / mesh::NET_T));
            face.net[i] = netCorners;
            for (uint32_t n = 0; n < netCorners; ++n) {
                const Face& other = faces[netCorner[n] / 3];
                const int j = int(netCorner[n] % 3);
                if (other.column[j] == face.column[i] && other.band[j] == face.band[i]) face.net[i] = n;
            }
            if (face.net[i] == netCorners) netCorner[netCorners++] = uint32_t(3 * f + i);
        }
        for (int e = 0; e < 3; ++e) {
            const uint32_t from = face.net[e], to = face.net[(e + 1) % 3];
            face.edge[e] = netEdgeCount;
            face.reversed[e] = false;
            for (uint32_t n = 0; n < netEdgeCount; ++n) {
                if (netEdges[n].from == from && netEdges[n].to == to) face.edge[e] = n;
                if (netEdges[n].from == to && netEdges[n].to == from) face.edge[e] = n, face.reversed[e] = true;
            }
            if (face.edge[e] == netEdgeCount) netEdges[netEdgeCount++] = {from, to};
            int& side = sideOf[face.corner[e]][face.corner[(e + 1) % 3]];
            if (side < 0) {
                side = sideOf[face.corner[(e + 1) % 3]][face.corner[e]] = int(sideCount);
                sides[sideCount++] = {f, e};
            }
        }
        for (int a = 0; a < 3; ++a)
            face.centre[a] = unit[face.corner[0]][a] + unit[face.corner[1]][a] + unit[face.corner[2]][a];
    }
    assert(netCorners == NET_CORNERS && netEdgeCount == NET_EDGES && sideCount == 30);
    (void)netCorners, (void)netEdgeCount, (void)sideCount;

    // Every edge of the icosahedron spans the same arc, atan(2).
    columnStep = double(mesh::NET_S) / nu;
    bandStep = double(mesh::NET_T) / nu;
    const double OMEGA = std::atan(2.0);
    sines.resize(size_t(nu) + 1);
    for (int w = 0; w <= nu; ++w) sines[size_t(w)] = std::sin(w * OMEGA / nu);
    // The circle of weight w for corner i passes through the points of weight w for it on its two
    // edges, towards the next corner and towards the one after; weight ν is the corner alone.
    poles.assign(3 * size_t(60) * size_t(nu + 1), 0.0);
    for (int f = 0; f < 20; ++f)
        for (int i = 0; i < 3; ++i) {
            const double* own = unit[faces[f].corner[i]];
            const double* next = unit[faces[f].corner[(i + 1) % 3]];
            const double* after = unit[faces[f].corner[(i + 2) % 3]];
            for (int w = 0; w < nu; ++w) {
                double p[3], q[3], n[3];
                for (int a = 0; a < 3; ++a) {
                    p[a] = sines[size_t(w)] * own[a] + sines[size_t(nu - w)] * next[a];
                    q[a] = sines[size_t(w)] * own[a] + sines[size_t(nu - w)] * after[a];
                }
                cross(p, q, n);
                const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                double* out = &poles[3 * ((size_t(f) * 3 + size_t(i)) * size_t(nu + 1) + size_t(w))];
                for (int a = 0; a < 3; ++a) out[a] = n[a] / length;
            }
        }
}

void FrequencyFlatGenerator::Lattice::smoothVertex(uint32_t k, MeshVertex& v) const
{
    if (k < firstEdgeVertex()) {
        const Face& face = faces[netCorner[k] / 3];
        const int i = int(netCorner[k] % 3);
        std::memcpy(v.position, corners[face.corner[i]], sizeof v.position);
        texPoint(nu, face.column[i], face.band[i], 0, 0, 0, 0, 0, 0, v.texCoord);
    } else if (k < firstInnerVertex()) {
        const uint32_t e = (k - firstEdgeVertex()) / uint32_t(nu - 1);
        const int step = int((k - firstEdgeVertex()) % uint32_t(nu - 1)) + 1;
        const NetEdge& edge = netEdges[e];
        const Face& a = faces[netCorner[edge.from] / 3];
        const Face& b = faces[netCorner[edge.to] / 3];
        const int i = int(netCorner[edge.from] % 3), j = int(netCorner[edge.to] % 3);
        edgePoint(a.corner[i], nu - step, b.corner[j], step, v.position);
        texPoint(nu - step, a.column[i], a.band[i], step, b.column[j], b.band[j], 0, 0, 0, v.texCoord);
    } else {
        const uint32_t inner = k - firstInnerVertex();
        const int f = int(inner / innerPerFace());
        const uint32_t local = inner % innerPerFace();
        // Rows 2 .. ν - 1 hold r - 1 points each, (r - 1)(r - 2) / 2 before row r.
        int r = 2 + int((std::sqrt(8.0 * local + 1) - 1) / 2);
        while (uint32_t(r - 1) * uint32_t(r - 2) / 2 > local) --r;
        while (uint32_t(r) * uint32_t(r - 1) / 2 <= local) ++r;
        const int col = int(local - uint32_t(r - 1) * uint32_t(r - 2) / 2) + 1;
        Corner c;
        point(f, r, col, c);
        std::memcpy(v.position, c.p, sizeof c.p);
        std::memcpy(v.texCoord, c.t, sizeof c.t);
    }
    mesh::vertexNormal(v.position, v.normal);
}

template <typename Emit> void FrequencyFlatGenerator::Lattice::segments(uint64_t first, size_t count, Emit&& emit) const
{
    const uint64_t family = innerEdgesPerFamily(), perFace = 3 * family, inner = 20 * perFace;
    uint64_t s = first;
    const uint64_t end = first + count;
    if (s < inner && s < end) {
        int f = int(s / perFace);
        const uint64_t inFace = s % perFace;
        int edge = int(inFace / family);
        const uint64_t j = inFace % family;
        // Row rho (1 .. ν - 1) of a family holds rho edges, rho (rho - 1) / 2 before it.
        uint64_t row = uint64_t((std::sqrt(8.0 * double(j) + 1) + 1) / 2);
        while (row * (row - 1) / 2 > j) --row;
        while ((row + 1) * row / 2 <= j) ++row;
        int rho = int(row), q = int(j - row * (row - 1) / 2);
        for (; s < inner && s < end; ++s) {
            // Family 0: (rho, q + 1) to the next row; 1: row rho's edge from q, in the up
            // triangle below it; 2: (rho, q) to (rho + 1, q + 1).
            emit(f, edge == 1 ? rho - 1 : rho, edge == 0 ? q + 1 : q, edge);
            if (++q < rho) continue;
            q = 0;
            if (++rho < nu) continue;
            rho = 1;
            if (++edge < 3) continue;
            edge = 0;
            ++f;
        }
    }
    for (; s < end; ++s) {
        const uint64_t rest = s - inner;
        const Side& side = sides[rest / uint64_t(nu)];
        const int step = int(rest % uint64_t(nu));
        if (side.edge == 0) emit(side.face, step, 0, 0);
        else if (side.edge == 1) emit(side.face, nu - 1, step, 1);
        else emit(side.face, step, step, 2);
    }
}

// --- flat ------------------------------------------------------------------------------------

FrequencyFlatGenerator::FrequencyFlatGenerator(float radius, int frequency)
    : lattice(std::make_shared<const Lattice>(radius, frequency))
{
}

int FrequencyFlatGenerator::getFrequency() const { return lattice->nu; }
float FrequencyFlatGenerator::getRadius() const { return lattice->radius; }
uint64_t FrequencyFlatGenerator::getTriangleCount() const { return 20 * lattice->trianglesPerFace(); }
uint64_t FrequencyFlatGenerator::getLineSegmentCount() const { return 30 * lattice->trianglesPerFace(); }

void FrequencyFlatGenerator::seek(uint64_t triangle)
{
    position = std::min(triangle, getTriangleCount());
}

size_t FrequencyFlatGenerator::next(FlatTriangle* out, size_t capacity)
{
    Output records;
    records.records = out ? out->vertex : nullptr;
    return next(records, capacity);
}

namespace {

void put(FlatGenerator::Output& out, const Corner& c, const float* n)
{
    MeshVertex* r = out.records++;
    std::memcpy(r->position, c.p, sizeof c.p);
    std::memcpy(r->normal, n, 3 * sizeof(float));
    std::memcpy(r->texCoord, c.t, sizeof c.t);
    if (out.positions) {
        std::memcpy(out.positions, c.p, sizeof c.p);
        std::memcpy(out.normals, n, 3 * sizeof(float));
        std::memcpy(out.texCoords, c.t, sizeof c.t);
        out.positions += 3;
        out.normals += 3;
        out.texCoords += 2;
    }
}

void putTriangle(FlatGenerator::Output& out, const Corner& a, const Corner& b, const Corner& c)
{
    float n[3];
    mesh::faceNormal(a.p, b.p, c.p, n);
    put(out, a, n);
    put(out, b, n);
    put(out, c, n);
}

}  // namespace

template <typename Point, typename Make, typename Emit>
size_t FrequencyFlatGenerator::rows(size_t capacity, Make&& make, Emit&& emit)
{
    const Lattice& l = *lattice;
    const uint64_t perFace = l.trianglesPerFace(), total = getTriangleCount(), start = position;
    if (capacity == 0 || position >= total) return 0;
    // Two rows of points, as much of them as one call's triangles use; the upper row of a row
    // made whole is the next row's lower one.
    const size_t width = size_t(std::min<uint64_t>(uint64_t(l.nu) + 2, capacity / 2 + 3));
    std::vector<Point> lower(width), upper(width);
    int carriedFace = -1, carriedRow = -1;
    while (capacity > 0 && position < total) {
        const int f = int(position / perFace);
        const uint64_t local = position % perFace;
        const int r = rowOf(local);
        const uint64_t first = local - uint64_t(r) * uint64_t(r);
        const size_t n = size_t(std::min<uint64_t>(uint64_t(2 * r + 1) - first, capacity));
        // Triangle i of the row is the up triangle at k = i / 2 when i is even, else the one
        // pointing down beside it.
        const int k0 = int(first / 2), k1 = int((first + n - 1) / 2) + 1;
        if (carriedFace == f && carriedRow == r && k0 == 0) {
            lower.swap(upper);
        } else {
            for (int k = k0; k <= std::min(k1, r); ++k) make(f, r, k, lower[size_t(k - k0)]);
        }
        for (int k = k0; k <= k1; ++k) make(f, r + 1, k, upper[size_t(k - k0)]);
        for (uint64_t i = first; i < first + n; ++i) {
            const size_t k = size_t(i / 2) - size_t(k0);
            if (i % 2 == 0)
                emit(lower[k], upper[k], upper[k + 1]);
            else
                emit(lower[k], upper[k + 1], lower[k + 1]);
        }
        const bool wholeUpper = k0 == 0 && k1 == r + 1;
        carriedFace = wholeUpper ? f : -1;
        carriedRow = wholeUpper ? r + 1 : -1;
        position += n;
        capacity -= n;
    }
    return size_t(position - start);
}

size_t FrequencyFlatGenerator::next(Output& out, size_t capacity)
{
    assert((out.records || capacity == 0) && (out.positions != nullptr) == (out.normals != nullptr) &&
           (out.positions != nullptr) == (out.texCoords != nullptr));
    const Lattice& l = *lattice;
    return rows<Corner>(
        capacity, [&l](int f, int r, int k, Corner& c) { l.point(f, r, k, c); },
        [&out](const Corner& a, const Corner& b, const Corner& c) { putTriangle(out, a, b, c); });
}

namespace {

// A position as the rows hold it.
struct Position {
    float p[3];
};

}  // namespace

size_t FrequencyFlatGenerator::facets(char* out, size_t stride, size_t capacity)
{
    assert(out || capacity == 0);
    assert(stride >= 12 * sizeof(float));
    const Lattice& l = *lattice;
    return rows<Position>(
        capacity, [&l](int f, int r, int k, Position& p) { l.position(f, r, k, p.p); },
        [&out, stride](const Position& a, const Position& b, const Position& c) {
            float n[3];
            mesh::faceNormal(a.p, b.p, c.p, n);
            out = mesh::storeFacet(out, stride, n, a.p, b.p, c.p);
        });
}

void FrequencyFlatGenerator::lineIndices(uint64_t first, size_t count, uint32_t* out) const
{
    assert(first + count <= getLineSegmentCount());
    const Lattice& l = *lattice;
    // The up triangle's own vertices 0 1 2; each edge is two of them.
    l.segments(first, count, [&](int f, int r, int k, int edge) {
        const uint64_t t = uint64_t(f) * l.trianglesPerFace() + uint64_t(r) * uint64_t(r) + 2 * uint64_t(k);
        *out++ = uint32_t(3 * t + uint64_t(edge));
        *out++ = uint32_t(3 * t + uint64_t(edge == 2 ? 0 : edge + 1));
    });
}

// --- smooth ----------------------------------------------------------------------------------

FrequencySmoothGenerator::FrequencySmoothGenerator(float radius, int frequency)
    : lattice(std::make_shared<const FrequencyFlatGenerator::Lattice>(radius, frequency))
{
}

int FrequencySmoothGenerator::getFrequency() const { return lattice->nu; }
float FrequencySmoothGenerator::getRadius() const { return lattice->radius; }
uint32_t FrequencySmoothGenerator::getVertexCount() const { return lattice->vertexCount(); }
uint64_t FrequencySmoothGenerator::getTriangleCount() const { return 20 * lattice->trianglesPerFace(); }
uint64_t FrequencySmoothGenerator::getLineSegmentCount() const { return 30 * lattice->trianglesPerFace(); }

void FrequencySmoothGenerator::vertices(uint32_t first, size_t count, MeshVertex* out) const
{
    assert(uint64_t(first) + count <= getVertexCount());
    const FrequencyFlatGenerator::Lattice& l = *lattice;
    size_t i = 0;
    // The corners and edges one by one; the points inside a face row by row.
    for (; i < count && first + i < l.firstInnerVertex(); ++i) l.smoothVertex(uint32_t(first + i), out[i]);
    if (i == count) return;
    l.smoothVertex(uint32_t(first + i), out[i]);
    const uint32_t inner = uint32_t(first + i) - l.firstInnerVertex();
    int f = int(inner / l.innerPerFace());
    const uint32_t local = inner % l.innerPerFace();
    int r = 2;
    while (uint32_t(r) * uint32_t(r - 1) / 2 <= local) ++r;
    int k = int(local - uint32_t(r - 1) * uint32_t(r - 2) / 2) + 1;
    for (++i; i < count; ++i) {
        if (++k == r) {
            k = 1;
            if (++r == l.nu) r = 2, ++f;
        }
        Corner c;
        l.point(f, r, k, c);
        MeshVertex& v = out[i];
        std::memcpy(v.position, c.p, sizeof c.p);
        std::memcpy(v.texCoord, c.t, sizeof c.t);
        mesh::vertexNormal(v.position, v.normal);
    }
}

void FrequencySmoothGenerator::triangles(uint64_t first, size_t count, uint32_t* out) const
{
    assert(first + count <= getTriangleCount());
    const FrequencyFlatGenerator::Lattice& l = *lattice;
    const uint64_t perFace = l.trianglesPerFace();
    if (count == 0) return;
    // Row by row from the first triangle's: the numbers of the two rows of points a row of
    // triangles uses, each worked out once.
    int f = int(first / perFace);
    const uint64_t local = first % perFace;
    int r = rowOf(local);
    uint64_t i = local - uint64_t(r) * uint64_t(r);
    std::vector<uint32_t> lower(size_t(l.nu) + 2), upper(size_t(l.nu) + 2);
    for (size_t done = 0; done < count; r = r + 1 == l.nu ? 0 : r + 1, f += r == 0, i = 0) {
        const size_t n = size_t(std::min<uint64_t>(uint64_t(2 * r + 1) - i, count - done));
        const int k0 = int(i / 2), k1 = int((i + n - 1) / 2) + 1;
        for (int k = k0; k <= std::min(k1, r); ++k) lower[size_t(k)] = l.vertexOf(f, r, k);
        for (int k = k0; k <= k1; ++k) upper[size_t(k)] = l.vertexOf(f, r + 1, k);
        for (uint64_t j = i; j < i + n; ++j, out += 3) {
            const size_t k = size_t(j / 2);
            if (j % 2 == 0)
                out[0] = lower[k], out[1] = upper[k], out[2] = upper[k + 1];
            else
                out[0] = lower[k], out[1] = upper[k + 1], out[2] = lower[k + 1];
        }
        done += n;
    }
}

void FrequencySmoothGenerator::lineIndices(uint64_t first, size_t count, uint32_t* out) const
{
    assert(first + count <= getLineSegmentCount());
    const FrequencyFlatGenerator::Lattice& l = *lattice;
    // The up triangle (r, k): its corners (r, k), (r + 1, k), (r + 1, k + 1).
    l.segments(first, count, [&](int f, int r, int k, int edge) {
        const int rows[4] = {r, r + 1, r + 1, r}, columns[4] = {k, k, k + 1, k};
        *out++ = l.vertexOf(f, rows[edge], columns[edge]);
        *out++ = l.vertexOf(f, rows[edge + 1], columns[edge + 1]);
    });
}

// --- bounds ----------------------------------------------------------------------------------

namespace {

using Lattice = FrequencyFlatGenerator::Lattice;
using mesh::Extremes;

// Lattice neighbours lie less than this arc apart: the edges of the icosahedron's are Ω / ν, and
// no edge of the mesh is 1.2 times another; twice Ω / ν leaves room to spare.
double stepBound(const Lattice& l)
{
    return 2 * std::atan(2.0) / l.nu;
}

// Rows r0 .. r1 - 1 and columns k0 .. k1 - 1 of face f (the points with k <= r among them).
void boundBox(const Lattice& l, Extremes& e, int f, int r0, int r1, int k0, int k1)
{
    if (k0 > r1 - 1) return;
    if ((r1 - r0) * (k1 - k0) <= 16) {
        for (int r = r0; r < r1; ++r)
            for (int k = k0; k < k1 && k <= r; ++k) {
                Corner c;
                l.point(f, r, k, c);
                e.add(c.p);
            }
        return;
    }
    // Every point of the box is within its lattice distance of one point inside it.
    const int rc = std::max((r0 + r1 - 1) / 2, k0), kc = std::min((k0 + k1 - 1) / 2, rc);
    Corner c;
    l.point(f, rc, kc, c);
    const double reach = (r1 - r0 - 1 + k1 - k0 - 1) * stepBound(l) + 1e-5;
    const double length = mesh::length3(c.p), most = l.radius * (1 + 1e-6);
    bool may = false;
    for (int s = 0; s < 2 && !may; ++s)
        for (int a = 0; a < 3 && !may; ++a) {
            const double toAxis = std::acos(std::max(-1.0, std::min(1.0, (s ? -c.p[a] : c.p[a]) / length)));
            may = (toAxis <= reach ? most : most * std::cos(toAxis - reach)) > e.best[s][a];
        }
    if (!may) return;
    const int rm = (r0 + r1) / 2, km = (k0 + k1) / 2;
    boundBox(l, e, f, r0, rm, k0, km);
    boundBox(l, e, f, r0, rm, km, k1);
    boundBox(l, e, f, rm, r1, k0, km);
    boundBox(l, e, f, rm, r1, km, k1);
}

}  // namespace

PositionBounds frequencyPositionBounds(float radius, int frequency)
{
    const Lattice l(radius, frequency);
    Extremes e;
    for (const float* c : l.corners) e.add(c);
    for (int f = 0; f < 20; ++f) boundBox(l, e, f, 0, l.nu + 1, 0, l.nu + 1);
    PositionBounds bounds;
    e.store(bounds.min, bounds.max);
    return bounds;
}

}  // namespace icosphere
