// An icosphere that never breaks: rebuilds that run out of memory, refused levels and refused
// radii all leave the object as it was, and it stays usable.
#include "geometry/Icosphere.h"
#include "geometry/IcosphereGenerator.h"
#include "tests/support/FailingAllocator.h"
#include "tests/unit/IcosphereFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

using namespace icosphere;

namespace {

// The program's own allocator, so that a test can make the n-th allocation of a rebuild fail.
using testsupport::allocationsLeft;

using namespace icosphere_test;

// Opens the level check and the spare storage to the tests.
struct Probe : Icosphere {
    using Icosphere::Icosphere;
    using Icosphere::levelFits;
    using Icosphere::MAX_SPARE_BYTES;
    using Icosphere::spare;
    using Icosphere::subdivision;

    size_t spareBytes() const
    {
        return 4 * (spare.vertices.capacity() + spare.normals.capacity() + spare.texCoords.capacity() +
                    spare.interleavedVertices.capacity() + spare.indices.capacity() + spare.lineIndices.capacity());
    }
};

// Everything a user or a later build can see: parameters and every array.
std::string stateOf(const Probe& s)
{
    return std::to_string(s.getRadius()) + " " + std::to_string(s.getSubdivision()) + " " +
           std::to_string(s.getSmooth()) + "|" + snapshot(s);
}

// Allocations `change` makes, none of them refused.
long allocationsOf(const std::function<void()>& change)
{
    const long plenty = 1L << 40;
    allocationsLeft = plenty;
    change();
    const long made = plenty - allocationsLeft;
    allocationsLeft = -1;
    return made;
}

// setRadius on a copy stays inside the arrays (the sanitizers watch) and puts every position on
// the new sphere.
void expectRescalable(const Probe& s)
{
    Probe copy = s;
    ASSERT_TRUE(copy.setRadius(2.0f));
    const VertexFaults faults = vertexFaults(copy);
    EXPECT_EQ(faults.offSphere, 0u);
    EXPECT_EQ(faults.notInterleaved, 0u);
}

// Levels 0 to 6 in turn, each flat, smooth and flat again: the flat builds allocate nothing, the
// smooth ones only the generator's scratch storage, and each mesh is the one a new object builds.
void expectLevelsUpToSixAllocateOnlyScratch(Probe& sphere)
{
    for (int level = 0; level <= 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(allocationsOf([&] { sphere.setSubdivision(level); }), 0);
        const long scratch = allocationsOf([&] { SmoothGenerator generator(1.0f, level); });
        EXPECT_EQ(allocationsOf([&] { sphere.setSmooth(true); }), scratch);
        EXPECT_EQ(allocationsOf([&] { sphere.setSmooth(false); }), 0);
        EXPECT_EQ(snapshot(sphere), snapshot(Icosphere(1.0f, level, false)));
    }
}

}  // namespace

// Every allocation of the rebuild fails in turn; each failure leaves the old mesh whole. A new
// object allocates all it builds; one that has rebuilt before writes into the storage its last
// mesh left, where the new mesh fits (then nothing is allocated and nothing can fail).
TEST(IcosphereFailure, FailedRebuildLeavesTheMeshAsItWas)
{
    struct Case { const char* name; int level; bool smooth; std::function<bool(Probe&)> change; };
    const Case cases[] = {
        {"flat, higher level", 2, false, [](Probe& s) { return s.setSubdivision(3); }},
        {"flat, same level", 3, false, [](Probe& s) { return s.setSubdivision(3); }},
        {"flat, to the base", 2, false, [](Probe& s) { return s.setSubdivision(0); }},
        {"smooth, higher level", 2, true, [](Probe& s) { return s.setSubdivision(4); }},
        {"smooth, lower level", 3, true, [](Probe& s) { return s.setSubdivision(1); }},
        {"flat to smooth", 3, false, [](Probe& s) { return s.setSmooth(true); }},
        {"smooth to flat", 3, true, [](Probe& s) { return s.setSmooth(false); }},
    };
    for (const Case& c : cases) {
        for (bool rebuiltBefore : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rebuiltBefore ? ", rebuilt before" : ", new object"));
            Probe sphere(1.0f, c.level, c.smooth);
            if (rebuiltBefore) {
                sphere.setSmooth(!c.smooth);
                sphere.setSmooth(c.smooth);
                ASSERT_GT(sphere.spareBytes(), 0u);
            }
            const std::string before = stateOf(sphere);
            long failures = 0;
            for (long granted = 0;; ++granted) {
                allocationsLeft = granted;
                bool changed = false;
                try {
                    changed = c.change(sphere);
                } catch (const std::bad_alloc&) {
                    allocationsLeft = -1;
                    ++failures;
                    ASSERT_EQ(stateOf(sphere), before) << "after " << granted << " allocations";
                    expectRescalable(sphere);
                    continue;
                }
                allocationsLeft = -1;
                EXPECT_TRUE(changed);
                break;
            }
            if (!rebuiltBefore) {
                EXPECT_GT(failures, 0);
            }
            // The rebuild that went through is the one a fresh object makes.
            Probe fresh(1.0f, sphere.getSubdivision(), sphere.getSmooth());
            EXPECT_EQ(snapshot(sphere), snapshot(fresh));
            expectRescalable(sphere);
        }
    }
}

// Stepping through the levels as the viewer's keys do: once every level has been built twice,
// a flat rebuild allocates nothing, and a smooth one only the generator's scratch storage.
TEST(IcosphereFailure, RebuildsWriteIntoTheStorageTheyReplaced)
{
    Probe sphere(1.0f, 3, false);
    for (int round = 0; round < 2; ++round)
        for (int level = 0; level <= 6; ++level) {
            sphere.setSubdivision(level);
            sphere.setSmooth(true);
            sphere.setSmooth(false);
        }
    expectLevelsUpToSixAllocateOnlyScratch(sphere);
    // A copy has the mesh, not the spare.
    Probe copy = sphere;
    EXPECT_EQ(copy.spareBytes(), 0u);
    EXPECT_EQ(snapshot(copy), snapshot(sphere));

    // The arrays of a mesh above the limit are freed, not kept.
    Probe large(1.0f, 7, false);
    ASSERT_GT(4 * (16 * size_t(large.getVertexCount()) + large.getIndexCount() + large.getLineIndexCount()),
              Probe::MAX_SPARE_BYTES);
    large.setSubdivision(2);
    EXPECT_EQ(large.spareBytes(), 0u);
    large.setSubdivision(3);
    EXPECT_GT(large.spareBytes(), 0u);
}

// After reserve, even the first visit of every level up to it writes into storage the object
// holds; a reserve that runs out of memory, or asks for more than a rebuild keeps, changes nothing.
TEST(IcosphereFailure, ReservedRoomServesTheFirstRebuildsToo)
{
    Probe sphere(1.0f, 3, false);
    const std::string before = stateOf(sphere);
    for (long granted = 0;; ++granted) {
        allocationsLeft = granted;
        try {
            ASSERT_TRUE(sphere.reserve(6));
        } catch (const std::bad_alloc&) {
            allocationsLeft = -1;
            ASSERT_EQ(stateOf(sphere), before) << "after " << granted << " allocations";
            continue;
        }
        allocationsLeft = -1;
        break;
    }
    EXPECT_EQ(stateOf(sphere), before);
    EXPECT_FALSE(sphere.reserve(7));
    EXPECT_EQ(stateOf(sphere), before);

    expectLevelsUpToSixAllocateOnlyScratch(sphere);
}

// The largest levels whose counts and byte sizes fit the getters' unsigned values: flat 10
// (62914560 vertices, 2013265920 interleaved bytes), smooth 11 (at most 83886082 vertices).
TEST(IcosphereFailure, LevelsThatFit)
{
    struct Case { int level; bool smooth; bool fits; };
    const Case cases[] = {
        {INT_MIN, false, true}, {-1, false, true}, {0, false, true}, {6, false, true},
        {10, false, true}, {11, false, false}, {12, false, false}, {14, false, false}, {INT_MAX, false, false},
        {11, true, true}, {12, true, false}, {13, true, false}, {INT_MAX, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.smooth ? " smooth" : " flat"));
        EXPECT_EQ(Probe::levelFits(c.level, c.smooth), c.fits);
    }
}

// A level the getters could not count is refused before anything is allocated.
TEST(IcosphereFailure, RefusedLevelsChangeNothing)
{
    struct Case { bool smooth; int level; };
    const Case cases[] = {{false, 11}, {false, 20}, {false, INT_MAX}, {true, 12}, {true, 40}, {true, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.smooth ? " smooth" : " flat"));
        Probe sphere(1.0f, 2, c.smooth);
        const std::string before = stateOf(sphere);
        allocationsLeft = 0;
        const bool changed = sphere.setSubdivision(c.level);
        allocationsLeft = -1;
        EXPECT_FALSE(changed);
        EXPECT_EQ(stateOf(sphere), before);
        expectRescalable(sphere);

        EXPECT_THROW(Icosphere(1.0f, c.level, c.smooth), std::length_error);
    }
}

// Switching a smooth sphere at level 11 to flat shading would need a level that does not fit.
// Building one takes gigabytes, so a small mesh carries that level here.
TEST(IcosphereFailure, RefusedShadingChangesNothing)
{
    Probe sphere(1.0f, 2, true);
    sphere.subdivision = 11;
    const std::string before = stateOf(sphere);
    allocationsLeft = 0;
    const bool changed = sphere.setSmooth(false);
    allocationsLeft = -1;
    EXPECT_FALSE(changed);
    EXPECT_EQ(stateOf(sphere), before);
    expectRescalable(sphere);
    EXPECT_TRUE(sphere.setSmooth(true));   // no change asked for
}

TEST(IcosphereFailure, RefusedRadiiChangeNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float refused[] = {0.0f, -0.0f, -1.0f, -inf, inf, std::nanf("")};
    for (float radius : refused) {
        SCOPED_TRACE("radius " + std::to_string(radius));
        for (bool smooth : {false, true}) {
            Probe sphere(1.5f, 2, smooth);
            const std::string before = stateOf(sphere);
            EXPECT_FALSE(sphere.setRadius(radius));
            EXPECT_EQ(stateOf(sphere), before);
            expectRescalable(sphere);

            // The constructor builds with radius 1 instead.
            Probe built(radius, 2, smooth);
            EXPECT_EQ(built.getRadius(), 1.0f);
            EXPECT_EQ(snapshot(built), snapshot(Icosphere(1.0f, 2, smooth)));
        }
    }
}
