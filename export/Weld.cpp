// Open addressing over record numbers, the records themselves kept in the order of their numbers.
#include "export/Weld.h"

#include "geometry/Equirect.h"
#include "geometry/Icosphere.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace icosphere {

namespace Export {

namespace {

// It can never be a record's number, so the numbers end at 0xFFFFFFFE.
const std::uint32_t NONE = 0xFFFFFFFFu;
const std::size_t RECORD_BYTES = RECORD_FLOATS * sizeof(float);

}  // namespace

RecordWeld::RecordWeld(std::size_t expected)
{
    kept.reserve(expected * RECORD_FLOATS);
    // At most half full keeps the probes short.
    std::size_t slots = 16;
    while (slots < 2 * expected) slots *= 2;
    // For 100 expected records the table gets 256 slots, the first power of two from 200 up.
    // Nothing is kept yet, so this only lays out the table and sets the shift.
    grow(slots);
}

// Hashes the bits, not the values, to agree with the memcmp in add(): 0.0 and -0.0 are different
// records. The top bits choose the slot, since a multiplication carries only upwards and the low
// bits would miss the high bits of the words.
std::size_t RecordWeld::slotOf(const float* record) const
{
    std::uint32_t words[RECORD_FLOATS];
    std::memcpy(words, record, RECORD_BYTES);
    std::uint64_t h = 0;
    for (std::uint32_t w : words) h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return std::size_t(h >> shift);
}

// `slots` must be a power of two above 1, for the mask and for a shift below 64: 256 slots give
// 56. The kept records all differ, so they are placed again without comparing.
void RecordWeld::grow(std::size_t slots)
{
    table.assign(slots, NONE);
    shift = 64;
    for (std::size_t s = slots; s > 1; s /= 2) --shift;
    const std::size_t mask = slots - 1;
    for (std::size_t k = 0; k < size(); ++k) {
        std::size_t i = slotOf(&kept[k * RECORD_FLOATS]);
        while (table[i] != NONE) i = (i + 1) & mask;
        table[i] = std::uint32_t(k);
    }
}

std::uint32_t RecordWeld::add(const float* record)
{
    // Done before the search, so there is always an empty slot to end it. A table of 16 takes 8
    // records and doubles at the next add(), even if that record proves a repeat.
    if (2 * (size() + 1) > table.size()) grow(2 * table.size());
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = slotOf(record);; i = (i + 1) & mask) {
        const std::uint32_t k = table[i];
        // Nothing is ever removed singly, so an empty slot on the probe's path proves the record
        // new.
        if (k == NONE) {
            const std::uint32_t next = std::uint32_t(size());
            table[i] = next;
            // `record` must not point into records(), which may move as it grows here.
            kept.insert(kept.end(), record, record + RECORD_FLOATS);
            return next;
        }
        if (std::memcmp(&kept[std::size_t(k) * RECORD_FLOATS], record, RECORD_BYTES) == 0) return k;
    }
}

std::vector<float> RecordWeld::takeRecords()
{
    std::vector<float> records;
    records.swap(kept);
    // Back to the smallest table with its matching shift, 64 - 4, so that add() can start again
    // from 0.
    table.assign(16, NONE);
    shift = 60;
    return records;
}

MeshArrays weld(const float* records, std::uint64_t count, const std::uint32_t* indices, std::uint64_t triangles,
                const MeshInfo& built)
{
    RecordWeld numbers(count);
    std::vector<std::uint32_t> renumbered(count);
    // Records A B A C are numbered 0 1 0 2, so a triangle 1 2 3 becomes 1 0 2.
    for (std::uint64_t i = 0; i < count; ++i) renumbered[i] = numbers.add(records + i * RECORD_FLOATS);
    std::vector<std::uint32_t> welded(3 * triangles);
    for (std::uint64_t i = 0; i < 3 * triangles; ++i) {
        assert(indices[i] < count);
        welded[i] = renumbered[indices[i]];
    }
    MeshInfo info = built;
    // One merged record is enough for triangles to share a vertex. The size is read here because
    // takeRecords() empties the weld.
    info.ownVertices = built.ownVertices && numbers.size() == count;
    return MeshArrays(numbers.takeRecords(), std::move(welded), info);
}

MeshArrays exportedMesh(const Icosphere& mesh, bool equirect, bool weldRepeats)
{
    MeshArrays asBuilt(mesh);
    if (equirect) {
        const EquirectMesh mapped = mapEquirect(mesh);
        std::vector<float> records(mapped.sources.size() * RECORD_FLOATS);
        for (size_t k = 0; k < mapped.sources.size(); ++k) {
            float* r = &records[k * RECORD_FLOATS];
            // Position and normal come from the vertex this one was made from; only the last two
            // floats are new.
            std::memcpy(r, asBuilt.records() + size_t(mapped.sources[k]) * RECORD_FLOATS, 6 * sizeof(float));
            r[6] = mapped.texCoords[2 * k];
            r[7] = mapped.texCoords[2 * k + 1];
        }
        MeshInfo info = asBuilt.info();
        info.ownVertices = info.ownVertices && mapped.sources.size() == info.vertexCount;
        if (!mesh.getSmooth() || !weldRepeats)
            return MeshArrays(std::move(records), std::vector<std::uint32_t>(mapped.indices), info);
        return weld(records.data(), mapped.sources.size(), mapped.indices.data(), mapped.indices.size() / 3, info);
    }
    if (!mesh.getSmooth() || !weldRepeats) return asBuilt;
    return weld(asBuilt.records(), asBuilt.info().vertexCount, asBuilt.indices(), asBuilt.info().triangleCount,
                asBuilt.info());
}

}  // namespace Export

}  // namespace icosphere
