// Equirectangular coordinates on the icosphere: the viewer's convention at known points, no
// triangle wrapping around the map, pole corners split per triangle, flat and smooth meshes.
#include "geometry/Equirect.h"
#include "geometry/Icosphere.h"
#include "tests/unit/IcosphereFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

using namespace icosphere_test;

const double PI = 3.14159265358979323846;

// A point at a longitude (degrees east of the start view, -y) and latitude (degrees north).
std::vector<float> at(double longitude, double latitude, double radius)
{
    const double lon = longitude * PI / 180, lat = latitude * PI / 180;
    return {float(radius * std::cos(lat) * std::sin(lon)), float(-radius * std::cos(lat) * std::cos(lon)),
            float(radius * std::sin(lat))};
}

}  // namespace

TEST(IcosphereEquirect, KnownPoints)
{
    struct Case { const char* name; double longitude, latitude; float u, v; };
    const Case cases[] = {
        {"the start view", 0, 0, 0.5f, 0.5f},
        {"90 degrees east, +x", 90, 0, 0.75f, 0.5f},
        {"90 degrees west", -90, 0, 0.25f, 0.5f},
        {"45 north", 0, 45, 0.5f, 0.25f},
        {"60 south, 30 east", 30, -60, 0.5f + 30.0f / 360, 0.5f + 60.0f / 180},
        {"just east of the antimeridian", 179.9, 10, 0.5f + 179.9f / 360, 0.5f - 10.0f / 180},
        {"just west of it", -179.9, 10, 0.5f - 179.9f / 360, 0.5f - 10.0f / 180},
    };
    for (float radius : {1.0f, 0.001f, 3e5f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " radius " + std::to_string(radius));
            const std::vector<float> p = at(c.longitude, c.latitude, radius);
            float uv[2];
            equirectTexCoord(p.data(), uv);
            EXPECT_NEAR(uv[0], c.u, 1e-6);
            EXPECT_NEAR(uv[1], c.v, 1e-6);
        }
    }
    // The poles, exactly; the antimeridian by the sign of x.
    const float north[] = {0, 0, 2}, south[] = {0, 0, -2}, east[] = {0.0f, 1, 0}, west[] = {-0.0f, 1, 0};
    float uv[2];
    equirectTexCoord(north, uv);
    EXPECT_EQ(uv[1], 0.0f);
    equirectTexCoord(south, uv);
    EXPECT_EQ(uv[1], 1.0f);
    equirectTexCoord(east, uv);
    EXPECT_EQ(uv[0], 1.0f);
    equirectTexCoord(west, uv);
    EXPECT_EQ(uv[0], 0.0f);
}

TEST(IcosphereEquirect, Triangles)
{
    struct Case { const char* name; double lon[3], lat[3]; float u[3]; };
    const Case cases[] = {
        {"inside the map", {10, 20, 15}, {0, 0, 10}, {0.5f + 10.0f / 360, 0.5f + 20.0f / 360, 0.5f + 15.0f / 360}},
        {"across the antimeridian", {170, -170, 180}, {0, 0, 10},
         {0.5f + 170.0f / 360, 1.5f - 170.0f / 360, 1.0f}},
        {"at the north pole", {0, 10, 20}, {90, 80, 80}, {0.5f + 15.0f / 360, 0.5f + 10.0f / 360, 0.5f + 20.0f / 360}},
        {"at the south pole across the antimeridian", {170, 0, -170}, {-80, -90, -80},
         {0.5f + 170.0f / 360, 1.0f, 1.5f - 170.0f / 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> p[3];
        for (int i = 0; i < 3; ++i) p[i] = at(c.lon[i], c.lat[i], 1.0);
        // The poles exactly on the axis, as the mesh has them.
        for (auto& q : p)
            if (std::fabs(q[2]) > 0.9999f) q = {0, 0, q[2] > 0 ? 1.0f : -1.0f};
        float uv[6];
        equirectTriangle(p[0].data(), p[1].data(), p[2].data(), uv);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(uv[2 * i], c.u[i], 1e-6) << "corner " << i;
            EXPECT_NEAR(uv[2 * i + 1], 0.5 - c.lat[i] / 180, 1e-6) << "corner " << i;
        }
    }
}

namespace {

// What a mapped mesh must hold: every vertex at its own point of the map (u possibly one width
// on), pole vertices each used by one triangle, no triangle spanning half the map or more (one
// that wraps spans nearly all of it), and the middle of every triangle sampling within the
// triangle's own extent of the map.
struct MappingFaults {
    unsigned offPoint = 0, sharedPoles = 0, wide = 0, offCentre = 0;
};

MappingFaults faultsOf(const Icosphere& sphere, const EquirectMesh& m)
{
    MappingFaults f;
    const float* positions = sphere.getVertices();
    std::vector<unsigned> poleUses(m.sources.size(), 0);
    for (size_t k = 0; k < m.sources.size(); ++k) {
        const float* p = positions + 3 * m.sources[k];
        float uv[2];
        equirectTexCoord(p, uv);
        const bool pole = p[0] == 0 && p[1] == 0;
        const float u = m.texCoords[2 * k], v = m.texCoords[2 * k + 1];
        if (v != uv[1] || (!pole && u != uv[0] && std::fabs(u - (uv[0] + 1)) > 1e-6f)) ++f.offPoint;
    }
    for (size_t j = 0; j < m.indices.size(); j += 3) {
        float low = 2, high = -1, centre[3] = {0, 0, 0}, mean[2] = {0, 0};
        for (int i = 0; i < 3; ++i) {
            const uint32_t k = m.indices[j + i];
            const float* p = positions + 3 * m.sources[k];
            if (p[0] == 0 && p[1] == 0) ++poleUses[k];
            low = std::min(low, m.texCoords[2 * k]);
            high = std::max(high, m.texCoords[2 * k]);
            for (int a = 0; a < 3; ++a) centre[a] += p[a] / 3;
            mean[0] += m.texCoords[2 * k] / 3;
            mean[1] += m.texCoords[2 * k + 1] / 3;
        }
        f.wide += high - low >= 0.5f;
        float uv[2];
        equirectTexCoord(centre, uv);
        const float du = std::fabs(std::fmod(mean[0] - uv[0] + 1.5f, 1.0f) - 0.5f);
        f.offCentre += du > high - low + 1e-6f || std::fabs(mean[1] - uv[1]) > 0.1f;
    }
    for (unsigned uses : poleUses) f.sharedPoles += uses > 1;
    return f;
}

}  // namespace

TEST(IcosphereEquirect, MeshesMapWithoutWrapping)
{
    for (bool smooth : {false, true}) {
        for (int level = 0; level <= 5; ++level) {
            SCOPED_TRACE(std::string(smooth ? "smooth" : "flat") + " level " + std::to_string(level));
            const Icosphere sphere(1.5f, level, smooth);
            const EquirectMesh m = mapEquirect(sphere);
            ASSERT_EQ(m.indices.size(), sphere.getIndexCount());
            ASSERT_EQ(m.texCoords.size(), 2 * m.sources.size());
            for (uint32_t k = 0; k < sphere.getVertexCount(); ++k) ASSERT_EQ(m.sources[k], k);
            for (uint32_t i : m.indices) ASSERT_LT(i, m.sources.size());
            // A flat mesh is mapped on its own vertices; a smooth one splits the seam's.
            if (!smooth) {
                EXPECT_EQ(m.sources.size(), sphere.getVertexCount());
            } else {
                EXPECT_GT(m.sources.size(), sphere.getVertexCount());
                EXPECT_LT(m.sources.size(), sphere.getVertexCount() + (8u << level));
            }
            const MappingFaults f = faultsOf(sphere, m);
            EXPECT_EQ(f.offPoint, 0u);
            EXPECT_EQ(f.sharedPoles, 0u);
            EXPECT_EQ(f.wide, 0u);
            EXPECT_EQ(f.offCentre, 0u);
        }
    }
}

// A pole vertex shared by several triangles is copied for each one after the first; a vertex
// used on both sides of the antimeridian once for the side its first triangle is not on.
TEST(IcosphereEquirect, SharedVerticesAreSplit)
{
    // A fan of four about the north pole over +x, the antimeridian (+y), -x and the start view.
    const float positions[] = {0, 0, 1, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0};
    const uint32_t fan[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
    const EquirectMesh m = mapEquirect(positions, 5, fan, 12);
    // Triangle 1 spans the antimeridian and takes vertex 3 first, at u + 1; triangle 2 needs it
    // at its own u.
    ASSERT_EQ(m.sources.size(), 9u);
    EXPECT_EQ(std::vector<uint32_t>(m.sources.begin() + 5, m.sources.end()), (std::vector<uint32_t>{0, 0, 3, 0}));
    EXPECT_EQ(m.texCoords[2 * 3], 1.25f);
    EXPECT_EQ(m.indices[3 * 2 + 1], 7u);
    EXPECT_EQ(m.texCoords[2 * 7], 0.25f);
    // Each triangle's pole sits at the middle of its sector: 135, 225 (past the antimeridian), 315
    // and 45 degrees east of -y.
    const float expected[] = {0.875f, 1.125f, 0.375f, 0.625f};
    for (int t = 0; t < 4; ++t) {
        const uint32_t pole = m.indices[3 * t];
        EXPECT_NEAR(m.texCoords[2 * pole], expected[t], 1e-6) << "triangle " << t;
        EXPECT_EQ(m.texCoords[2 * pole + 1], 0.0f);
    }
}

TEST(IcosphereEquirect, FlatStreamMatchesTheMesh)
{
    const Icosphere sphere(1.0f, 3, false);
    const EquirectMesh m = mapEquirect(sphere);
    FlatGenerator generator(1.0f, 3);
    std::vector<FlatTriangle> triangles(generator.getTriangleCount());
    ASSERT_EQ(generator.next(triangles.data(), triangles.size()), triangles.size());
    unsigned wrong = 0;
    for (size_t j = 0; j < triangles.size(); ++j) {
        equirectTriangle(triangles[j]);
        for (int i = 0; i < 3; ++i) {
            const uint32_t k = m.indices[3 * j + i];
            wrong += triangles[j].vertex[i].texCoord[0] != m.texCoords[2 * k] ||
                     triangles[j].vertex[i].texCoord[1] != m.texCoords[2 * k + 1];
        }
    }
    EXPECT_EQ(wrong, 0u);
}
