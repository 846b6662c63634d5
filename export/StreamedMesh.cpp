// Parts of the generators' meshes, made when a writer asks for them.
#include "export/StreamedMesh.h"

#include "geometry/Equirect.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace icosphere {

namespace Export {

namespace {

// The casts from float* to MeshVertex* and FlatTriangle* below, and the memcpy in
// FlatStream::vertices, count on these sizes: padding in either type would shift the records that
// follow.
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

void describe(MeshInfo& info, Frequency frequency, bool smooth, float radius)
{
    info.frequency = frequency.value;
    info.smooth = smooth;
    info.radius = radius;
    const PositionBounds bounds = frequencyPositionBounds(radius, frequency.value);
    std::copy(bounds.min, bounds.min + 3, info.lo);
    std::copy(bounds.max, bounds.max + 3, info.hi);
}

// The mesh's description from any kind of generator.
template <typename Generator> void describeFrom(MeshInfo& info, const Generator& g, bool smooth)
{
    info.vertexCount = g.getVertexCount();
    info.triangleCount = g.getTriangleCount();
    // if constexpr drops the branch not taken, so a generator needs only the getter of its own
    // kind. The Frequency wrapper picks the second describe(); a bare int would be taken for a
    // level.
    if constexpr (std::is_same_v<Generator, FrequencyFlatGenerator> || std::is_same_v<Generator, FrequencySmoothGenerator>)
        describe(info, Frequency{g.getFrequency()}, smooth, g.getRadius());
    else
        describe(info, g.getSubdivision(), smooth, g.getRadius());
}

}  // namespace

FlatStream::FlatStream(float radius, int subdivision, bool equirectMap)
    : FlatStream(FlatGenerator(radius, subdivision), false, equirectMap)
{
}

FlatStream::FlatStream(float radius, Frequency frequency, bool equirectMap)
    : FlatStream(FrequencyFlatGenerator(radius, frequency.value), false, equirectMap)
{
}

FlatStream FlatStream::smoothFacets(float radius, int subdivision)
{
    return FlatStream(FlatGenerator::smoothFacets(radius, subdivision), true, false);
}

FlatStream FlatStream::smoothFacets(float radius, Frequency frequency)
{
    return FlatStream(FrequencyFlatGenerator(radius, frequency.value), true, false);
}

// The argument is moved from before the body runs, so the description is read from the member
// `generator`. `smooth` goes only into the description and changes no vertex.
FlatStream::FlatStream(Generator facets, bool smooth, bool equirectMap) : generator(std::move(facets)), equirect(equirectMap)
{
    meshInfo.ownVertices = true;
    std::visit([&](const auto& g) { describeFrom(meshInfo, g, smooth); }, generator);
}

void FlatStream::vertices(std::uint64_t first, std::size_t count, float* out) const
{
    assert(first + count <= meshInfo.vertexCount);
    // An empty read can start inside a triangle: first 4 and count 0 would give from 1 and to 2,
    // and make a triangle to copy nothing.
    if (count == 0) return;
    // The whole triangles that hold the records asked for: made in place when the records are
    // whole triangles, as writers ask for them.
    const std::uint64_t from = first / 3, to = (first + count + 2) / 3;
    // With first 4 and count 4, from is 1 and to is 3: triangles 1 and 2 hold records 3 to 8, so
    // they are made in `partial` and records 4 to 7 copied out. With first 3 and count 6 the same
    // two triangles fill `out` exactly.
    const bool whole = first % 3 == 0 && count % 3 == 0;
    std::unique_ptr<FlatTriangle[]> partial(whole ? nullptr : new FlatTriangle[to - from]);
    FlatTriangle* triangles = whole ? reinterpret_cast<FlatTriangle*>(out) : partial.get();
    size_t made = 0;
    std::visit([&](const auto& g) {
        // g is const, so seek() and next() act on a copy. The stored generator keeps its place,
        // and parts can be read in any order. One next() may give fewer triangles than asked for,
        // hence the loop.
        auto part = g;
        part.seek(from);
        while (made < to - from) made += part.next(triangles + made, size_t(to - from) - made);
    }, generator);
    // The mapping takes a whole triangle, so it has to run before the records asked for are cut
    // out of it.
    if (equirect)
        for (size_t i = 0; i < made; ++i) equirectTriangle(triangles[i]);
    // The offset is 0, 1 or 2, the place of `first` in its triangle. The copy then runs on through
    // the following triangles, whose records lie end to end.
    if (!whole) std::memcpy(out, &triangles[0].vertex[first - 3 * from], count * sizeof(MeshVertex));
}

void FlatStream::facets(std::uint64_t first, std::size_t count, char* out, std::size_t stride) const
{
    assert(first + count <= meshInfo.triangleCount);
    std::visit([&](const auto& g) {
        auto part = g;
        part.seek(first);
        // The stride is in bytes: at 50, facet 3 of this part starts at byte 150. Each call goes
        // on from the facet where the last one stopped.
        for (size_t made = 0; made < count;) made += part.facets(out + made * stride, stride, count - made);
    }, generator);
}

void FlatStream::triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const
{
    assert(first + count <= meshInfo.triangleCount);
    // Vertex numbers follow from the triangle's number alone: triangle 2 has 6, 7 and 8.
    for (size_t i = 0; i < 3 * count; ++i) out[i] = std::uint32_t(3 * first + i);
}

// Both generators are built from the same arguments, so the type is named for the variant to
// construct. Each arm is already a Generator, as the conditional needs one common type.
SmoothStream::SmoothStream(float radius, int subdivision, bool weld)
    : SmoothStream(weld ? Generator(std::in_place_type<WeldedSmoothGenerator>, radius, subdivision)
                        : Generator(std::in_place_type<SmoothGenerator>, radius, subdivision))
{
}

SmoothStream::SmoothStream(float radius, Frequency frequency)
    : SmoothStream(Generator(std::in_place_type<FrequencySmoothGenerator>, radius, frequency.value))
{
}

SmoothStream::SmoothStream(Generator made) : generator(std::move(made))
{
    std::visit([this](const auto& g) { describeFrom(meshInfo, g, true); }, generator);
}

void SmoothStream::vertices(std::uint64_t first, std::size_t count, float* out) const
{
    assert(first + count <= meshInfo.vertexCount);
    MeshVertex* records = reinterpret_cast<MeshVertex*>(out);
    // Unlike FlatStream's, these generators are given the first record in the call itself, so they
    // need no copy and no seek, and they write straight into the caller's buffer.
    std::visit([&](const auto& g) { g.vertices(std::uint32_t(first), count, records); }, generator);
}

void SmoothStream::triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const
{
    assert(first + count <= meshInfo.triangleCount);
    std::visit([&](const auto& g) { g.triangles(first, count, out); }, generator);
}

}  // namespace Export

}  // namespace icosphere
