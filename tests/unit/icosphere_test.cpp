// Icosphere model, helpers, summary and the flat build with its subdivision.
#include "geometry/Icosphere.h"
#include "tests/support/CoutCapture.h"
#include "tests/unit/IcosphereFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

using namespace icosphere_test;

// Opens the building helpers and the arrays to the tests.
struct Probe : Icosphere {
    using Icosphere::Icosphere;
    using Icosphere::addSubLineIndices;
    using Icosphere::computeIcosahedronVertices;
    using Icosphere::lineIndices;
};

// A tolerance of 0 demands equal values, with -0 still equal to 0. The floats are widened to
// double before the comparison, so the expected values are not rounded.
void expectVec3(const float* actual, double x, double y, double z, double tolerance)
{
    EXPECT_NEAR(actual[0], x, tolerance);
    EXPECT_NEAR(actual[1], y, tolerance);
    EXPECT_NEAR(actual[2], z, tolerance);
}

}  // namespace

// --- sizes and layout ------------------------------------------------------------------------

TEST(IcosphereFlat, SizesFollowTheLevel)
{
    // Without sharing, the vertex count is three times the triangle count. The segment counts
    // equal those of the smooth build, because both split a triangle into the same seven segments.
    struct Case { int level; unsigned triangles, vertices, segments; };
    const Case cases[] = {
        {-1, 20, 60, 30}, {0, 20, 60, 30}, {1, 80, 240, 140}, {2, 320, 960, 560},
        {3, 1280, 3840, 2240}, {4, 5120, 15360, 8960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Icosphere sphere(1.0f, c.level, false);
        EXPECT_EQ(sphere.getTriangleCount(), c.triangles);
        EXPECT_EQ(sphere.getIndexCount(), 3 * c.triangles);
        // A triangle takes three indices of four bytes, which makes 12.
        EXPECT_EQ(sphere.getIndexSize(), 12 * c.triangles);
        EXPECT_EQ(sphere.getVertexCount(), c.vertices);
        EXPECT_EQ(sphere.getNormalCount(), c.vertices);
        EXPECT_EQ(sphere.getTexCoordCount(), c.vertices);
        EXPECT_EQ(sphere.getInterleavedVertexCount(), c.vertices);
        // An interleaved vertex is eight floats: three for the position, three for the normal and
        // two for the texture point, 32 bytes in all.
        EXPECT_EQ(sphere.getInterleavedVertexSize(), 32 * c.vertices);
        EXPECT_EQ(sphere.getInterleavedStride(), 32);
        EXPECT_EQ(sphere.getLineIndexCount(), 2 * c.segments);
        // Every triangle owns its three vertices, numbered in order.
        const unsigned* indices = sphere.getIndices();
        unsigned wrong = 0;
        for (unsigned i = 0; i < sphere.getIndexCount(); ++i) wrong += indices[i] != i;
        EXPECT_EQ(wrong, 0u);
    }
}

// The build treats a negative level as 0, but the sphere keeps the number it was given: the
// summary test below expects -2 to be printed.
TEST(IcosphereFlat, NegativeLevelBuildsTheIcosahedron)
{
    EXPECT_EQ(snapshot(Icosphere(1.0f, -1, false)), snapshot(Icosphere(1.0f, 0, false)));
}

// Positions on the sphere, unit outward face normals shared by a triangle's vertices, and the
// interleaved array equal to the attribute arrays, at every level the viewer uses.
TEST(IcosphereFlat, GeometryInvariantsAtEveryLevel)
{
    struct Case { float radius; int level; };
    const Case cases[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2.5f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.radius) + " level " + std::to_string(c.level));
        Icosphere sphere(c.radius, c.level, false);
        const float* v = sphere.getVertices();
        const float* n = sphere.getNormals();
        unsigned inward = 0, unequal = 0;
        for (unsigned f = 0; f < sphere.getTriangleCount(); ++f) {
            // Nine floats per triangle, in positions and normals alike, because the three vertices
            // of face f are 3 * f to 3 * f + 2.
            const float* p = v + 9 * f;
            const float* nf = n + 9 * f;
            // This is the sum of the corners, three times the centroid. Only the sign of the dot
            // product is used, so the division is left out.
            double centroid[3] = {double(p[0]) + p[3] + p[6], double(p[1]) + p[4] + p[7],
                                  double(p[2]) + p[5] + p[8]};
            // The test is <= 0, so a zero normal counts as a fault as well.
            if (centroid[0] * nf[0] + centroid[1] * nf[1] + centroid[2] * nf[2] <= 0) ++inward;
            // The face normal is computed once and has to reach all three vertices unchanged,
            // hence the comparison of bytes.
            if (std::memcmp(nf, nf + 3, 12) != 0 || std::memcmp(nf, nf + 6, 12) != 0) ++unequal;
        }
        const VertexFaults faults = vertexFaults(sphere);
        EXPECT_EQ(faults.offSphere, 0u);
        EXPECT_EQ(faults.notUnit, 0u);
        EXPECT_EQ(inward, 0u);
        EXPECT_EQ(unequal, 0u);
        EXPECT_EQ(faults.notInterleaved, 0u);
    }
}

// --- base icosahedron ------------------------------------------------------------------------

TEST(IcosphereFlat, CornersOfTheIcosahedron)
{
    Probe probe(1.0f, 0, false);
    std::vector<float> c = probe.computeIcosahedronVertices();
    // Stops here on a wrong size, because the lines below read up to element 35.
    ASSERT_EQ(c.size(), 36u);
    // The poles must be exact, unlike the ring corners, which go through sine and cosine.
    expectVec3(&c[0], 0, 0, 1, 0);
    expectVec3(&c[33], 0, 0, -1, 0);
    // A ring corner has z = 1/sqrt(5) = 0.4472136 and lies 2/sqrt(5) = 0.8944272 from the axis.
    // Corner 1 is at -126 degrees, so x is 0.8944272 * -0.5877853 = -0.5257311.
    expectVec3(&c[3], -0.5257311, -0.7236068, 0.4472136, 1e-7);
    expectVec3(&c[18], 0, -0.8944272, -0.4472136, 1e-7);
    // Corner 6 comes from the float angle -1.5707964, a little past -90 degrees.
    EXPECT_NE(c[18], 0.0f);
    // The float angle is about 4.4e-8 past -90 degrees, so its cosine is about -4.4e-8, and
    // 0.8944272 times that is -3.9e-8.
    EXPECT_NEAR(c[18], -3.9e-8, 0.1e-8);
    const double deg = std::acos(-1.0) / 180;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("ring position " + std::to_string(i));
        // Corners of a ring are 72 degrees apart, and the lower ring is turned by half a step, 36
        // degrees, against the upper one.
        double upper = (-126 + 72 * i) * deg, lower = (-90 + 72 * i) * deg;
        expectVec3(&c[3 * (1 + i)], 0.8944272 * std::cos(upper), 0.8944272 * std::sin(upper), 0.4472136, 2e-7);
        expectVec3(&c[3 * (6 + i)], 0.8944272 * std::cos(lower), 0.8944272 * std::sin(lower), -0.4472136, 2e-7);
    }

    // The radius scales every corner.
    Probe big(3.0f, 0, false);
    std::vector<float> b = big.computeIcosahedronVertices();
    for (int i = 0; i < 36; ++i) EXPECT_NEAR(b[i], 3 * c[i], 1e-6) << i;
}

// The flat build numbers its vertices by position in this list, so the order of the faces and of
// their corners fixes the index, texture and line arrays too.
TEST(IcosphereFlat, BaseTrianglesInEmissionOrder)
{
    // Five strips of four faces run from the north pole 0 to the south pole 11. The last strip
    // closes the ring by returning to corners 1 and 6.
    const int faces[20][3] = {
        {0, 1, 2}, {1, 6, 2}, {2, 6, 7}, {6, 11, 7}, {0, 2, 3}, {2, 7, 3}, {3, 7, 8},
        {7, 11, 8}, {0, 3, 4}, {3, 8, 4}, {4, 8, 9}, {8, 11, 9}, {0, 4, 5}, {4, 9, 5},
        {5, 9, 10}, {9, 11, 10}, {0, 5, 1}, {5, 10, 1}, {1, 10, 6}, {10, 11, 6},
    };
    Probe sphere(1.0f, 0, false);
    std::vector<float> c = sphere.computeIcosahedronVertices();
    const float* v = sphere.getVertices();
    for (int f = 0; f < 20; ++f)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(std::memcmp(v + 9 * f + 3 * j, &c[3 * faces[f][j]], 12), 0) << "face " << f << " corner " << j;
}

// The first and the last triangle fix both ends of the net, and the maxima show that nothing lies
// beyond them.
TEST(IcosphereFlat, BaseTextureNet)
{
    Icosphere sphere(1.0f, 0, false);
    const float* t = sphere.getTexCoords();
    const float first[] = {S, 0, 0, T, 2 * S, T};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i], first[i]) << i;
    // Last triangle of the fifth strip: lower corner 10, south pole, lower corner 6 at the right end.
    const float last[] = {9 * S, 2 * T, 10 * S, 3 * T, 11 * S, 2 * T};
    // The last triangle is face 19, whose first vertex is 57, so its texture coordinates start at
    // float 2 * 57 = 114. Corner 6 has s = 11 * S here, and not the S of the left end, so that the
    // triangle does not stretch back across the texture.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t[114 + i], last[i]) << i;

    float maxS = 0, maxT = 0;
    for (unsigned i = 0; i < 2 * sphere.getTexCoordCount(); i += 2) {
        maxS = std::max(maxS, t[i]);
        maxT = std::max(maxT, t[i + 1]);
    }
    // The limits are 11 * S and 3 * T. Both are below 1, so the net leaves a margin at the right
    // and at the bottom of the texture.
    EXPECT_EQ(maxS, 0.9990234375f);
    EXPECT_EQ(maxT, 0.943359375f);
}

// --- line lists ------------------------------------------------------------------------------

TEST(IcosphereFlat, SubLineIndicesOfASplitTriangle)
{
    Probe probe(1.0f, 0, false);
    // The constructor has already filled the list with the base edges, so it is emptied to leave
    // just the segments of the call.
    probe.lineIndices.clear();
    // The arguments go around the split triangle: 1, 3 and 5 are its corners, 2, 4 and 6 the
    // middles between them. No segment runs along the side from 5 to 1, because the neighbour
    // lists its halves.
    probe.addSubLineIndices(1, 2, 3, 4, 5, 6);
    const std::vector<unsigned> expected = {1, 2, 2, 6, 2, 3, 2, 4, 6, 4, 3, 4, 4, 5};
    EXPECT_EQ(std::vector<unsigned>(probe.lineIndices.begin(), probe.lineIndices.end()), expected);
}

// Flat triangles share no vertex number, so by number the base would have 60 edges. The expected
// 30 requires that edges at the same place count as one.
TEST(IcosphereFlat, LineListCoversEveryEdge)
{
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Icosphere sphere(1.0f, level, false);
        std::set<Edge> edges = triangleEdges(sphere);
        EXPECT_EQ(edges.size(), 30u << (2 * level));
        EXPECT_EQ(lineEdges(sphere), edges);
    }
    // At level 0 each of the 30 edges is listed once.
    Icosphere base(1.0f, 0, false);
    // Each strip lists six edges, and five strips make 30. The first triangle gives only 0 to 1,
    // its left side: the edge from 0 to 2 is left to the next strip, which starts with it.
    const std::vector<unsigned> firstStrip = {0, 1, 3, 4, 3, 5, 4, 5, 9, 10, 9, 11};
    EXPECT_EQ(std::vector<unsigned>(base.getLineIndices(), base.getLineIndices() + 12), firstStrip);
}

// --- subdivision -----------------------------------------------------------------------------

TEST(IcosphereFlat, SplitsEachTriangleIntoFourInOrder)
{
    Icosphere base(1.0f, 0, false);
    Icosphere sphere(1.0f, 1, false);
    const float* p = base.getVertices();   // triangle 0: p1, p2, p3
    const float* q = base.getTexCoords();
    // The m arrays hold the middles of the three sides, taken from the fixture and not from the
    // class. The last argument of arcMiddle is an output this test has no use for.
    float m12[3], m23[3], m13[3], unused[3];
    arcMiddle(p, p + 3, 1.0, m12, unused);
    arcMiddle(p + 3, p + 6, 1.0, m23, unused);
    arcMiddle(p, p + 6, 1.0, m13, unused);
    // The order is first corner, second corner, inner triangle, third corner, and every child
    // keeps the winding of its parent.
    const float* children[4][3] = {{p, m12, m13}, {m12, p + 3, m23}, {m12, m23, m13}, {m13, m23, p + 6}};
    // Positions may differ by up to 4 units in the last place, since the two calculations can
    // round differently. The texture points below are plain halves and must be equal.
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(ulpsApart(sphere.getVertices()[9 * c + 3 * j + i], children[c][j][i]), 4)
                    << "child " << c << " corner " << j;

    const float u12[] = {(q[0] + q[2]) / 2, (q[1] + q[3]) / 2};
    const float u23[] = {(q[2] + q[4]) / 2, (q[3] + q[5]) / 2};
    const float u13[] = {(q[0] + q[4]) / 2, (q[1] + q[5]) / 2};
    // Two floats per vertex and three vertices per child: each line is one child, in the same
    // order as the positions.
    const float expected[] = {q[0], q[1], u12[0], u12[1], u13[0], u13[1],
                              u12[0], u12[1], q[2], q[3], u23[0], u23[1],
                              u12[0], u12[1], u23[0], u23[1], u13[0], u13[1],
                              u13[0], u13[1], u23[0], u23[1], q[4], q[5]};
    for (int i = 0; i < 24; ++i) EXPECT_EQ(sphere.getTexCoords()[i], expected[i]) << i;

    // The numbers are positions in the children's vertex list: 0, 4 and 11 are the parent's
    // corners, 1, 5 and 9 the middles. A middle occurs in several children, and the lines refer to
    // one of its copies.
    const std::vector<unsigned> lines = {0, 1, 1, 9, 1, 4, 1, 5, 9, 5, 4, 5, 5, 11};
    EXPECT_EQ(std::vector<unsigned>(sphere.getLineIndices(), sphere.getLineIndices() + 14), lines);
}

// --- helpers ---------------------------------------------------------------------------------

TEST(IcosphereHelpers, FaceNormal)
{
    // A degenerate triangle yields the zero vector. The huge row has edges of 2e38 and 1e38, whose
    // product no float can hold, so the edges cannot simply be multiplied in single precision.
    struct Case { const char* name; float p1[3], p2[3], p3[3]; float normal[3]; };
    const Case cases[] = {
        {"counter-clockwise in the xy plane", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"clockwise", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
        {"coincident", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}},
        {"scaled", {0, 0, 0}, {0, 0, 3}, {3, 0, 0}, {0, 1, 0}},
        // Degenerate means degenerate at the triangle's own scale: the sine of the angle at p1
        // under a millionth, whatever the size.
        {"tiny", {0, 0, 0}, {0.0005f, 0, 0}, {0, 0.0005f, 0}, {0, 0, 1}},
        {"a billionth", {1e-9f, 0, 0}, {2e-9f, 0, 0}, {1e-9f, 1e-9f, 0}, {0, 0, 1}},
        {"huge", {-1e38f, 0, 0}, {1e38f, 0, 0}, {0, 1e38f, 0}, {0, 0, 1}},
        {"thin, sine 5e-6", {0, 0, 0}, {1, 0, 0}, {2, 1e-5f, 0}, {0, 0, 1}},
        {"nearly collinear, sine 5e-8", {0, 0, 0}, {1, 0, 0}, {2, 1e-7f, 0}, {0, 0, 0}},
        {"nearly collinear and tiny", {0, 0, 0}, {1e-6f, 0, 0}, {2e-6f, 1e-13f, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler values make the test fail if the function returns without writing, above all
        // in the rows that expect zeros.
        float n[3] = {9, 9, 9};
        Icosphere::computeFaceNormal(c.p1, c.p2, c.p3, n);
        expectVec3(n, c.normal[0], c.normal[1], c.normal[2], 0);
    }
}

TEST(IcosphereHelpers, ArcMidpointAndScales)
{
    const float x[] = {1, 0, 0}, y[] = {0, 1, 0};
    float out[3];
    // The straight middle (0.5, 0.5, 0) has length 0.7071, so reaching radius 1 turns each 0.5
    // into 0.7071.
    Icosphere::computeHalfVertex(x, y, 1.0f, out);
    expectVec3(out, std::sqrt(0.5), std::sqrt(0.5), 0, 1e-7);
    Icosphere::computeHalfVertex(x, y, 2.0f, out);
    expectVec3(out, std::sqrt(2.0), std::sqrt(2.0), 0, 2e-7);

    // This vector has length 5, so the normal is (0.6, 0, 0.8) and the scale for length 10 is 10 /
    // 5 = 2.
    const float p[] = {3, 0, 4};
    Icosphere::computeVertexNormal(p, out);
    expectVec3(out, 0.6, 0, 0.8, 1e-7);
    EXPECT_FLOAT_EQ(Icosphere::computeScaleForLength(p, 10.0f), 2.0f);
}

// --- parameters and edits in place -----------------------------------------------------------

TEST(IcosphereModel, SetRadiusRescalesInPlace)
{
    Icosphere sphere(1.0f, 2, false);
    // The old positions are copied because setRadius overwrites the array that getVertices points
    // to.
    std::vector<float> v(sphere.getVertices(), sphere.getVertices() + 3 * sphere.getVertexCount());
    std::string normals = bytesOf(sphere.getNormals(), 3 * sphere.getNormalCount());
    std::string texCoords = bytesOf(sphere.getTexCoords(), 2 * sphere.getTexCoordCount());
    const float* vertices = sphere.getVertices();
    const float* interleaved = sphere.getInterleavedVertices();

    EXPECT_TRUE(sphere.setRadius(2.0f));
    EXPECT_EQ(sphere.getRadius(), 2.0f);
    // Unchanged addresses mean that pointers taken before the call still hold. The loop reads
    // through the old pointers, so the test has to stop if the arrays moved.
    ASSERT_EQ(sphere.getVertices(), vertices);
    ASSERT_EQ(sphere.getInterleavedVertices(), interleaved);
    for (unsigned k = 0; k < sphere.getVertexCount(); ++k) {
        for (int i = 0; i < 3; ++i) {
            // Doubling a float only changes its exponent, so the result is exact. A factor such as
            // 1.1 would need a tolerance.
            ASSERT_EQ(vertices[3 * k + i], 2 * v[3 * k + i]) << k;
            ASSERT_EQ(interleaved[8 * k + i], 2 * v[3 * k + i]) << k;
        }
    }
    // Scaling from the centre moves no direction and no texture point, so these arrays must keep
    // their bytes.
    EXPECT_EQ(bytesOf(sphere.getNormals(), 3 * sphere.getNormalCount()), normals);
    EXPECT_EQ(bytesOf(sphere.getTexCoords(), 2 * sphere.getTexCoordCount()), texCoords);
}

TEST(IcosphereModel, ReverseNormalsFlipsAndTwiceRestores)
{
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "flat");
        Icosphere sphere(1.0f, 2, smooth);
        const std::string before = snapshot(sphere);
        // Copies, because the reversal changes the indices and normals in place.
        std::vector<unsigned> indices(sphere.getIndices(), sphere.getIndices() + sphere.getIndexCount());
        std::vector<float> normals(sphere.getNormals(), sphere.getNormals() + 3 * sphere.getNormalCount());
        std::string lines = bytesOf(sphere.getLineIndices(), sphere.getLineIndexCount());

        sphere.reverseNormals();
        // Swapping the first and third index turns the winding around, so the faces keep agreeing
        // with the negated normals.
        EXPECT_EQ(sphere.getIndices()[0], indices[2]);
        EXPECT_EQ(sphere.getIndices()[1], indices[1]);
        EXPECT_EQ(sphere.getIndices()[2], indices[0]);
        for (unsigned k = 0; k < sphere.getNormalCount(); ++k) {
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(sphere.getNormals()[3 * k + i], -normals[3 * k + i]);
                // In the interleaved array the normal starts three floats into each group of eight
                // and has to be negated there too.
                ASSERT_EQ(sphere.getInterleavedVertices()[8 * k + 3 + i], -normals[3 * k + i]);
            }
        }
        EXPECT_EQ(bytesOf(sphere.getLineIndices(), sphere.getLineIndexCount()), lines);

        sphere.reverseNormals();
        // Negation flips just the sign bit, so the second call restores each normal exactly, and
        // the second swap restores the indices.
        EXPECT_EQ(snapshot(sphere), before);
    }
    Icosphere flat(1.0f, 0, false);
    flat.reverseNormals();
    EXPECT_EQ(std::vector<unsigned>(flat.getIndices(), flat.getIndices() + 3), (std::vector<unsigned>{2, 1, 0}));
}

// Runs the setters one after another on a single sphere and compares each result with a newly
// built one, so anything left from an earlier state would show.
TEST(IcosphereModel, SettersRebuildAsNeeded)
{
    Icosphere sphere(1.0f, 2, false);
    const std::string level2 = snapshot(sphere);
    // An unchanged address after setSmooth is the sign that no rebuild took place. It is not
    // compared after setSubdivision, where a rebuild may move the array.
    const float* vertices = sphere.getVertices();

    EXPECT_TRUE(sphere.setSmooth(false));   // unchanged: nothing is rebuilt
    EXPECT_EQ(sphere.getVertices(), vertices);
    EXPECT_EQ(snapshot(sphere), level2);

    EXPECT_TRUE(sphere.setSubdivision(2));   // unchanged, but rebuilt with the same content
    EXPECT_EQ(snapshot(sphere), level2);

    EXPECT_TRUE(sphere.setSubdivision(4));
    EXPECT_EQ(sphere.getSubdivision(), 4);
    EXPECT_EQ(snapshot(sphere), snapshot(Icosphere(1.0f, 4, false)));
    sphere.setSubdivision(1);   // a lower level starts again from the base
    EXPECT_EQ(snapshot(sphere), snapshot(Icosphere(1.0f, 1, false)));

    EXPECT_TRUE(sphere.setSmooth(true));
    EXPECT_TRUE(sphere.getSmooth());
    // The level set before the switch has to carry over to the smooth build.
    EXPECT_EQ(snapshot(sphere), snapshot(Icosphere(1.0f, 1, true)));
}

// --- summary ---------------------------------------------------------------------------------

TEST(IcosphereModel, PrintSelf)
{
    // The text is compared in full, padding included: the labels are right-aligned to the width of
    // the longest. The radius 0.1 has no exact float, but prints as 0.1 at the stream's default
    // precision.
    struct Case { float radius; int level; bool smooth; const char* expected; };
    const Case cases[] = {
        {1.0f, 3, false,
         "===== Icosphere =====\n"
         "        Radius: 1\n"
         "   Subdivision: 3\n"
         "    Smoothness: false\n"
         "Triangle Count: 1280\n"
         "   Index Count: 3840\n"
         "  Vertex Count: 3840\n"
         "  Normal Count: 3840\n"
         "TexCoord Count: 3840\n"},
        {2.5f, 1, true,
         "===== Icosphere =====\n"
         "        Radius: 2.5\n"
         "   Subdivision: 1\n"
         "    Smoothness: true\n"
         "Triangle Count: 80\n"
         "   Index Count: 240\n"
         "  Vertex Count: 63\n"
         "  Normal Count: 63\n"
         "TexCoord Count: 63\n"},
        {0.1f, -2, false,
         "===== Icosphere =====\n"
         "        Radius: 0.1\n"
         "   Subdivision: -2\n"
         "    Smoothness: false\n"
         "Triangle Count: 20\n"
         "   Index Count: 60\n"
         "  Vertex Count: 60\n"
         "  Normal Count: 60\n"
         "TexCoord Count: 60\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Icosphere sphere(c.radius, c.level, c.smooth);
        // Created within the loop, so each case is compared with the output of its own sphere.
        testsupport::CoutCapture captured;
        sphere.printSelf();
        EXPECT_EQ(captured.str(), c.expected);
    }
}
