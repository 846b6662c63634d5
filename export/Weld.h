// Merging vertex records that repeat an earlier one in every attribute, so that a file has one
// vertex for each point that differs in position, normal or texture coordinate.
#pragma once

#include "MeshSource.h"  // relative, so that the <icosphere/export/...> form compiles too

#include <cstdint>
#include <vector>

namespace icosphere {

class Icosphere;

namespace Export {

// Numbers records as they come: a record equal bit for bit in all RECORD_FLOATS floats to an
// earlier one gets that one's number, any other the next new number.
class RecordWeld {
public:
    // `expected` records at most, to size the table once (it grows beyond that).
    explicit RecordWeld(std::size_t expected = 0);
    // The number of this record; a new record is kept (copied) in records().
    std::uint32_t add(const float* record);
    std::size_t size() const { return kept.size() / RECORD_FLOATS; }
    const std::vector<float>& records() const { return kept; }
    // Hands over the kept records; the weld is empty afterwards.
    std::vector<float> takeRecords();

private:
    void grow(std::size_t slots);
    std::size_t slotOf(const float* record) const;

    std::vector<float> kept;
    std::vector<std::uint32_t> table;   // record numbers, NONE for an empty slot; a power of two of them
    int shift = 64;
};

// The mesh with its repeated records merged, first copies kept in their order, the triangles
// renumbered and otherwise as they were; info() as `built` with the new counts.
MeshArrays weld(const float* records, std::uint64_t count, const std::uint32_t* indices, std::uint64_t triangles,
                const MeshInfo& built);

// The mesh a file holds for an icosphere: a smooth one welded (its class keeps records that
// repeat, 12 at level 5 and 104 at level 6, where its texture points lie near a cut of the net),
// a flat one as it is, viewed in place. With equirect, the texture coordinates are mapEquirect's
// (geometry/Equirect.h), with the vertices it adds, welded the same way. Without `weldRepeats`, the
// repeated records of a smooth mesh stay, as its class keeps them.
// The result may view the sphere's arrays, so a temporary sphere is refused.
MeshArrays exportedMesh(const Icosphere& mesh, bool equirect = false, bool weldRepeats = true);
MeshArrays exportedMesh(const Icosphere&& mesh, bool equirect = false, bool weldRepeats = true) = delete;

}  // namespace Export

}  // namespace icosphere
