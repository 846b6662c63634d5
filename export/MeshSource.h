// The mesh as the writers read it: its sizes and the exact bounds of its positions, known before
// the first byte is written, then its vertex records and its triangles, each in order, in batches.
// A source may hold the mesh in memory or generate it as it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace icosphere {

class Icosphere;

namespace Export {

// Floats in one vertex record: position, normal, texture coordinate (s, t), as the mesh's
// interleaved array holds them: z up, t = 0 on the picture's top row.
constexpr int RECORD_FLOATS = 8;

struct MeshInfo {
    std::uint64_t vertexCount = 0;
    std::uint64_t triangleCount = 0;
    // Exact bounds of the positions; all 0 for an empty mesh.
    float lo[3] = {0, 0, 0};
    float hi[3] = {0, 0, 0};
    // Each triangle has vertices of its own, triangle k being vertices 3k, 3k + 1 and 3k + 2, all
    // three carrying its face normal (the flat build).
    bool ownVertices = false;
    // What the mesh was built as, for the line every file states about it: a level, or a
    // frequency when frequency > 0.
    int subdivision = 0;
    int frequency = 0;
    bool smooth = false;
    float radius = 1;
};

// A mesh the writers read in parts, in any order and from several threads at once.
class MeshSource {
public:
    virtual ~MeshSource() = default;
    virtual const MeshInfo& info() const = 0;
    // Vertex records first .. first + count - 1 (RECORD_FLOATS floats each) to out; needs
    // first + count <= info().vertexCount.
    virtual void vertices(std::uint64_t first, std::size_t count, float* out) const = 0;
    // Triangles first .. first + count - 1, three vertex numbers each (counter-clockwise seen from
    // outside), to out; needs first + count <= info().triangleCount.
    virtual void triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const = 0;
    // For a mesh of own vertices: triangles first .. first + count - 1 as facets, STL's floats, the
    // normal of the triangle's records and its three positions, 12 floats, facet i at
    // out + i * stride (stride at least 48; the bytes between are left as they are). From the
    // records, unless a source makes them without.
    virtual void facets(std::uint64_t first, std::size_t count, char* out, std::size_t stride) const;
};

// A mesh in memory: records and triangles in arrays it views or owns.
class MeshArrays : public MeshSource {
public:
    // The icosphere's own arrays, viewed in place: they must outlive this object and its build.
    explicit MeshArrays(const Icosphere& mesh);
    explicit MeshArrays(const Icosphere&& mesh) = delete;   // the views would outlive a temporary
    // Owned arrays, e.g. a welded mesh; the bounds are computed here.
    MeshArrays(std::vector<float> records, std::vector<std::uint32_t> indices, const MeshInfo& built);
    // A move keeps the arrays where they are, so the views stay right; a copy would not.
    MeshArrays(MeshArrays&&) = default;
    MeshArrays(const MeshArrays&) = delete;
    MeshArrays& operator=(const MeshArrays&) = delete;

    const MeshInfo& info() const override { return meshInfo; }
    void vertices(std::uint64_t first, std::size_t count, float* out) const override;
    void triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const override;

    const float* records() const { return recordData; }
    const std::uint32_t* indices() const { return indexData; }

private:
    void measure();

    std::vector<float> ownRecords;
    std::vector<std::uint32_t> ownIndices;
    const float* recordData = nullptr;
    const std::uint32_t* indexData = nullptr;
    MeshInfo meshInfo;
};

}  // namespace Export

}  // namespace icosphere
