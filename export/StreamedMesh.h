// Icosphere meshes generated as the writers read them (geometry/IcosphereGenerator.h), never held
// whole: the files they give are byte for byte those of the same mesh built in memory and read
// through exportedMesh (export/Weld.h).
#pragma once

#include "MeshSource.h"  // relative, so that the <icosphere/export/...> form compiles too
#include "../geometry/FrequencyGenerator.h"  // relative, as the line above
#include "../geometry/IcosphereGenerator.h"

#include <cstdint>
#include <variant>

namespace icosphere {

namespace Export {

// Asks the streams below for a sphere of that frequency (geometry/FrequencyGenerator.h) in place
// of a level.
struct Frequency {
    int value;
};

// The flat mesh of Icosphere(radius, subdivision, false), made triangle by triangle for each part
// read: it holds nothing of the mesh, whatever the level. With equirect, the texture coordinates
// are equirectTriangle's (geometry/Equirect.h), which a flat mesh takes without new vertices.
// Bounds from icospherePositionBounds, known before any vertex.
class FlatStream : public MeshSource {
public:
    FlatStream(float radius, int subdivision, bool equirect = false);
    FlatStream(float radius, Frequency frequency, bool equirect = false);
    // The smooth mesh's triangles as facets of their own (FlatGenerator::smoothFacets), for STL,
    // whose facets are the same from a smooth mesh: it holds nothing of the mesh either.
    static FlatStream smoothFacets(float radius, int subdivision);
    // A frequency's flat triangles are its smooth mesh's, in its order and with its positions, so
    // they are its facets as they stand.
    static FlatStream smoothFacets(float radius, Frequency frequency);
    const MeshInfo& info() const override { return meshInfo; }
    void vertices(std::uint64_t first, std::size_t count, float* out) const override;
    // 0, 1, 2, ...: the flat triangles' own vertices.
    void triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const override;
    // Straight from the generator into out, with no records between.
    void facets(std::uint64_t first, std::size_t count, char* out, std::size_t stride) const override;

private:
    // Copied for each part, each copy sent to the part's first triangle.
    using Generator = std::variant<FlatGenerator, FrequencyFlatGenerator>;
    FlatStream(Generator generator, bool smooth, bool equirect);

    Generator generator;
    bool equirect;
    MeshInfo meshInfo;
};

// The smooth mesh of Icosphere(radius, subdivision, true) with the net's texture coordinates,
// welded as exportedMesh welds it unless `weld` is false (STL, which keeps no vertex of its own,
// needs no weld): the records that repeat an earlier one left out and the triangles numbered
// without them. Welded, it holds nothing of the mesh (WeldedSmoothGenerator); not welded, the
// generator's levels, about 12 bytes per triangle.
class SmoothStream : public MeshSource {
public:
    SmoothStream(float radius, int subdivision, bool weld = true);
    // A frequency's smooth mesh repeats no record, so it is never welded.
    SmoothStream(float radius, Frequency frequency);
    const MeshInfo& info() const override { return meshInfo; }
    void vertices(std::uint64_t first, std::size_t count, float* out) const override;
    void triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const override;

private:
    // A level's welded or kept mesh, or a frequency's.
    using Generator = std::variant<WeldedSmoothGenerator, SmoothGenerator, FrequencySmoothGenerator>;
    explicit SmoothStream(Generator made);

    Generator generator;
    MeshInfo meshInfo;
};

}  // namespace Export

}  // namespace icosphere
