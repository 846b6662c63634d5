// Parts of the generators' meshes, made when a writer asks for them.
#include "export/StreamedMesh.h"

#include "geometry/Equirect.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

namespace icosphere {

namespace Export {

namespace {

static_assert(sizeof(MeshVertex) == RECORD_FLOATS * sizeof(float), "a generated vertex is one record");
static_assert(sizeof(FlatTriangle) == 3 * sizeof(MeshVertex), "a flat triangle is three records");

void describe(MeshInfo& info, int subdivision, bool smooth, float radius)
{
    info.subdivision = subdivision;
    info.smooth = smooth;
    info.radius = radius;
    const PositionBounds bounds = icospherePositionBounds(radius, subdivision);
    std::copy(bounds.min, bounds.min + 3, info.lo);
    std::copy(bounds.max, bounds.max + 3, info.hi);
}

}  // namespace

FlatStream::FlatStream(float radius, int subdivision, bool equirectMap)
    : FlatStream(FlatGenerator(radius, subdivision), false, equirectMap)
{
}

FlatStream FlatStream::smoothFacets(float radius, int subdivision)
{
    return FlatStream(FlatGenerator::smoothFacets(radius, subdivision), true, false);
}

FlatStream::FlatStream(const FlatGenerator& facets, bool smooth, bool equirectMap)
    : generator(facets), equirect(equirectMap)
{
    meshInfo.vertexCount = generator.getVertexCount();
    meshInfo.triangleCount = generator.getTriangleCount();
    meshInfo.ownVertices = true;
    describe(meshInfo, generator.getSubdivision(), smooth, generator.getRadius());
}

void FlatStream::vertices(std::uint64_t first, std::size_t count, float* out) const
{
    assert(first + count <= meshInfo.vertexCount);
    if (count == 0) return;
    // The whole triangles that hold the records asked for: made in place when the records are
    // whole triangles, as writers ask for them.
    const std::uint64_t from = first / 3, to = (first + count + 2) / 3;
    const bool whole = first % 3 == 0 && count % 3 == 0;
    std::unique_ptr<FlatTriangle[]> partial(whole ? nullptr : new FlatTriangle[to - from]);
    FlatTriangle* triangles = whole ? reinterpret_cast<FlatTriangle*>(out) : partial.get();
    FlatGenerator part = generator;
    part.seek(from);
    size_t made = 0;
    while (made < to - from) made += part.next(triangles + made, size_t(to - from) - made);
    if (equirect)
        for (size_t i = 0; i < made; ++i) equirectTriangle(triangles[i]);
    if (!whole) std::memcpy(out, &triangles[0].vertex[first - 3 * from], count * sizeof(MeshVertex));
}

void FlatStream::triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const
{
    assert(first + count <= meshInfo.triangleCount);
    for (size_t i = 0; i < 3 * count; ++i) out[i] = std::uint32_t(3 * first + i);
}

SmoothStream::SmoothStream(float radius, int subdivision, bool weld)
{
    if (weld) {
        welded = std::make_unique<WeldedSmoothGenerator>(radius, subdivision);
        meshInfo.vertexCount = welded->getVertexCount();
        meshInfo.triangleCount = welded->getTriangleCount();
        describe(meshInfo, welded->getSubdivision(), true, welded->getRadius());
    } else {
        kept = std::make_unique<SmoothGenerator>(radius, subdivision);
        meshInfo.vertexCount = kept->getVertexCount();
        meshInfo.triangleCount = kept->getTriangleCount();
        describe(meshInfo, kept->getSubdivision(), true, kept->getRadius());
    }
}

void SmoothStream::vertices(std::uint64_t first, std::size_t count, float* out) const
{
    assert(first + count <= meshInfo.vertexCount);
    MeshVertex* records = reinterpret_cast<MeshVertex*>(out);
    if (welded)
        welded->vertices(std::uint32_t(first), count, records);
    else
        kept->vertices(std::uint32_t(first), count, records);
}

void SmoothStream::triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const
{
    assert(first + count <= meshInfo.triangleCount);
    if (welded)
        welded->triangles(first, count, out);
    else
        kept->triangles(first, count, out);
}

}  // namespace Export

}  // namespace icosphere
