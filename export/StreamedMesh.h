// Icosphere meshes generated as the writers read them (geometry/IcosphereGenerator.h), never held
// whole: the files they give are byte for byte those of the same mesh built in memory and read
// through exportedMesh (export/Weld.h).
#pragma once

#include "MeshSource.h"  // relative, so that the <icosphere/export/...> form compiles too
#include "../geometry/FrequencyGenerator.h"  // relative, as the line above
#include "../geometry/IcosphereGenerator.h"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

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
    const MeshInfo& info() const override { return meshInfo; }
    void vertices(std::uint64_t first, std::size_t count, float* out) const override;
    // 0, 1, 2, ...: the flat triangles' own vertices.
    void triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const override;

private:
    // Copied for each part, each copy sent to the part's first triangle.
    std::variant<FlatGenerator, FrequencyFlatGenerator> generator;
    bool equirect;
    MeshInfo meshInfo;
};

// The smooth mesh of Icosphere(radius, subdivision, true) with the net's texture coordinates,
// welded as exportedMesh welds it unless `weld` is false (STL, which keeps no vertex of its own,
// needs no weld): the records the generator says repeat an earlier one are left out and the
// triangles renumbered. The generator holds about 12 bytes per triangle; the weld a bit for each
// vertex and the list of repeats.
class SmoothStream : public MeshSource {
public:
    SmoothStream(float radius, int subdivision, bool weld = true);
    // A frequency's smooth mesh repeats no record, so it is never welded.
    SmoothStream(float radius, Frequency frequency);
    const MeshInfo& info() const override { return meshInfo; }
    void vertices(std::uint64_t first, std::size_t count, float* out) const override;
    void triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const override;

private:
    void findRepeats();
    // The file's number of the generator's vertex k.
    std::uint32_t renumber(std::uint32_t k) const;

    std::variant<SmoothGenerator, FrequencySmoothGenerator> generator;
    MeshInfo meshInfo;
    // The generator's vertices the file leaves out, ascending, each with the generator's number of
    // the vertex it repeats; and for each, the number of kept vertices before it (repeats[i].first - i).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats;
    std::vector<std::uint32_t> keptBefore;
    // Bit k of word k / 64: the generator's vertex k is a repeat; rankOf[w]: the repeats before word w.
    std::vector<std::uint64_t> repeatBits;
    std::vector<std::uint32_t> rankOf;
};

}  // namespace Export

}  // namespace icosphere
