// Smooth icosphere: the shared base mesh, the net's cut lines and smooth subdivision.
#include "geometry/Icosphere.h"
#include "tests/unit/IcosphereFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

using namespace icosphere_test;
constexpr float U = 1.0f / 11.0f;    // units of the cut-line table
constexpr float W = 1.0f / 3.0f;

// Opens the corners to the tests.
struct Probe : Icosphere {
    using Icosphere::Icosphere;
    using Icosphere::computeIcosahedronVertices;
};

// Copies the slice into a vector so that EXPECT_EQ compares it as a whole and prints both lists on
// a mismatch. Nothing checks the bounds: from + count must stay within the array.
std::vector<unsigned> range(const unsigned* data, unsigned from, unsigned count)
{
    return std::vector<unsigned>(data + from, data + from + count);
}

// Compares with no tolerance. S is 93/1024 and T is 161/512, so the sums and halvings that make
// the middles checked here are exact in single precision.
void expectTexCoord(const Icosphere& sphere, unsigned vertex, float s, float t)
{
    EXPECT_EQ(sphere.getTexCoords()[2 * vertex], s) << "vertex " << vertex;
    EXPECT_EQ(sphere.getTexCoords()[2 * vertex + 1], t) << "vertex " << vertex;
}

// The vertices that stand for a texture point where the net may share one (all but the pole and
// seam copies of the base, 0 to 13, and the middles on a cut line), and how many of them repeat
// the texture point of another: a shared point has one vertex.
struct SharedPoints {
    unsigned vertices = 0, repeated = 0;
};

SharedPoints sharedPoints(const Icosphere& sphere)
{
    SharedPoints shared;
    std::set<std::pair<float, float>> seen;
    const float* t = sphere.getTexCoords();
    for (unsigned k = 14; k < sphere.getVertexCount(); ++k) {
        if (!Icosphere::isSharedTexCoord(t + 2 * k)) continue;
        ++shared.vertices;
        // The second member of emplace's result is false when exactly this pair is already in the
        // set, so each further vertex on a point adds one.
        shared.repeated += !seen.emplace(t[2 * k], t[2 * k + 1]).second;
    }
    return shared;
}

}  // namespace

// --- sizes -----------------------------------------------------------------------------------

TEST(IcosphereSmooth, SizeTable)
{
    // A net with V points and F triangles has V + F - 1 edges, and each level adds one point per
    // edge: 22 + 41 = 63, then 63 + 142 = 205. The texPoints column follows this up to 41665. Each
    // split triangle lists seven segments, so level 1 has 20 * 7 = 140. Levels below 0 give the
    // sizes of level 0.
    struct Case { int level; unsigned vertices, triangles, indices, segments, shared, texPoints; };
    // Texture points inside the net that fall within the tolerance of a cut line are not shared,
    // so levels 5 and 6 have 12 and 104 vertices more than distinct texture points.
    const Case cases[] = {
        {-3, 22, 20, 60, 30, 8, 22},
        {0, 22, 20, 60, 30, 8, 22},
        {1, 63, 80, 240, 140, 49, 63},
        {2, 205, 320, 960, 560, 191, 205},
        {3, 729, 1280, 3840, 2240, 713, 729},
        {4, 2737, 5120, 15360, 8960, 2717, 2737},
        {5, 10605, 20480, 61440, 35840, 10552, 10593},
        {6, 41769, 81920, 245760, 143360, 41515, 41665},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Probe sphere(1.0f, c.level, true);
        EXPECT_EQ(sphere.getVertexCount(), c.vertices);
        EXPECT_EQ(sphere.getNormalCount(), c.vertices);
        EXPECT_EQ(sphere.getTexCoordCount(), c.vertices);
        EXPECT_EQ(sphere.getInterleavedVertexCount(), c.vertices);
        EXPECT_EQ(sphere.getTriangleCount(), c.triangles);
        EXPECT_EQ(sphere.getIndexCount(), c.indices);
        EXPECT_EQ(sphere.getLineIndexCount(), 2 * c.segments);
        const SharedPoints shared = sharedPoints(sphere);
        EXPECT_EQ(shared.vertices, c.shared);
        EXPECT_EQ(shared.repeated, 0u);

        // This set takes in the pole and seam copies too. They differ in s, so each is a point of
        // its own, and at level 0 all 22 vertices are distinct.
        std::set<std::pair<float, float>> points;
        for (unsigned k = 0; k < sphere.getVertexCount(); ++k)
            points.emplace(sphere.getTexCoords()[2 * k], sphere.getTexCoords()[2 * k + 1]);
        EXPECT_EQ(points.size(), c.texPoints);

        // Bad indices are summed and checked once, so a broken build gives one failure per level
        // and not up to 245760 of them.
        unsigned outOfRange = 0;
        for (unsigned i = 0; i < sphere.getIndexCount(); ++i) outOfRange += sphere.getIndices()[i] >= c.vertices;
        for (unsigned i = 0; i < sphere.getLineIndexCount(); ++i)
            outOfRange += sphere.getLineIndices()[i] >= c.vertices;
        EXPECT_EQ(outOfRange, 0u);
    }
}

// --- base mesh -------------------------------------------------------------------------------

TEST(IcosphereSmooth, BaseVertices)
{
    Probe sphere(1.0f, 0, true);
    std::vector<float> c = sphere.computeIcosahedronVertices();
    const float* v = sphere.getVertices();
    const float* n = sphere.getNormals();

    struct Row { int corner; float s, t; };
    // The corner numbers are those of computeIcosahedronVertices: 0 and 11 are the poles, 1 to 5
    // the upper ring, 6 to 10 the lower. Each pole appears five times, once per triangle that
    // touches it. Corners 1 and 6 appear at both ends of the net, 10 * S apart.
    const Row rows[22] = {
        {0, S, 0}, {0, 3 * S, 0}, {0, 5 * S, 0}, {0, 7 * S, 0}, {0, 9 * S, 0},
        {11, 2 * S, 3 * T}, {11, 4 * S, 3 * T}, {11, 6 * S, 3 * T}, {11, 8 * S, 3 * T}, {11, 10 * S, 3 * T},
        {1, 0, T}, {1, 10 * S, T}, {6, S, 2 * T}, {6, 11 * S, 2 * T},
        {2, 2 * S, T}, {3, 4 * S, T}, {4, 6 * S, T}, {5, 8 * S, T},
        {7, 3 * S, 2 * T}, {8, 5 * S, 2 * T}, {9, 7 * S, 2 * T}, {10, 9 * S, 2 * T},
    };
    for (unsigned k = 0; k < 22; ++k) {
        SCOPED_TRACE("vertex " + std::to_string(k));
        // Twelve bytes are the three floats of one position: the base must take over the corner
        // bit for bit, without recomputing it.
        EXPECT_EQ(std::memcmp(v + 3 * k, &c[3 * rows[k].corner], 12), 0);
        expectTexCoord(sphere, k, rows[k].s, rows[k].t);
        // At radius 1 the normal is the position.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[3 * k + i], v[3 * k + i], 1e-7);
    }
    // The pole normals must be exact, but they are compared as floats, so a -0 component still
    // equals 0. The offset of 15 floats skips the five north copies to reach vertices 5 to 9.
    for (unsigned k = 0; k < 5; ++k) {
        EXPECT_EQ(std::vector<float>(n + 3 * k, n + 3 * k + 3), (std::vector<float>{0, 0, 1}));
        EXPECT_EQ(std::vector<float>(n + 15 + 3 * k, n + 18 + 3 * k), (std::vector<float>{0, 0, -1}));
    }
    // The seam copies agree bit for bit.
    EXPECT_EQ(std::memcmp(v + 30, v + 33, 12), 0);
    // Three floats per vertex put vertices 10 and 11 at offsets 30 and 33, and vertices 12 and 13
    // at 36 and 39. If a pair differed, the surface would show a crack or a shading step at the
    // seam.
    EXPECT_EQ(std::memcmp(n + 30, n + 33, 12), 0);
    EXPECT_EQ(std::memcmp(v + 36, v + 39, 12), 0);
    EXPECT_EQ(std::memcmp(n + 36, n + 39, 12), 0);

    // The eight corners stored once sit where the net may share a vertex.
    for (unsigned k = 14; k < 22; ++k) EXPECT_TRUE(Icosphere::isSharedTexCoord(sphere.getTexCoords() + 2 * k)) << k;
}

// Pins the base order, on which the numbering of all later levels rests: middles are numbered in
// the order in which the parent triangles are visited.
TEST(IcosphereSmooth, BaseTrianglesAndLines)
{
    Icosphere sphere(1.0f, 0, true);
    // Five triangles around the north pole come first, then the ten of the middle band, then five
    // around the south pole. The left end of the net uses 10 and 12, the right end 11 and 13.
    const std::vector<unsigned> triangles = {
        0, 10, 14,   1, 14, 15,   2, 15, 16,   3, 16, 17,   4, 17, 11,
        10, 12, 14,  12, 18, 14,  14, 18, 15,  18, 19, 15,  15, 19, 16,
        19, 20, 16,  16, 20, 17,  20, 21, 17,  17, 21, 11,  21, 13, 11,
        5, 18, 12,   6, 19, 18,   7, 20, 19,   8, 21, 20,   9, 13, 21,
    };
    EXPECT_EQ(range(sphere.getIndices(), 0, 60), triangles);
    // An edge that lies on the net twice is listed once: 10 to 12 is here, but its seam twin 11 to
    // 13 is not, and 1 to 14 stands for 0 to 14 as well. That leaves 30 of the net's 41 edges.
    const std::vector<unsigned> lines = {
        0, 10, 1, 14, 2, 15, 3, 16, 4, 17, 10, 14, 14, 15, 15, 16, 16, 17, 17, 11,
        10, 12, 12, 14, 14, 18, 18, 15, 15, 19, 19, 16, 16, 20, 20, 17, 17, 21, 21, 11,
        12, 18, 18, 19, 19, 20, 20, 21, 21, 13, 5, 12, 6, 18, 7, 19, 8, 20, 9, 21,
    };
    EXPECT_EQ(range(sphere.getLineIndices(), 0, 60), lines);

    // Each triangle faces outward; the five-face corners and the single-use pole copies.
    const float* v = sphere.getVertices();
    // Counts in how many triangles each vertex is a corner.
    unsigned uses[22] = {};
    for (unsigned i = 0; i < 60; i += 3) {
        const float* a = v + 3 * triangles[i];
        float normal[3];
        Icosphere::computeFaceNormal(a, v + 3 * triangles[i + 1], v + 3 * triangles[i + 2], normal);
        // The sphere is centred on the origin, so a corner's position points outward and a
        // positive dot product with the face normal means counter-clockwise winding seen from
        // outside.
        EXPECT_GT(normal[0] * a[0] + normal[1] * a[1] + normal[2] * a[2], 0.0f) << "triangle " << i / 3;
        for (unsigned j = 0; j < 3; ++j) ++uses[triangles[i + j]];
    }
    for (unsigned k = 0; k < 10; ++k) EXPECT_EQ(uses[k], 1u) << k;
    for (unsigned k = 14; k < 22; ++k) EXPECT_EQ(uses[k], 5u) << k;
    // The seam divides the five triangles of a corner between its two copies: vertex 10 has two
    // and vertex 11 has three.
    EXPECT_EQ(uses[10] + uses[11], 5u);
    EXPECT_EQ(uses[12] + uses[13], 5u);
}

// --- subdivision -----------------------------------------------------------------------------

TEST(IcosphereSmooth, LevelOneSplitsAndShares)
{
    // The 22 base vertices keep their numbers, so the first new middle is 22. Each parent numbers
    // its missing middles in the order first to second corner, second to third, first to third.
    Icosphere sphere(1.0f, 1, true);
    const unsigned* ix = sphere.getIndices();
    // First parent (0, 10, 14).
    expectTexCoord(sphere, 22, 0.04541015625f, 0.1572265625f);
    // Vertex 23 is the middle of 10 at (0, T) and 14 at (2 * S, T), which is (S, T).
    expectTexCoord(sphere, 23, 0.0908203125f, 0.314453125f);
    expectTexCoord(sphere, 24, 0.13623046875f, 0.1572265625f);
    // With corners a, b, c the children are (a, ab, ac), (ab, b, bc), (ab, bc, ac) and (ac, bc,
    // c). All keep the parent's winding, so they still face outward.
    EXPECT_EQ(range(ix, 0, 12), (std::vector<unsigned>{0, 22, 24, 22, 10, 23, 22, 23, 24, 24, 23, 14}));
    // Seven segments: the halves of sides ab and bc and the three inner edges. The halves of side
    // ac, here 0 to 24 and 24 to 14, are left to the neighbour across that side.
    EXPECT_EQ(range(sphere.getLineIndices(), 0, 14),
              (std::vector<unsigned>{0, 22, 22, 24, 22, 10, 22, 23, 24, 23, 10, 23, 23, 14}));
    // Second parent (1, 14, 15).
    EXPECT_EQ(range(ix, 12, 12), (std::vector<unsigned>{1, 25, 27, 25, 14, 26, 25, 26, 27, 27, 26, 15}));
    // Sixth parent (10, 12, 14) reuses 23 for its edge from 14 to 10.
    expectTexCoord(sphere, 37, S / 2, 3 * T / 2);
    expectTexCoord(sphere, 38, 3 * S / 2, 3 * T / 2);
    // The five parents before this one touch only at net points and share no edge, so they use up
    // 22 to 36. This parent starts at index 5 * 12 = 60 and needs just two new vertices, 37 and
    // 38.
    EXPECT_EQ(range(ix, 60, 12), (std::vector<unsigned>{10, 37, 23, 37, 12, 38, 37, 38, 23, 23, 38, 14}));

    // Vertex 22 is the sum of the north pole and corner 1, (-0.5257, -0.7236, 1.4472), divided by
    // its length 1.7013.
    const float* v22 = sphere.getVertices() + 66;
    EXPECT_NEAR(v22[0], -0.3090170, 1e-7);
    EXPECT_NEAR(v22[1], -0.4253254, 1e-7);
    EXPECT_NEAR(v22[2], 0.8506508, 1e-7);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sphere.getNormals()[66 + i], v22[i], 1e-7);
}

// Level 2 numbers its middles after all 63 vertices of level 1. Its first parent is the first
// child (0, 22, 24), whose middles become 63, 64 and 65.
TEST(IcosphereSmooth, LevelTwoStartsFromTheFirstChild)
{
    Icosphere sphere(1.0f, 2, true);
    EXPECT_EQ(range(sphere.getIndices(), 0, 12),
              (std::vector<unsigned>{0, 63, 65, 63, 22, 64, 63, 64, 65, 65, 64, 24}));
    expectTexCoord(sphere, 63, 3 * S / 4, T / 4);
}

TEST(IcosphereSmooth, GeometryInvariantsAtEveryLevel)
{
    Icosphere base(1.0f, 0, true);
    // Subdivision may only append: the first 22 interleaved vertices, eight floats each, have to
    // stay as they were at level 0.
    const std::string base22 = bytesOf(base.getInterleavedVertices(), 22 * 8);
    for (float radius : {1.0f, 2.0f}) {
        for (int level = 0; level <= 6; ++level) {
            SCOPED_TRACE("radius " + std::to_string(radius) + " level " + std::to_string(level));
            Icosphere sphere(radius, level, true);
            const float* v = sphere.getVertices();
            const float* n = sphere.getNormals();
            const float* iv = sphere.getInterleavedVertices();
            unsigned notRadial = 0;
            // Runs over components, not vertices. Dividing by the radius matters at radius 2,
            // where a normal that was merely a copy of the position would be caught.
            for (unsigned k = 0; k < 3 * sphere.getVertexCount(); ++k)
                notRadial += std::fabs(n[k] - v[k] / radius) > 2e-7;
            const VertexFaults faults = vertexFaults(sphere);
            EXPECT_EQ(faults.offSphere, 0u);
            EXPECT_EQ(faults.notUnit, 0u);
            EXPECT_EQ(notRadial, 0u);
            EXPECT_EQ(faults.notInterleaved, 0u);
            // Positions scale with the radius, so the bytes can match the radius 1 base only here.
            if (radius == 1.0f) {
                EXPECT_EQ(bytesOf(iv, 22 * 8), base22);
            }
        }
    }
}

// Compares sets, because the list may name an edge twice: level 1 has 140 segments for 120 edges.
// The expected 30 * 4^level also requires that copies of a vertex at one place count as one.
TEST(IcosphereSmooth, LineListCoversEveryEdge)
{
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Icosphere sphere(1.0f, level, true);
        std::set<Edge> edges = triangleEdges(sphere);
        EXPECT_EQ(edges.size(), 30u << (2 * level));
        EXPECT_EQ(lineEdges(sphere), edges);
    }
}

// --- texture coordinate tests ----------------------------------------------------------------

TEST(IcosphereSmooth, OnLineSegment)
{
    // Two conditions show in the rows: a cross product below the tolerance and a point within the
    // segment's extent. (0.5, 0.00005) passes the first, but a horizontal segment has no extent in
    // t, so it is off.
    struct Case { const char* name; float a[2], b[2], c[2]; bool on; };
    const Case cases[] = {
        {"within the tolerance", {0, 0}, {1, 1}, {0.5f, 0.50009f}, true},
        {"off the line", {0, 0}, {1, 1}, {0.5f, 0.5002f}, false},
        {"collinear past the end", {0, 0}, {1, 1}, {1.5f, 1.5f}, false},
        {"collinear before the start", {0, 0}, {1, 1}, {-0.5f, -0.5f}, false},
        {"an end point", {0, 0}, {1, 1}, {1, 1}, true},
        {"off an axis-parallel segment", {0, 0}, {1, 0}, {0.5f, 0.00005f}, false},
        {"on an axis-parallel segment", {0, 0}, {1, 0}, {0.5f, 0}, true},
        {"-0 on an axis-parallel segment", {0, 0}, {1, 0}, {0.5f, -0.0f}, true},
        {"reversed segment", {1, 1}, {0, 0}, {0.25f, 0.25f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Icosphere::isOnLineSegment(c.a, c.b, c.c), c.on);
    }
}

TEST(IcosphereSmooth, SharedTexCoord)
{
    struct Case { const char* name; float t[2]; bool shared; };
    const Case cases[] = {
        {"inside the net", {0.5f, 0.5f}, true},
        {"start of the first cut line", {U, 0}, false},
        {"middle of the first cut line", {U / 2, W / 2}, false},
        {"middle of the net edge from vertex 0 to 10", {S / 2, T / 2}, true},
        {"end of cut line 10 on the right edge", {1, 2 * W}, false},
        {"end of the last cut line", {10 * U, 1}, false},
        {"north pole point, within the tolerance of cut line 1", {S, 0}, false},
        {"interior point on the bottom row", {5 * S, 2 * T}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Icosphere::isSharedTexCoord(c.t), c.shared);
    }
    // The table's units are single-precision products: 9U is one step above the float nearest 9/11.
    EXPECT_EQ(9 * U, 0.8181818723678589f);
    EXPECT_EQ(U, 0.09090909361839294f);
    EXPECT_EQ(W, 0.3333333432674408f);
}

// The cut-line test takes shortcuts (a grid of candidate lines); it must agree with trying every
// line in turn, above all for points at the edge of a line's band of tolerance.
TEST(IcosphereSmooth, SharedTexCoordAgreesWithEveryCutLine)
{
    const float cuts[20][4] = {
        {U, 0, 0, W},              {U, 0, 2 * U, W},          {3 * U, 0, 2 * U, W},
        {3 * U, 0, 4 * U, W},      {5 * U, 0, 4 * U, W},      {5 * U, 0, 6 * U, W},
        {7 * U, 0, 6 * U, W},      {7 * U, 0, 8 * U, W},      {9 * U, 0, 8 * U, W},
        {9 * U, 0, 1, 2 * W},      {0, W, 2 * U, 1},          {3 * U, 2 * W, 2 * U, 1},
        {3 * U, 2 * W, 4 * U, 1},  {5 * U, 2 * W, 4 * U, 1},  {5 * U, 2 * W, 6 * U, 1},
        {7 * U, 2 * W, 6 * U, 1},  {7 * U, 2 * W, 8 * U, 1},  {9 * U, 2 * W, 8 * U, 1},
        {9 * U, 2 * W, 10 * U, 1}, {1, 2 * W, 10 * U, 1},
    };
    auto onAnyCut = [&](const float* p) {
        for (const auto& g : cuts)
            if (Icosphere::isOnLineSegment(g, g + 2, p)) return true;
        return false;
    };
    std::vector<std::pair<float, float>> points;
    std::mt19937 random(20261222);
    // The ranges reach past the net, past both ends of a line and past both edges of its band, so
    // accepted and rejected points both occur near each limit.
    std::uniform_real_distribution<float> anywhere(-0.05f, 1.05f), along(-0.02f, 1.02f), across(-1.3f, 1.3f);
    for (int i = 0; i < 200000; ++i) points.emplace_back(anywhere(random), anywhere(random));
    for (const auto& g : cuts) {
        // The band is 0.0001 wide in the cross product, which is the distance times the length.
        double ds = double(g[2]) - g[0], dt = double(g[3]) - g[1];
        double length = std::sqrt(ds * ds + dt * dt), band = 0.0001 / length;
        for (int i = 0; i < 20000; ++i) {
            double a = along(random), d = across(random) * band;
            // Moves a share a along the line, then d along its unit normal (-dt, ds) / length.
            // Rounding to float comes last, so it hardly shifts the chosen distance.
            points.emplace_back(float(g[0] + a * ds - d * dt / length), float(g[1] + a * dt + d * ds / length));
        }
    }
    size_t on = 0;
    for (const auto& [s, t] : points) {
        const float p[2] = {s, t};
        bool expected = !onAnyCut(p);
        on += !expected;
        // Stops at the first disagreement, since one wrong grid cell could otherwise report
        // thousands of points.
        ASSERT_EQ(Icosphere::isSharedTexCoord(p), expected) << s << ", " << t;
    }
    EXPECT_GT(on, 100000u);   // the bands were really probed, on both sides of their edges
}

// Two neighbours can walk their common side in opposite directions. The middle must be the same to
// the bit both ways, or one texture point would become two.
TEST(IcosphereSmooth, HalfTexCoord)
{
    const float a[] = {0, 0.314453125f}, b[] = {0.0908203125f, 0.62890625f};
    float ab[2], ba[2];
    Icosphere::computeHalfTexCoord(a, b, ab);
    Icosphere::computeHalfTexCoord(b, a, ba);
    EXPECT_EQ(ab[0], 0.04541015625f);
    EXPECT_EQ(ab[1], 0.4716796875f);
    EXPECT_EQ(ba[0], ab[0]);
    EXPECT_EQ(ba[1], ab[1]);
}

// --- rebuilding ------------------------------------------------------------------------------

// A rebuild starts again from the base: nothing of the mesh before it shows.
TEST(IcosphereSmooth, RebuildsFromTheBase)
{
    Icosphere sphere(1.0f, 3, true);
    const std::string level3 = snapshot(sphere);
    // Going down and then up again would reveal vertices or indices left over from the larger
    // mesh.
    sphere.setSubdivision(1);
    EXPECT_EQ(snapshot(sphere), snapshot(Icosphere(1.0f, 1, true)));
    sphere.setSubdivision(3);
    EXPECT_EQ(snapshot(sphere), level3);
}

// The switch changes the array sizes as well as the normals: level 2 has 205 vertices when smooth
// and 960 when flat.
TEST(IcosphereSmooth, SwitchingToFlatAndBack)
{
    Icosphere sphere(1.0f, 2, true);
    const std::string smooth2 = snapshot(sphere);
    sphere.setSmooth(false);
    EXPECT_EQ(snapshot(sphere), snapshot(Icosphere(1.0f, 2, false)));
    sphere.setSmooth(true);
    EXPECT_EQ(snapshot(sphere), smooth2);
}

// --- against the construction done level by level ---------------------------------------------

TEST(IcosphereBuilds, MatchTheConstructionLevelByLevel)
{
    struct Case { bool smooth; float radius; int level; };
    const Case cases[] = {
        {false, 1.0f, 1}, {false, 1.0f, 3}, {false, 1.0f, 6}, {false, 2.5f, 4},
        {true, 1.0f, 1}, {true, 1.0f, 3}, {true, 1.0f, 6}, {true, 2.5f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.smooth ? "smooth" : "flat") + " radius " + std::to_string(c.radius) +
                     " level " + std::to_string(c.level));
        // The starting mesh comes from Icosphere itself, so the comparison is about subdivision
        // alone. The table therefore has no level 0.
        const Mesh base = meshOf(Icosphere(c.radius, 0, c.smooth));
        const Mesh expected = c.smooth ? smoothByLevels(base, c.level, c.radius) : flatByLevels(base, c.level, c.radius);
        EXPECT_EQ(differences(meshOf(Icosphere(c.radius, c.level, c.smooth)), expected), MeshDifferences());
    }
}

// FNV-1a of the parts that are exact whatever the compiler (texture coordinates, triangles and
// segments), recorded from the first, plain build: any change of the vertex numbering, of an
// order or of a texture point changes them.
TEST(IcosphereBuilds, ReproduceRecordedNumbering)
{
    auto fnv = [](const std::string& bytes) {
        uint64_t h = 1469598103934665603ull;
        // Taking the bytes as unsigned char keeps values from 128 up from being sign-extended
        // before the exclusive or.
        for (unsigned char c : bytes) { h ^= c; h *= 1099511628211ull; }
        return h;
    };
    // Positions and normals are not hashed. A deliberate change of the numbering or of an order
    // needs these values recorded anew.
    struct Case { bool smooth; float radius; int level; uint64_t hash; };
    const Case cases[] = {
        {false, 1.0f, 0, 1108547814514172224ull},
        {false, 1.0f, 1, 1369435699318070492ull},
        {false, 1.0f, 3, 6235418533900947062ull},
        {false, 1.0f, 6, 6571458584502285330ull},
        {false, 2.5f, 4, 1700202678136426992ull},
        {true, 1.0f, 0, 4499741610772930357ull},
        {true, 1.0f, 1, 17152097695507798007ull},
        {true, 1.0f, 3, 285789305425224391ull},
        {true, 1.0f, 6, 16295506871428175528ull},
        {true, 2.5f, 4, 4485335971068392185ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.smooth ? "smooth" : "flat") + " level " + std::to_string(c.level));
        const Icosphere s(c.radius, c.level, c.smooth);
        // The separators mark where one array ends and the next begins, so bytes moving from one
        // to its neighbour change the hash.
        EXPECT_EQ(fnv(bytesOf(s.getTexCoords(), 2 * s.getTexCoordCount()) + "|" +
                      bytesOf(s.getIndices(), s.getIndexCount()) + "|" +
                      bytesOf(s.getLineIndices(), s.getLineIndexCount())),
                  c.hash);
    }
}
