// Icosphere meshes generated as the writers read them (geometry/IcosphereGenerator.h), never held
// whole: the files they give are byte for byte those of the same mesh built in memory and read
// through exportedMesh (export/Weld.h).
#pragma once

#include "export/MeshSource.h"
#include "geometry/IcosphereGenerator.h"

#include <cstdint>
#include <vector>

namespace icosphere {

namespace Export {

// The flat mesh of Icosphere(radius, subdivision, false), triangle by triangle: it holds one batch
// of triangles at any level. Bounds from icospherePositionBounds, before any vertex.
class FlatStream : public MeshSource {
public:
    FlatStream(float radius, int subdivision);
    const MeshInfo& info() const override { return meshInfo; }
    bool readVertices(const RecordSink& take) override;
    // 0, 1, 2, ...: the flat triangles' own vertices.
    bool readTriangles(const TriangleSink& take) override;

private:
    FlatGenerator generator;
    MeshInfo meshInfo;
};

// The smooth mesh of Icosphere(radius, subdivision, true), welded as exportedMesh welds it unless
// `weld` is false (STL, which keeps no vertex of its own, needs no weld). The generator holds
// about 12 bytes per triangle; the weld adds 4 bytes per vertex where a level has repeats to
// merge (levels 5 and up) and a copy of the vertices that lie on the net's cuts. Finding the
// repeats costs one more pass over the vertices, made here.
class SmoothStream : public MeshSource {
public:
    SmoothStream(float radius, int subdivision, bool weld = true);
    const MeshInfo& info() const override { return meshInfo; }
    bool readVertices(const RecordSink& take) override;
    bool readTriangles(const TriangleSink& take) override;

private:
    void findRepeats();

    SmoothGenerator generator;
    MeshInfo meshInfo;
    // For each of the generator's vertices, its number in the file: empty when none repeats.
    std::vector<std::uint32_t> renumbered;
    std::vector<bool> repeat;   // the generator's vertices that the file leaves out
};

}  // namespace Export

}  // namespace icosphere
