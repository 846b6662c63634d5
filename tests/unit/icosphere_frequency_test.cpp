// Spheres of any frequency: counts, a closed outward surface without welding, the net's
// coordinates and seams, the icosahedron's symmetry and shape, the generators behind the class.
#include "geometry/FrequencyGenerator.h"
#include "geometry/Icosphere.h"
#include "tests/support/CoutCapture.h"
#include "tests/unit/IcosphereFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

using namespace icosphere_test;

// Frequency 1 is the bare icosahedron, 2 and 16 are also reached by levels 1 and 4, and 3, 5, 7
// and 100 are reached by no level, because level n has frequency 2^n.
const int FREQUENCIES[] = {1, 2, 3, 5, 7, 16, 100};

using Key = std::array<float, 3>;

// Keys compare by float value with no tolerance: 0 and -0 are one point, but positions a single
// rounding step apart are two. A NaN would break the ordering that std::map and std::set rely on.
Key keyOf(const float* p) { return {p[0], p[1], p[2]}; }

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The normal is left unnormalised: its length is twice the triangle's area and its direction
// follows the right-hand rule. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); swapping two of
// them gives (0,0,-1).
void crossOf(const float* a, const float* b, const float* c, double* n)
{
    // Widening one operand before each subtraction makes the differences, and the products built
    // from them, double rather than float, which matters for the short edges of a fine mesh.
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
}

// What a triangle list over positions breaks: with identical positions taken as one point, an
// edge not used exactly once in each direction (so by exactly two triangles, wound alike), and
// triangles that face the origin or have no area.
struct SurfaceFaults {
    // Distinct positions, however many vertices repeat them.
    size_t points = 0;
    // The first counts directed edges and the second triangles, so the two don't add up to a
    // number of bad triangles. One triangle missing from a closed surface leaves its three
    // neighbours' edges unpaired and gives openOrFolded = 3.
    unsigned openOrFolded = 0, inward = 0;
};

// Works in three passes: number the distinct positions, count the directed edges between those
// numbers while testing each triangle's facing, then look up every edge's reverse. indexCount must
// be a multiple of 3, since corners are read three at a time.
SurfaceFaults surfaceFaults(const float* positions, const unsigned* indices, size_t indexCount)
{
    std::map<Key, unsigned> points;
    std::vector<unsigned> point(indexCount);
    // A new position gets the number of points known before it; for a known one emplace inserts
    // nothing and returns the existing entry. Corners A, B, C, A, C, D become 0, 1, 2, 0, 2, 3.
    for (size_t i = 0; i < indexCount; ++i)
        point[i] = points.emplace(keyOf(positions + 3 * indices[i]), unsigned(points.size())).first->second;
    std::map<std::pair<unsigned, unsigned>, int> directed;
    SurfaceFaults faults;
    for (size_t j = 0; j < indexCount; j += 3) {
        // Neighbours wound alike run along their common edge in opposite directions: (0,1,2) and
        // (0,2,3) give 2→0 and 0→2, once each. Were the second wound (0,3,2), 2→0 would be counted
        // twice and 0→2 not at all.
        for (int e = 0; e < 3; ++e) ++directed[{point[j + e], point[j + (e + 1) % 3]}];
        const float* p[3] = {positions + 3 * indices[j], positions + 3 * indices[j + 1], positions + 3 * indices[j + 2]};
        double n[3];
        crossOf(p[0], p[1], p[2], n);
        // The sum of the corners is three times the centroid; the division is left out because
        // only the sign of the dot product is used.
        const double centre[3] = {double(p[0][0]) + p[1][0] + p[2][0], double(p[0][1]) + p[1][1] + p[2][1],
                                  double(p[0][2]) + p[1][2] + p[2][2]};
        // Written as "not greater than zero" so that a zero area and a NaN both count as faults; a
        // plain "less than zero" would let them through.
        faults.inward += !(dot3(n, centre) > 0);
    }
    for (const auto& d : directed) {
        // A collapsed edge, with the same point at both ends, is its own reverse and passes this
        // test. Its triangle has no area, though, so the facing test above has already counted it.
        auto back = directed.find({d.first.second, d.first.first});
        faults.openOrFolded += d.second != 1 || back == directed.end() || back->second != 1;
    }
    faults.points = points.size();
    return faults;
}

// The net triangle of each face: the level-0 flat mesh's texture points, in face order.
std::vector<std::array<float, 6>> netTriangles()
{
    const Icosphere base(1.0f, 0, false);
    std::vector<std::array<float, 6>> nets(20);
    // Flat triangles have three vertices of their own with two texture floats each, and at level 0
    // each face is one triangle, so face f's corners are floats 6f to 6f + 5.
    for (int f = 0; f < 20; ++f) std::copy(base.getTexCoords() + 6 * f, base.getTexCoords() + 6 * f + 6, nets[f].begin());
    return nets;
}

// True when t lies in the triangle (a, b, c) of the net, up to rounding.
bool insideNetTriangle(const float* t, const float* net)
{
    // Twice the signed area of (a, b, t): positive with t on the left of a→b, negative on the
    // right, zero on the line through them.
    const auto side = [t](const float* a, const float* b) {
        return (double(b[0]) - a[0]) * (double(t[1]) - a[1]) - (double(b[1]) - a[1]) * (double(t[0]) - a[0]);
    };
    const double s0 = side(net, net + 2), s1 = side(net + 2, net + 4), s2 = side(net + 4, net);
    // The tolerance is on the doubled area that side returns, not on a distance. Points on a
    // face's border have a side of zero in exact arithmetic, and rounding may push it to either
    // sign.
    const double EPSILON = 1e-7;
    // Equal signs on all three sides mean inside, and accepting both signs makes the net
    // triangle's winding irrelevant. For (0,0), (1,0), (0,1) the point (0.25,0.25) gives 0.25,
    // 0.5, 0.25 and is inside; (1,1) gives 1, -1, 1 and is outside.
    return (s0 >= -EPSILON && s1 >= -EPSILON && s2 >= -EPSILON) || (s0 <= EPSILON && s1 <= EPSILON && s2 <= EPSILON);
}

}  // namespace

TEST(IcosphereFrequency, CountsSurfaceNetAndSeams)
{
    const auto nets = netTriangles();
    for (int nu : FREQUENCIES) {
        SCOPED_TRACE("frequency " + std::to_string(nu));
        const uint64_t n = uint64_t(nu);
        const Icosphere flat = Icosphere::withFrequency(1.0f, nu, false);
        const Icosphere smooth = Icosphere::withFrequency(1.0f, nu, true);
        EXPECT_EQ(flat.getTriangleCount(), 20 * n * n);
        EXPECT_EQ(flat.getVertexCount(), 60 * n * n);
        EXPECT_EQ(smooth.getTriangleCount(), 20 * n * n);
        // At frequency 1 this is 22 vertices and at 7 it is 490 + 77 + 1 = 568, against 60 and
        // 2940 in the flat mesh.
        EXPECT_EQ(smooth.getVertexCount(), 10 * n * n + 11 * n + 1);
        // Two indices for each of the 30n² edges: a closed mesh of 20n² triangles has 3 · 20n² / 2
        // of them. At frequency 2 that is 120 segments and 240 indices, however the vertices are
        // shared.
        EXPECT_EQ(flat.getLineIndexCount(), 60 * n * n);
        EXPECT_EQ(smooth.getLineIndexCount(), 60 * n * n);
        EXPECT_EQ(flat.getFrequency(), nu);
        EXPECT_TRUE(flat.isByFrequency());

        for (const Icosphere* s : {&flat, &smooth}) {
            const VertexFaults v = vertexFaults(*s);
            EXPECT_EQ(v.offSphere, 0u);
            EXPECT_EQ(v.notUnit, 0u);
            EXPECT_EQ(v.notInterleaved, 0u);
            // Closed and outward as generated: shared edges carry the same points bit for bit.
            const SurfaceFaults surface = surfaceFaults(s->getVertices(), s->getIndices(), s->getIndexCount());
            // Euler's formula for a closed surface like the sphere: points = 2 + edges - triangles
            // = 2 + 30n² - 20n². At frequency 1 that is the icosahedron's 12 corners.
            EXPECT_EQ(surface.points, 10 * n * n + 2);
            EXPECT_EQ(surface.openOrFolded, 0u);
            EXPECT_EQ(surface.inward, 0u);
        }
        // Triangle i of the smooth mesh is triangle i of the flat one; every flat vertex carries
        // its face normal, every smooth one the sphere's.
        bool same = true, faceNormals = true, sphereNormals = true, netInside = true;
        // The flat mesh is read directly by i, as its vertices lie in triangle order, and the
        // smooth one through its index k. The flags stay false once cleared, so a fault is
        // reported once and not up to 600,000 times at frequency 100.
        for (unsigned i = 0; i < flat.getIndexCount(); ++i) {
            const unsigned k = smooth.getIndices()[i];
            // 12 and 8 are the bytes of three and two floats. memcmp asks for identical bits, so
            // here even 0 and -0 differ, unlike in the position keys.
            same = same && std::memcmp(flat.getVertices() + 3 * i, smooth.getVertices() + 3 * k, 12) == 0 &&
                   std::memcmp(flat.getTexCoords() + 2 * i, smooth.getTexCoords() + 2 * k, 8) == 0;
            float normal[3];
            // A flat triangle takes nine position floats, so 9 * (i / 3) is where vertex i's
            // triangle starts; the same face normal is expected at all three of its corners.
            Icosphere::computeFaceNormal(flat.getVertices() + 9 * (i / 3), flat.getVertices() + 9 * (i / 3) + 3,
                                         flat.getVertices() + 9 * (i / 3) + 6, normal);
            faceNormals = faceNormals && std::memcmp(normal, flat.getNormals() + 3 * i, 12) == 0;
            Icosphere::computeVertexNormal(smooth.getVertices() + 3 * k, normal);
            sphereNormals = sphereNormals && std::memcmp(normal, smooth.getNormals() + 3 * k, 12) == 0;
            // i / 3 is the triangle, and each face holds n² triangles in a row, so dividing again
            // gives the face. At frequency 2, vertex 13 is in triangle 4, the first of face 1.
            netInside = netInside && insideNetTriangle(flat.getTexCoords() + 2 * i, nets[i / 3 / (n * n)].data());
        }
        EXPECT_TRUE(same);
        EXPECT_TRUE(faceNormals);
        EXPECT_TRUE(sphereNormals);
        EXPECT_TRUE(netInside);

        // One smooth vertex for each point of the net: the copies of a position are its places
        // on the net's cuts, the 11 cut edges' inner points and the corners' 10 further copies.
        std::set<std::pair<float, float>> texPoints;
        for (unsigned k = 0; k < smooth.getVertexCount(); ++k)
            texPoints.insert({smooth.getTexCoords()[2 * k], smooth.getTexCoords()[2 * k + 1]});
        // Equal sizes mean that no two smooth vertices share a texture point: vertices at the same
        // position differ in their place on the net.
        EXPECT_EQ(texPoints.size(), smooth.getVertexCount());
        // At frequency 2 there are 63 vertices for 42 points, so 21 copies: 11 cut edges with one
        // inner point each, plus 10.
        EXPECT_EQ(smooth.getVertexCount() - (10 * n * n + 2), 11 * (n - 1) + 10);
    }
}

// At ν = 2^n the counts are level n's, and the net's points (so its seams) are the level's.
TEST(IcosphereFrequency, PowersOfTwoHaveTheLevelsCountsAndSeams)
{
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const int nu = 1 << level;
        for (bool smooth : {false, true}) {
            const Icosphere byLevel(1.0f, level, smooth);
            const Icosphere byFrequency = Icosphere::withFrequency(1.0f, nu, smooth);
            EXPECT_EQ(byFrequency.getTriangleCount(), byLevel.getTriangleCount());
            EXPECT_EQ(byFrequency.getVertexCount(), byLevel.getVertexCount());
            // A sphere made by level still reports the matching frequency, 2^level; isByFrequency
            // is what tells the two kinds apart.
            EXPECT_EQ(byLevel.getFrequency(), nu);
            EXPECT_FALSE(byLevel.isByFrequency());
            std::set<std::pair<float, float>> a, b;
            for (unsigned k = 0; k < byLevel.getVertexCount(); ++k) {
                a.insert({byLevel.getTexCoords()[2 * k], byLevel.getTexCoords()[2 * k + 1]});
                b.insert({byFrequency.getTexCoords()[2 * k], byFrequency.getTexCoords()[2 * k + 1]});
            }
            // The texture points are compared as sets with exact float equality, so the vertices
            // may come in a different order, but the two nets may not differ even by rounding.
            EXPECT_TRUE(a == b);
        }
    }
}

// No face or corner is preferred: the turns of the icosahedron about a pole and about a face's
// centre map every point of the sphere onto another, up to rounding.
TEST(IcosphereFrequency, PointsHaveTheIcosahedronsSymmetry)
{
    // The rotation matrix about an axis through the origin, to be multiplied by a column vector.
    // The axis must have unit length, or the result is no rotation. For the axis (0,0,1) the last
    // row and column are (0,0,1), and z stays as it is.
    const auto rotation = [](const double* axis, double angle, double m[3][3]) {
        const double c = std::cos(angle), s = std::sin(angle), x = axis[0], y = axis[1], z = axis[2];
        const double r[3][3] = {{c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s},
                                {y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s},
                                {z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)}};
        std::memcpy(m, r, sizeof r);
    };
    // The search below compares every turned vertex with every vertex, so its cost grows with the
    // fourth power of the frequency: 568² = 322,624 distances for one turn at frequency 7.
    for (int nu : {5, 7}) {
        SCOPED_TRACE("frequency " + std::to_string(nu));
        const Icosphere sphere = Icosphere::withFrequency(1.0f, nu, true);
        const float* v = sphere.getVertices();
        const unsigned count = sphere.getVertexCount();
        // Axes: the pole (a turn of 72 degrees) and face 0's centre (120 degrees).
        double face[3] = {0, 0, 0};
        // The first three vertices of the level-0 flat mesh are face 0's corners. Their sum points
        // to the face's centre and is then scaled to the unit length that the rotation needs.
        const Icosphere base(1.0f, 0, false);
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a) face[a] += base.getVertices()[3 * c + a];
        const double length = std::sqrt(dot3(face, face));
        for (double& a : face) a /= length;
        const double pole[3] = {0, 0, 1};
        // Both pairs must have one type for the braced list to compile. pole decays to a pointer
        // to const double by itself, while face is not const and needs the cast.
        for (const auto& turn : {std::make_pair(pole, 2 * M_PI / 5), std::make_pair(static_cast<const double*>(face), 2 * M_PI / 3)}) {
            double m[3][3];
            rotation(turn.first, turn.second, m);
            unsigned unmatched = 0;
            for (unsigned i = 0; i < count; ++i) {
                double q[3];
                for (int a = 0; a < 3; ++a) q[a] = m[a][0] * v[3 * i] + m[a][1] * v[3 * i + 1] + m[a][2] * v[3 * i + 2];
                // A squared distance; on the unit sphere none exceeds 4, so the first vertex
                // compared replaces this start value.
                double nearest = 1e9;
                for (unsigned j = 0; j < count; ++j) {
                    const double d[3] = {q[0] - v[3 * j], q[1] - v[3 * j + 1], q[2] - v[3 * j + 2]};
                    nearest = std::min(nearest, dot3(d, d));
                }
                // A turn is one to one and the points are finite in number, so if every point
                // lands on a point of the set, the set is mapped onto itself. Several copies of a
                // position in the smooth mesh do no harm, as they all find the same match.
                unmatched += !(std::sqrt(nearest) < 1e-6);
            }
            EXPECT_EQ(unmatched, 0u);
        }
    }
}

// The great-circle placement's shape: the figures the README gives, with a little room.
TEST(IcosphereFrequency, TrianglesAreAlikeInSize)
{
    for (int nu : {7, 100}) {
        SCOPED_TRACE("frequency " + std::to_string(nu));
        const Icosphere sphere = Icosphere::withFrequency(1.0f, nu, false);
        double areaLow = 1e9, areaHigh = 0, edgeLow = 1e9, edgeHigh = 0;
        const float* v = sphere.getVertices();
        for (unsigned t = 0; t < sphere.getTriangleCount(); ++t) {
            double n[3];
            crossOf(v + 9 * t, v + 9 * t + 3, v + 9 * t + 6, n);
            // These are doubled areas, but the factor 2 cancels in the ratio checked below.
            areaLow = std::min(areaLow, std::sqrt(dot3(n, n)));
            areaHigh = std::max(areaHigh, std::sqrt(dot3(n, n)));
            for (int e = 0; e < 3; ++e) {
                const float* a = v + 9 * t + 3 * e;
                const float* b = v + 9 * t + 3 * ((e + 1) % 3);
                const double d[3] = {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
                edgeLow = std::min(edgeLow, std::sqrt(dot3(d, d)));
                edgeHigh = std::max(edgeHigh, std::sqrt(dot3(d, d)));
            }
        }
        // The bounds are ratios of the extremes over the whole sphere: the largest triangle has
        // less than 1.14 times the smallest one's area, the longest edge less than 1.19 times the
        // shortest one's length.
        EXPECT_LT(areaHigh / areaLow, 1.14);
        EXPECT_LT(edgeHigh / edgeLow, 1.19);
    }
}

// The class's arrays serve as the reference. The flat generator is read as a stream in several
// batch sizes and from positions it is sent to; the smooth one is asked for windows of vertices,
// triangles and lines.
TEST(IcosphereFrequency, GeneratorsAreTheClassArraysInAnyBatches)
{
    for (int nu : {1, 3, 16, 100}) {
        SCOPED_TRACE("frequency " + std::to_string(nu));
        const Icosphere flat = Icosphere::withFrequency(2.0f, nu, false);
        const Icosphere smooth = Icosphere::withFrequency(2.0f, nu, true);
        const std::string flatRecords = bytesOf(flat.getInterleavedVertices(), 8 * size_t(flat.getVertexCount()));
        // 7 does not divide 20, so frequency 1 comes as batches of 7, 7 and 6, while 2^20 exceeds
        // the 200,000 triangles of frequency 100 and takes the whole stream at once.
        for (size_t capacity : {size_t(1), size_t(7), size_t(1024), size_t(1) << 20}) {
            FrequencyFlatGenerator generator(2.0f, nu);
            std::vector<FlatTriangle> all(generator.getTriangleCount());
            // Counts the triangles received and so is also the place where the next batch goes; a
            // return of 0 from next ends the loop.
            size_t done = 0;
            while (size_t got = generator.next(&all[done], capacity)) done += got;
            EXPECT_EQ(done, all.size());
            // Equal lengths show that a FlatTriangle is three 32-byte records with no padding,
            // which the byte offsets used with substr below depend on.
            EXPECT_EQ(bytesOf(all.data(), all.size()).size(), flatRecords.size());
            EXPECT_TRUE(bytesOf(all.data(), all.size()) == flatRecords) << "capacity " << capacity;
            // The loop above ran the generator to its end; this puts it back at the first
            // triangle.
            generator.rewind();
            EXPECT_TRUE(facetStream(generator, capacity, 50, '\x5a') == facetsOf(all.data()->vertex, all.size(), 50, '\x5a'))
                << "facets, capacity " << capacity;
        }
        // A copy sent anywhere goes on from there, as the writers' parts do.
        FrequencyFlatGenerator generator(2.0f, nu);
        // nu² - 1 is the last triangle of face 0, so the five triangles read from there run on
        // into face 1. At frequency 16 the three starts are 0, 255 and 2563.
        for (uint64_t at : {uint64_t(0), uint64_t(nu * nu) - 1, generator.getTriangleCount() / 2 + 3}) {
            FrequencyFlatGenerator part = generator;
            part.seek(at);
            FlatTriangle t[5];
            const size_t got = part.next(t, 5);
            EXPECT_TRUE(bytesOf(t, got) == flatRecords.substr(size_t(at) * sizeof(FlatTriangle), got * sizeof(FlatTriangle)));
        }
        // Line lists from anywhere: inside a face's families, across faces, into the edges after them.
        const FrequencySmoothGenerator s(2.0f, nu);
        // Segments inside the faces come first, and the last 30 · nu lie along the icosahedron's
        // 30 edges, nu on each. At frequency 3 there are 270 segments, 180 of them inner.
        const uint64_t segments = generator.getLineSegmentCount(), inner = segments - 30 * uint64_t(nu);
        for (uint64_t first : {uint64_t(0), uint64_t(1), inner / 3 + 1, inner - 1, inner, segments - 1}) {
            // With inner = 0 the unsigned subtraction wraps to 2^64 - 1, which this comparison
            // also rejects.
            if (first >= segments) continue;   // inner - 1 at frequency 1, which has no inner edge
            // Windows grow with their start and are cut at the list's end. At frequency 3 the one
            // from segment 61 holds 129 segments, up to 189, and so crosses from the inner
            // segments into the edges at 180.
            const size_t n = size_t(std::min<uint64_t>(segments - first, 2 * first + 7));
            std::vector<uint32_t> lines(2 * n);
            generator.lineIndices(first, n, lines.data());
            EXPECT_TRUE(bytesOf(lines.data(), lines.size()) == bytesOf(flat.getLineIndices() + 2 * first, 2 * n))
                << "from segment " << first;
            // The flat and smooth meshes number their vertices differently, so the same segments
            // have other indices here and are compared with the smooth mesh's own list.
            s.lineIndices(first, n, lines.data());
            EXPECT_TRUE(bytesOf(lines.data(), lines.size()) == bytesOf(smooth.getLineIndices() + 2 * first, 2 * n))
                << "from segment " << first;
        }

        const uint32_t count = s.getVertexCount();
        // Frequency 1 has 22 vertices, so 21 is the last of them and 22 gives an empty window, for
        // which n is 0.
        for (uint32_t first : {0u, 1u, 21u, 22u, count / 2, count - 1}) {
            const size_t n = std::min<size_t>(count - first, 2 * first + 5);
            std::vector<MeshVertex> v(n);
            s.vertices(first, n, v.data());
            EXPECT_TRUE(bytesOf(v.data(), n) ==
                        bytesOf(smooth.getInterleavedVertices() + 8 * size_t(first), 8 * n)) << "from vertex " << first;
        }
        const uint64_t triangles = s.getTriangleCount();
        for (uint64_t first : {uint64_t(0), uint64_t(5), triangles / 3, triangles - 1}) {
            const size_t n = size_t(std::min<uint64_t>(triangles - first, 2 * first + 3));
            std::vector<uint32_t> t(3 * n);
            s.triangles(first, n, t.data());
            EXPECT_TRUE(bytesOf(t.data(), t.size()) == bytesOf(smooth.getIndices() + 3 * first, 3 * n));
        }
    }
}

// Every edge of the mesh once in the line list, flat and smooth.
TEST(IcosphereFrequency, LinesCoverEveryEdgeOnce)
{
    for (int nu : {1, 2, 5}) {
        for (bool smooth : {false, true}) {
            SCOPED_TRACE("frequency " + std::to_string(nu) + (smooth ? " smooth" : " flat"));
            const Icosphere s = Icosphere::withFrequency(1.0f, nu, smooth);
            // Edges are compared by position and not by index, because flat triangles share no
            // vertices: the same edge has different indices in its two triangles.
            const auto pointOf = [&s](unsigned k) { return keyOf(s.getVertices() + 3 * k); };
            std::set<std::pair<Key, Key>> edges, lines;
            for (unsigned j = 0; j < s.getIndexCount(); j += 3)
                for (int e = 0; e < 3; ++e) {
                    Key a = pointOf(s.getIndices()[j + e]), b = pointOf(s.getIndices()[j + (e + 1) % 3]);
                    // minmax puts the ends in one order, so both directions of an edge become the
                    // same entry. It returns references, and insert copies the keys while a and b
                    // still exist.
                    edges.insert(std::minmax(a, b));
                }
            for (unsigned j = 0; j < s.getLineIndexCount(); j += 2)
                lines.insert(std::minmax(pointOf(s.getLineIndices()[j]), pointOf(s.getLineIndices()[j + 1])));
            EXPECT_EQ(edges.size(), 30u * unsigned(nu * nu));
            // The set drops duplicates, so this equality shows that no segment is listed twice;
            // the comparison after it shows that none is missing or foreign.
            EXPECT_EQ(lines.size(), s.getLineIndexCount() / 2);
            EXPECT_TRUE(lines == edges);
        }
    }
}

TEST(IcosphereFrequency, PositionBoundsAreExact)
{
    // 3e38 is close to the largest float, about 3.4e38, so doubling or squaring a coordinate near
    // it in float arithmetic would overflow to infinity.
    for (float radius : {1.0f, 1e-3f, 3e38f}) {
        for (int nu : {1, 2, 3, 5, 7, 16, 100, 333}) {
            SCOPED_TRACE("radius " + std::to_string(radius) + " frequency " + std::to_string(nu));
            const PositionBounds streamed = streamedBounds(FrequencyFlatGenerator(radius, nu));
            // One result comes from running through all triangles and the other from the bounds
            // function alone. They must be equal as floats, with no tolerance, on all three axes.
            const PositionBounds bounds = frequencyPositionBounds(radius, nu);
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(bounds.min[a], streamed.min[a]) << "axis " << a;
                EXPECT_EQ(bounds.max[a], streamed.max[a]) << "axis " << a;
            }
        }
    }
}

TEST(IcosphereFrequency, AskingByFrequencyOrLevel)
{
    // Below 1 the icosahedron; the largest frequency is counted without building anything.
    for (int nu : {0, -5, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(Icosphere::withFrequency(1.0f, nu, false).getTriangleCount(), 20u);
        EXPECT_EQ(FrequencySmoothGenerator(1.0f, nu).getFrequency(), 1);
    }
    // 60 · 2^26 is 60 · 8192², so this also pins MAX_FREQUENCY at 8192. The count, 4,026,531,840,
    // is beyond a signed 32-bit integer.
    EXPECT_EQ(FrequencyFlatGenerator(1.0f, MAX_FREQUENCY).getVertexCount(), uint64_t(60) << 26);
    for (int nu : {MAX_FREQUENCY + 1, std::numeric_limits<int>::max()}) {
        EXPECT_THROW(FrequencyFlatGenerator(1.0f, nu), std::length_error);
        EXPECT_THROW(FrequencySmoothGenerator(1.0f, nu), std::length_error);
        EXPECT_THROW(frequencyPositionBounds(1.0f, nu), std::length_error);
    }
    // The class refuses frequencies that the generators accept. At 1496 the flat mesh would have
    // 134,280,960 vertices, and at 3664 the smooth one 134,289,265; as 32-byte records either
    // would take a little more than 2^32 bytes.
    EXPECT_THROW(Icosphere::withFrequency(1.0f, 1496, false), std::length_error);
    EXPECT_THROW(Icosphere::withFrequency(1.0f, 3664, true), std::length_error);

    Icosphere sphere = Icosphere::withFrequency(std::nanf(""), 7, false);
    EXPECT_EQ(sphere.getRadius(), 1.0f);
    // The setter reports the refusal by returning false, where withFrequency throws for the same
    // value, and the sphere keeps its old frequency.
    EXPECT_FALSE(sphere.setFrequency(1496));
    EXPECT_EQ(sphere.getFrequency(), 7);
    // The reference for the steps below: each return to flat shading at frequency 7 must reproduce
    // it exactly, whatever was set in between.
    const std::string seven = snapshot(sphere);
    // Shading and radius keep the frequency; a level replaces it, a frequency the level.
    EXPECT_TRUE(sphere.setSmooth(true));
    EXPECT_EQ(sphere.getVertexCount(), 10u * 49 + 77 + 1);
    EXPECT_TRUE(sphere.setSmooth(false));
    EXPECT_EQ(snapshot(sphere), seven);
    EXPECT_TRUE(sphere.setSubdivision(2));
    EXPECT_FALSE(sphere.isByFrequency());
    EXPECT_EQ(sphere.getFrequency(), 4);
    // A sphere that has been through other settings must equal one built directly at level 2, so
    // nothing of frequency 7 may remain.
    EXPECT_EQ(snapshot(sphere), snapshot(Icosphere(1.0f, 2, false)));
    EXPECT_TRUE(sphere.setFrequency(7));
    EXPECT_EQ(snapshot(sphere), seven);
    // While the sphere is defined by frequency its level reads 0, not the 2 that was set before.
    EXPECT_EQ(sphere.getSubdivision(), 0);

    struct Case {
        bool smooth;
        const char* expected;
    };
    const Case cases[] = {
        {false, "===== Icosphere =====\n        Radius: 1\n     Frequency: 7\n    Smoothness: false\n"
                "Triangle Count: 980\n   Index Count: 2940\n  Vertex Count: 2940\n  Normal Count: 2940\n"
                "TexCoord Count: 2940\n"},
        {true, "===== Icosphere =====\n        Radius: 1\n     Frequency: 7\n    Smoothness: true\n"
               "Triangle Count: 980\n   Index Count: 2940\n  Vertex Count: 568\n  Normal Count: 568\n"
               "TexCoord Count: 568\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Made anew for each case and before printSelf runs, so that the text compared is the
        // output of this one call.
        testsupport::CoutCapture captured;
        Icosphere::withFrequency(1.0f, 7, c.smooth).printSelf();
        EXPECT_EQ(captured.str(), c.expected);
    }
}
