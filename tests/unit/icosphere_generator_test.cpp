// The generator behind the Icosphere class: its streams are the class's arrays bit for bit, in
// any batches; its bounds are exact; its flat normals are unit at any scale.
#include "geometry/IcosphereGenerator.h"
#include "geometry/Icosphere.h"
#include "tests/unit/IcosphereFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace icosphere;

namespace {

using namespace icosphere_test;

// The whole flat stream in batches of `capacity` triangles.
std::vector<FlatTriangle> flatStream(FlatGenerator& generator, size_t capacity)
{
    // The extra capacity gives every call room for a full batch, even the last ones, when few or
    // no triangles remain.
    std::vector<FlatTriangle> all(generator.getTriangleCount() + capacity);
    size_t done = 0;
    while (size_t got = generator.next(&all[done], capacity)) {
        // A batch may fall short only when it reaches the end of the stream. With 20 triangles and
        // a capacity of 3 there are six full batches and one of 2.
        EXPECT_TRUE(got == capacity || done + got == generator.getTriangleCount()) << "a short batch before the end";
        done += got;
    }
    EXPECT_EQ(done, generator.getTriangleCount());
    // Asking again after the end must give 0 again and not start the stream over.
    EXPECT_EQ(generator.next(all.data(), capacity), 0u);
    // Cuts off the spare room so that the result can be compared as a whole with the class's
    // records.
    all.resize(done);
    return all;
}

// Segments first .. first + count - 1 of either generator's line list.
template <typename Generator> std::string lineBytes(const Generator& g, uint64_t first, size_t count)
{
    std::vector<uint32_t> lines(2 * count);
    g.lineIndices(first, count, lines.data());
    return bytesOf(lines.data(), lines.size());
}

// Windows of a list of n items that start and end inside groups and batches.
std::vector<std::pair<uint64_t, size_t>> windows(uint64_t n)
{
    // The whole list, its first item, its last item and an empty window. n must be at least 1,
    // since n - 1 would wrap around for an empty list.
    std::vector<std::pair<uint64_t, size_t>> w = {{0, size_t(n)}, {0, 1}, {n - 1, 1}, {0, 0}};
    // For n = 20 these start at 1, 5, 6 and 11 and hold 5, 13, 14 and 9 items: 2 * first + 3, cut
    // at the end of the list.
    for (uint64_t first : {uint64_t(1), uint64_t(5), n / 3, n / 2 + 1})
        if (first < n) w.push_back({first, size_t(std::min<uint64_t>(n - first, 2 * first + 3))});
    return w;
}

}  // namespace

TEST(IcosphereGenerator, FlatStreamIsTheClassArrays)
{
    struct Case { int level; float radius; };
    // Level -2 stands for the levels below zero, which give the icosahedron just as level 0 does.
    const Case cases[] = {{-2, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 0.05f}, {3, 1.0f}, {4, 2.5f}, {6, 1.0f}};
    for (const Case& c : cases) {
        const Icosphere sphere(c.radius, c.level, false);
        const std::string records = bytesOf(sphere.getInterleavedVertices(), 8 * sphere.getInterleavedVertexCount());
        // 3 divides no 20 · 4^n, so batches of 3 always end with a short one, while 2^20 is more
        // than the 81,920 triangles of level 6 and takes the whole stream in a single call.
        for (size_t capacity : {size_t(1), size_t(3), size_t(64), size_t(1000), size_t(1) << 20}) {
            SCOPED_TRACE("level " + std::to_string(c.level) + " radius " + std::to_string(c.radius) + " batches of " +
                         std::to_string(capacity));
            FlatGenerator generator(c.radius, c.level);
            EXPECT_EQ(generator.getTriangleCount(), sphere.getTriangleCount());
            EXPECT_EQ(generator.getVertexCount(), sphere.getVertexCount());
            const std::vector<FlatTriangle> stream = flatStream(generator, capacity);
            EXPECT_EQ(bytesOf(stream.data(), stream.size()), records);
            // Again from the start, into separate arrays as well.
            generator.rewind();
            std::vector<MeshVertex> again(generator.getVertexCount());
            // A flat triangle has nine floats of positions, nine of normals and six of texture
            // coordinates.
            std::vector<float> v(9 * generator.getTriangleCount()), n(v.size()), t(6 * generator.getTriangleCount());
            FlatGenerator::Output out;
            out.records = again.data();
            out.positions = v.data();
            out.normals = n.data();
            out.texCoords = t.data();
            // next moves the pointers in out past what it has written, so the loop needs no body;
            // setting them again for each batch would overwrite the one before.
            while (generator.next(out, capacity)) {
            }
            // The end position shows that exactly the expected number of records was written.
            EXPECT_EQ(out.records, again.data() + again.size());
            EXPECT_EQ(bytesOf(again.data(), again.size()), records);
            EXPECT_EQ(bytesOf(v.data(), v.size()), bytesOf(sphere.getVertices(), 3 * sphere.getVertexCount()));
            EXPECT_EQ(bytesOf(n.data(), n.size()), bytesOf(sphere.getNormals(), 3 * sphere.getNormalCount()));
            EXPECT_EQ(bytesOf(t.data(), t.size()), bytesOf(sphere.getTexCoords(), 2 * sphere.getTexCoordCount()));
            // And as facets, packed and with room between.
            const MeshVertex* first = reinterpret_cast<const MeshVertex*>(sphere.getInterleavedVertices());
            // A facet takes 48 bytes, so a stride of 48 packs them and one of 50 leaves two bytes
            // after each.
            for (size_t stride : {size_t(48), size_t(50)}) {
                // Each pass uses up the stream, so it must go back to the start for every stride.
                generator.rewind();
                EXPECT_TRUE(facetStream(generator, capacity, stride, '\x5a') ==
                            facetsOf(first, generator.getTriangleCount(), stride, '\x5a')) << "stride " << stride;
            }
        }
        // A const generator is enough for the line list: any window can be asked for directly,
        // without the position that next advances.
        const FlatGenerator generator(c.radius, c.level);
        // An assertion that stops the test, because the windows below take their offsets from the
        // generator's count; were it larger than the class's, they would read past the end of the
        // class's array.
        ASSERT_EQ(2 * generator.getLineSegmentCount(), sphere.getLineIndexCount());
        for (auto [first, count] : windows(generator.getLineSegmentCount())) {
            SCOPED_TRACE("segments " + std::to_string(first) + " + " + std::to_string(count));
            EXPECT_EQ(lineBytes(generator, first, count), bytesOf(sphere.getLineIndices() + 2 * first, 2 * count));
        }
    }
}

TEST(IcosphereGenerator, SmoothGeneratorIsTheClassArrays)
{
    struct Case { int level; float radius; };
    const Case cases[] = {{-1, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 0.05f}, {3, 1.0f}, {4, 2.5f}, {5, 1.0f}, {6, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " radius " + std::to_string(c.radius));
        const Icosphere sphere(c.radius, c.level, true);
        const SmoothGenerator generator(c.radius, c.level);
        ASSERT_EQ(generator.getVertexCount(), sphere.getVertexCount());
        ASSERT_EQ(3 * generator.getTriangleCount(), sphere.getIndexCount());
        ASSERT_EQ(2 * generator.getLineSegmentCount(), sphere.getLineIndexCount());
        // Each window is asked for on its own and in no particular order, so its content may
        // depend only on first and count.
        for (auto [first, count] : windows(generator.getVertexCount())) {
            SCOPED_TRACE("vertices " + std::to_string(first) + " + " + std::to_string(count));
            std::vector<MeshVertex> records(count);
            generator.vertices(uint32_t(first), count, records.data());
            EXPECT_EQ(bytesOf(records.data(), count), bytesOf(sphere.getInterleavedVertices() + 8 * first, 8 * count));
        }
        for (auto [first, count] : windows(generator.getTriangleCount())) {
            SCOPED_TRACE("triangles " + std::to_string(first) + " + " + std::to_string(count));
            std::vector<uint32_t> triangles(3 * count);
            generator.triangles(first, count, triangles.data());
            EXPECT_EQ(bytesOf(triangles.data(), 3 * count), bytesOf(sphere.getIndices() + 3 * first, 3 * count));
        }
        for (auto [first, count] : windows(generator.getLineSegmentCount())) {
            SCOPED_TRACE("segments " + std::to_string(first) + " + " + std::to_string(count));
            EXPECT_EQ(lineBytes(generator, first, count), bytesOf(sphere.getLineIndices() + 2 * first, 2 * count));
        }
    }
}

// The repeats the generator lists are exactly the records equal to an earlier one.
TEST(IcosphereGenerator, SmoothRepeatsAreTheIdenticalRecords)
{
    struct Case { int level; size_t repeats; };
    // Repeats first appear at level 5. The numbers are fixed here as well as computed below, so a
    // change that altered the mesh and the generator's list alike would still be noticed.
    const Case cases[] = {{0, 0}, {3, 0}, {4, 0}, {5, 12}, {6, 104}, {7, 506}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const Icosphere sphere(1.0f, c.level, true);
        const float* records = sphere.getInterleavedVertices();
        std::map<std::string, uint32_t> firstOf;
        std::vector<uint32_t> expected;
        for (uint32_t k = 0; k < sphere.getVertexCount(); ++k) {
            // emplace keeps the first index seen for a record's 32 bytes, so a later equal record
            // is paired with the first occurrence, not with the latest. Records X, Y, X, X give
            // the pairs (2, 0) and (3, 0).
            auto found = firstOf.emplace(bytesOf(records + 8 * k, 8), k);
            if (!found.second) expected.insert(expected.end(), {k, found.first->second});
        }
        const SmoothGenerator generator(1.0f, c.level);
        std::vector<uint32_t> repeats(2 * generator.getRepeatCount());
        generator.repeats(0, generator.getRepeatCount(), repeats.data());
        // Comparing the vectors also fixes the order: pairs ascend by the index of the repeat,
        // with the repeat before the record it equals.
        EXPECT_EQ(repeats, expected);
        EXPECT_EQ(generator.getRepeatCount(), c.repeats);
    }
}

// The welded generator is the class's mesh with its repeats left out: the other records in their
// order, each triangle's corners renumbered, a repeat as the earlier record it repeats; in any
// window, and with one vertex for each point of the net.
TEST(IcosphereGenerator, WeldedSmoothGeneratorIsTheClassMeshWithoutItsRepeats)
{
    struct Case { int level; float radius; };
    const Case cases[] = {{-1, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 0.05f}, {4, 2.5f}, {5, 1.0f}, {6, 1.0f}, {7, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " radius " + std::to_string(c.radius));
        const Icosphere sphere(c.radius, c.level, true);
        const SmoothGenerator kept(c.radius, c.level);
        std::vector<uint32_t> pairs(2 * kept.getRepeatCount());
        kept.repeats(0, kept.getRepeatCount(), pairs.data());
        std::map<uint32_t, uint32_t> repeatOf;
        // The list is flat, two numbers to a pair, with the repeat's index first and the earlier
        // record's second.
        for (size_t i = 0; i < pairs.size(); i += 2) repeatOf[pairs[i]] = pairs[i + 1];
        std::vector<uint32_t> renumbered(sphere.getVertexCount());
        std::string records;
        uint32_t next = 0;
        for (uint32_t k = 0; k < sphere.getVertexCount(); ++k) {
            const auto r = repeatOf.find(k);
            if (r != repeatOf.end()) {
                // The earlier record has a smaller index, so its new number is already known. With
                // records X, Y, X, Z and the repeat (2, 0), the new numbers are 0, 1, 0, 2.
                renumbered[k] = renumbered[r->second];
                continue;
            }
            // next advances for kept records alone, so the new numbers have no gaps and match the
            // order in which the bytes are appended to records.
            renumbered[k] = next++;
            records += bytesOf(sphere.getInterleavedVertices() + 8 * size_t(k), 8);
        }
        std::vector<uint32_t> triangles(sphere.getIndexCount());
        for (size_t i = 0; i < triangles.size(); ++i) triangles[i] = renumbered[sphere.getIndices()[i]];

        const WeldedSmoothGenerator generator(c.radius, c.level);
        // Negative levels count as 0; without this the shifts below would get a negative amount,
        // which is undefined.
        const int n = std::max(c.level, 0);
        ASSERT_EQ(generator.getVertexCount(), next);
        // The count of a smooth mesh made by frequency 2^n: at level 2 it is 160 + 44 + 1 = 205.
        // At level 5 it is 10,593, and the class's mesh has 12 more, its repeats.
        EXPECT_EQ(next, 10u * (1u << (2 * n)) + 11u * (1u << n) + 1u);
        ASSERT_EQ(generator.getTriangleCount(), sphere.getTriangleCount());
        for (auto [first, count] : windows(generator.getVertexCount())) {
            SCOPED_TRACE("vertices " + std::to_string(first) + " + " + std::to_string(count));
            std::vector<MeshVertex> got(count);
            generator.vertices(uint32_t(first), count, got.data());
            // The expected records are one string of bytes at 32 to a vertex, so a window of
            // vertices is a substring at 32 times its start.
            EXPECT_TRUE(bytesOf(got.data(), count) == records.substr(32 * first, 32 * count));
        }
        for (auto [first, count] : windows(generator.getTriangleCount())) {
            SCOPED_TRACE("triangles " + std::to_string(first) + " + " + std::to_string(count));
            std::vector<uint32_t> got(3 * count);
            generator.triangles(first, count, got.data());
            EXPECT_EQ(bytesOf(got.data(), 3 * count), bytesOf(triangles.data() + 3 * first, 3 * count));
        }
    }
}

// The smooth mesh stores each point once per place on the net, the flat one once per triangle,
// but they are the same points, bit for bit: the bounds of one are the bounds of the other.
TEST(IcosphereGenerator, FlatAndSmoothShareTheirPositions)
{
    for (int level = 0; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Icosphere flat(0.7f, level, false), smooth(0.7f, level, true);
        // Sets remove the copies each mesh holds, three for every flat triangle and several along
        // the smooth mesh's seams, and leave the bare points to compare.
        std::set<Point> a, b;
        for (unsigned k = 0; k < flat.getVertexCount(); ++k) {
            const float* p = flat.getVertices() + 3 * k;
            a.emplace(p[0], p[1], p[2]);
        }
        for (unsigned k = 0; k < smooth.getVertexCount(); ++k) {
            const float* p = smooth.getVertices() + 3 * k;
            b.emplace(p[0], p[1], p[2]);
        }
        // 10 · 4^level + 2: 12 points at level 0 and 10,242 at level 5. Points that differed in
        // their last bit between neighbouring triangles would make the set larger.
        EXPECT_EQ(a.size(), size_t(10 << (2 * level)) + 2);   // the distinct points of the sphere
        EXPECT_TRUE(a == b);
    }
}

TEST(IcosphereGenerator, PositionBoundsAreExact)
{
    for (float radius : {1.0f, 0.05f, 1e-3f, 1e6f, 3e38f}) {
        // The reference bounds come from running through the full stream for each radius, 327,680
        // triangles at level 7.
        for (int level = 0; level <= 7; ++level) {
            SCOPED_TRACE("radius " + std::to_string(radius) + " level " + std::to_string(level));
            const PositionBounds streamed = streamedBounds(FlatGenerator(radius, level));
            const PositionBounds bounds = icospherePositionBounds(radius, level);
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(bounds.min[a], streamed.min[a]) << "axis " << a;
                EXPECT_EQ(bounds.max[a], streamed.max[a]) << "axis " << a;
            }
        }
    }
}

TEST(IcosphereGenerator, LevelsAndRadii)
{
    // 14 is the first level refused. The largest int would overflow any shift by the level or by
    // twice the level, so it has to be refused before a count is formed.
    for (int level : {14, 20, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_THROW(FlatGenerator(1.0f, level), std::length_error);
        EXPECT_THROW(SmoothGenerator(1.0f, level), std::length_error);
        EXPECT_THROW(icospherePositionBounds(1.0f, level), std::length_error);
    }
    // The largest level is counted without overflow; nothing is built for it up front.
    const FlatGenerator largest(1.0f, 13);
    EXPECT_EQ(largest.getTriangleCount(), uint64_t(20) << 26);
    EXPECT_EQ(largest.getVertexCount(), uint64_t(60) << 26);
    // By level the line list has its own count: 35 · 2^26 = 2,348,810,240 segments here, where a
    // mesh made by frequency 8192 has 30 · 2^26.
    EXPECT_EQ(largest.getLineSegmentCount(), uint64_t(35) << 26);

    for (int level : {0, -1, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(FlatGenerator(1.0f, level).getSubdivision(), 0);
        EXPECT_EQ(SmoothGenerator(1.0f, level).getSubdivision(), 0);
    }
    // A radius that is zero, negative, infinite or not a number is replaced by 1; it does not
    // raise an error as a level that is too high does.
    for (float radius : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        EXPECT_EQ(FlatGenerator(radius, 1).getRadius(), 1.0f);
        EXPECT_EQ(SmoothGenerator(radius, 1).getRadius(), 1.0f);
    }
}

namespace {

// Normals of a flat stream that are not unit length, or that do not point out of the sphere.
unsigned badFlatNormals(float radius, int level)
{
    FlatGenerator generator(radius, level);
    // The stream is checked in batches and not kept: level 10 has 20,971,520 triangles, about 2 GB
    // at 96 bytes each.
    std::vector<FlatTriangle> batch(4096);
    unsigned bad = 0;
    while (size_t got = generator.next(batch.data(), batch.size()))
        for (size_t i = 0; i < got; ++i) {
            const FlatTriangle& t = batch[i];
            // The three corners of a flat triangle carry the same face normal, so reading the
            // first is enough.
            const float* n = t.vertex[0].normal;
            double outward = 0;
            for (int a = 0; a < 3; ++a)
                outward += double(n[a]) * (double(t.vertex[0].position[a]) + t.vertex[1].position[a] + t.vertex[2].position[a]);
            // Both tests are negated comparisons, so a NaN counts as bad. A zero normal fails the
            // first, its length being 1 away from unit, and a triangle that fails both is counted
            // once.
            bad += !(std::fabs(length3(n) - 1) < 1e-6) || !(outward > 0);
        }
    return bad;
}

}  // namespace

// A face normal is zero only for a degenerate triangle: at any radius the options allow, small or
// large, every triangle of the sphere has a unit normal facing out.
TEST(IcosphereGenerator, FlatNormalsAreUnitAtAnyScale)
{
    // At radius 1e-3 and level 8 an edge is about 4e-6 long and the cross product of two edges
    // about 1.5e-11, so a fixed threshold for "no area" could take a sound triangle for a
    // degenerate one.
    for (float radius : {1e-3f, 0.05f, 1.0f, 1e6f}) {
        for (int level = 0; level <= 8; ++level) {
            SCOPED_TRACE("radius " + std::to_string(radius) + " level " + std::to_string(level));
            EXPECT_EQ(badFlatNormals(radius, level), 0u);
        }
    }
}

#ifdef NDEBUG
// Levels 9 and 10 take seconds without optimisation; the optimised builds check every normal.
TEST(IcosphereGenerator, FlatNormalsAreUnitUpToLevel10)
{
    for (float radius : {1e-3f, 1e6f}) {
        // 5,242,880 and 20,971,520 triangles. Each level halves the edges and so quarters the
        // cross product the normal is made from, which makes these the hardest cases at the small
        // radius.
        for (int level = 9; level <= 10; ++level) {
            SCOPED_TRACE("radius " + std::to_string(radius) + " level " + std::to_string(level));
            EXPECT_EQ(badFlatNormals(radius, level), 0u);
        }
    }
}
#endif

TEST(IcosphereGenerator, SmoothNormalsAreUnitAtAnyScale)
{
    for (float radius : {1e-3f, 0.05f, 1e6f}) {
        for (int level : {0, 3, 6}) {
            SCOPED_TRACE("radius " + std::to_string(radius) + " level " + std::to_string(level));
            const SmoothGenerator generator(radius, level);
            std::vector<MeshVertex> records(generator.getVertexCount());
            // One window over all vertices, so the copies along the net's seams are checked as
            // well.
            generator.vertices(0, records.size(), records.data());
            unsigned bad = 0;
            for (const MeshVertex& v : records) {
                const double outward = double(v.normal[0]) * v.position[0] + double(v.normal[1]) * v.position[1] +
                                       double(v.normal[2]) * v.position[2];
                // The normal's length is held to an absolute tolerance, but the position's to one
                // relative to the radius: 1e-9 at radius 1e-3 and 1 at radius 1e6, where
                // neighbouring floats are already 0.0625 apart.
                bad += !(std::fabs(length3(v.normal) - 1) < 1e-6) || !(outward > 0) ||
                       !(std::fabs(length3(v.position) - radius) <= 1e-6 * radius);
            }
            EXPECT_EQ(bad, 0u);
        }
    }
}
