// Meshes in memory as the writers read them.
#include "export/MeshSource.h"

#include "geometry/Icosphere.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <utility>

namespace icosphere {

namespace Export {

namespace {

// Exact bounds of the positions of `count` records.
void boundsOf(const float* records, std::uint64_t count, float lo[3], float hi[3])
{
    // Seeding from the first record, not from zero, keeps the bounds exact for a mesh that lies
    // wholly to one side of the origin; with no records nothing is read and both corners are zero.
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = count ? records[k] : 0.0f;
    for (std::uint64_t i = 0; i < count; ++i, records += RECORD_FLOATS)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], records[k]);
            hi[k] = std::max(hi[k], records[k]);
        }
}

}  // namespace

// Writes each triangle as twelve floats in host byte order, the normal and then three corners,
// every stride bytes. Bytes between facets are left untouched: a stride of 50 leaves two after
// each 48. Indices are never read, because with own vertices triangle t has records 3t to 3t + 2.
void MeshSource::facets(std::uint64_t first, std::size_t count, char* out, std::size_t stride) const
{
    assert(info().ownVertices && first + count <= info().triangleCount && stride >= 12 * sizeof(float));
    const size_t most = 1024;   // triangles at a time, their records in the nearest cache
    const std::unique_ptr<float[]> records(new float[3 * most * RECORD_FLOATS]);
    // The last round may be short: 2500 triangles go as 1024, 1024 and 452.
    for (size_t done = 0; done < count; done += most) {
        const size_t n = std::min(most, count - done);
        vertices(3 * (first + done), 3 * n, records.get());
        const float* r = records.get();
        for (size_t i = 0; i < n; ++i, r += 3 * RECORD_FLOATS, out += stride) {
            // The first corner's normal stands for the whole facet. memcpy, since out need not be
            // aligned for floats.
            std::memcpy(out, r + 3, 3 * sizeof(float));
            for (int k = 0; k < 3; ++k) std::memcpy(out + 12 * (k + 1), r + k * RECORD_FLOATS, 3 * sizeof(float));
        }
    }
}

// Keeps pointers to the mesh's arrays without copying them, so they must stay in place while this
// object is read.
MeshArrays::MeshArrays(const Icosphere& mesh)
    : recordData(mesh.getInterleavedVertices()), indexData(mesh.getIndices())
{
    assert(mesh.getInterleavedStride() == RECORD_FLOATS * 4);
    assert(mesh.getInterleavedVertexCount() == mesh.getVertexCount() && mesh.getIndexCount() % 3 == 0);
    meshInfo.vertexCount = mesh.getInterleavedVertexCount();
    meshInfo.triangleCount = mesh.getTriangleCount();
    meshInfo.ownVertices = !mesh.getSmooth();
    meshInfo.subdivision = mesh.getSubdivision();
    // Zero marks a mesh not built by frequency.
    meshInfo.frequency = mesh.isByFrequency() ? mesh.getFrequency() : 0;
    meshInfo.smooth = mesh.getSmooth();
    meshInfo.radius = mesh.getRadius();
    measure();
}

MeshArrays::MeshArrays(std::vector<float> records, std::vector<std::uint32_t> indices, const MeshInfo& built)
    : ownRecords(std::move(records)), ownIndices(std::move(indices)), meshInfo(built)
{
    assert(ownRecords.size() % RECORD_FLOATS == 0 && ownIndices.size() % 3 == 0);
    // Taken from the members, as the parameters have been moved from.
    recordData = ownRecords.data();
    indexData = ownIndices.data();
    // The counts follow the arrays, replacing whatever built held; measure() relies on them.
    meshInfo.vertexCount = ownRecords.size() / RECORD_FLOATS;
    meshInfo.triangleCount = ownIndices.size() / 3;
    measure();
}

void MeshArrays::measure()
{
    boundsOf(recordData, meshInfo.vertexCount, meshInfo.lo, meshInfo.hi);
#ifndef NDEBUG
    // Every index names a vertex; own vertices are numbered as the triangles go.
    for (std::uint64_t i = 0; i < 3 * meshInfo.triangleCount; ++i) {
        assert(indexData[i] < meshInfo.vertexCount);
        // facets() depends on this numbering.
        assert(!meshInfo.ownVertices || indexData[i] == i);
    }
#endif
}

void MeshArrays::vertices(std::uint64_t first, std::size_t count, float* out) const
{
    assert(first + count <= meshInfo.vertexCount);
    std::copy(recordData + first * RECORD_FLOATS, recordData + (first + count) * RECORD_FLOATS, out);
}

void MeshArrays::triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const
{
    assert(first + count <= meshInfo.triangleCount);
    // Three indices a triangle: first 10, count 2 copies indices 30 to 35.
    std::copy(indexData + 3 * first, indexData + 3 * (first + count), out);
}

}  // namespace Export

}  // namespace icosphere
