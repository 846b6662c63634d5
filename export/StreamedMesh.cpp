// Batches of the generators handed to the writers as they come.
#include "export/StreamedMesh.h"

#include "export/Weld.h"
#include "geometry/Icosphere.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace icosphere {

namespace Export {

namespace {

static_assert(sizeof(MeshVertex) == RECORD_FLOATS * sizeof(float), "a generated vertex is one record");
static_assert(sizeof(FlatTriangle) == 3 * sizeof(MeshVertex), "a flat triangle is three records");

// Large enough that a batch's calls cost nothing beside its bytes, small enough to stay in cache.
const size_t BATCH_TRIANGLES = 2048;
const size_t BATCH_VERTICES = 3 * BATCH_TRIANGLES;

const float* recordsOf(const MeshVertex* v) { return reinterpret_cast<const float*>(v); }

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

FlatStream::FlatStream(float radius, int subdivision) : generator(radius, subdivision)
{
    meshInfo.vertexCount = generator.getVertexCount();
    meshInfo.triangleCount = generator.getTriangleCount();
    meshInfo.ownVertices = true;
    describe(meshInfo, generator.getSubdivision(), false, generator.getRadius());
}

bool FlatStream::readVertices(const RecordSink& take)
{
    std::vector<FlatTriangle> batch(BATCH_TRIANGLES);
    generator.rewind();
    for (size_t n; (n = generator.next(batch.data(), batch.size())) > 0;)
        if (!take(recordsOf(batch[0].vertex), 3 * n)) return false;
    return true;
}

bool FlatStream::readTriangles(const TriangleSink& take)
{
    std::vector<std::uint32_t> batch(3 * BATCH_TRIANGLES);
    for (std::uint64_t first = 0; first < meshInfo.triangleCount; first += BATCH_TRIANGLES) {
        const size_t n = size_t(std::min<std::uint64_t>(BATCH_TRIANGLES, meshInfo.triangleCount - first));
        for (size_t i = 0; i < 3 * n; ++i) batch[i] = std::uint32_t(3 * first + i);
        if (!take(batch.data(), n)) return false;
    }
    return true;
}

SmoothStream::SmoothStream(float radius, int subdivision, bool weld) : generator(radius, subdivision)
{
    meshInfo.vertexCount = generator.getVertexCount();
    meshInfo.triangleCount = generator.getTriangleCount();
    describe(meshInfo, generator.getSubdivision(), true, generator.getRadius());
    if (weld) findRepeats();
}

void SmoothStream::findRepeats()
{
    // A texture point the class shares has one vertex, which no other vertex can repeat; so only
    // the vertices it does not share (those on or near the net's cuts) are looked up.
    const std::uint32_t count = generator.getVertexCount();
    RecordWeld cut;
    std::vector<std::uint32_t> firstOf;   // the generator's number of each record the weld keeps
    std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats;   // (vertex, the vertex it repeats)
    std::vector<MeshVertex> batch(BATCH_VERTICES);
    for (std::uint32_t first = 0; first < count; first += std::uint32_t(batch.size())) {
        const size_t n = std::min<size_t>(batch.size(), count - first);
        generator.vertices(first, n, batch.data());
        for (size_t i = 0; i < n; ++i) {
            if (Icosphere::isSharedTexCoord(batch[i].texCoord)) continue;
            const std::uint32_t k = cut.add(recordsOf(&batch[i]));
            if (k == firstOf.size())
                firstOf.push_back(first + std::uint32_t(i));
            else
                repeats.emplace_back(first + std::uint32_t(i), firstOf[k]);
        }
    }
    if (repeats.empty()) return;

    renumbered.resize(count);
    repeat.assign(count, false);
    std::uint32_t next = 0;
    size_t r = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (r < repeats.size() && repeats[r].first == k) {
            // Its first copy came earlier, so already has its number.
            renumbered[k] = renumbered[repeats[r++].second];
            repeat[k] = true;
        } else {
            renumbered[k] = next++;
        }
    }
    meshInfo.vertexCount = next;
}

bool SmoothStream::readVertices(const RecordSink& take)
{
    const std::uint32_t count = generator.getVertexCount();
    std::vector<MeshVertex> batch(BATCH_VERTICES);
    for (std::uint32_t first = 0; first < count; first += std::uint32_t(batch.size())) {
        size_t n = std::min<size_t>(batch.size(), count - first);
        generator.vertices(first, n, batch.data());
        if (!repeat.empty()) {
            // Close up over the repeats, keeping the order.
            size_t kept = 0;
            for (size_t i = 0; i < n; ++i)
                if (!repeat[first + i]) batch[kept++] = batch[i];
            n = kept;
        }
        if (n && !take(recordsOf(batch.data()), n)) return false;
    }
    return true;
}

bool SmoothStream::readTriangles(const TriangleSink& take)
{
    std::vector<std::uint32_t> batch(3 * BATCH_TRIANGLES);
    for (std::uint64_t first = 0; first < meshInfo.triangleCount; first += BATCH_TRIANGLES) {
        const size_t n = size_t(std::min<std::uint64_t>(BATCH_TRIANGLES, meshInfo.triangleCount - first));
        generator.triangles(first, n, batch.data());
        if (!renumbered.empty())
            for (size_t i = 0; i < 3 * n; ++i) batch[i] = renumbered[batch[i]];
        if (!take(batch.data(), n)) return false;
    }
    return true;
}

}  // namespace Export

}  // namespace icosphere
