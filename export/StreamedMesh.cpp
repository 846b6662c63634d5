// Parts of the generators' meshes, made when a writer asks for them.
#include "export/StreamedMesh.h"

#include "geometry/Equirect.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <type_traits>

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

void describe(MeshInfo& info, Frequency frequency, bool smooth, float radius)
{
    info.frequency = frequency.value;
    info.smooth = smooth;
    info.radius = radius;
    const PositionBounds bounds = frequencyPositionBounds(radius, frequency.value);
    std::copy(bounds.min, bounds.min + 3, info.lo);
    std::copy(bounds.max, bounds.max + 3, info.hi);
}

// The mesh's description from either kind of generator.
template <typename Generator> void describeFrom(MeshInfo& info, const Generator& g, bool smooth)
{
    info.vertexCount = g.getVertexCount();
    info.triangleCount = g.getTriangleCount();
    if constexpr (std::is_same_v<Generator, FrequencyFlatGenerator> || std::is_same_v<Generator, FrequencySmoothGenerator>)
        describe(info, Frequency{g.getFrequency()}, smooth, g.getRadius());
    else
        describe(info, g.getSubdivision(), smooth, g.getRadius());
}

// Ones below bit b of a word, and the count of ones in a word, in plain arithmetic.
std::uint64_t below(unsigned b) { return b == 0 ? 0 : ~std::uint64_t(0) >> (64 - b); }
unsigned ones(std::uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return unsigned((v * 0x0101010101010101ull) >> 56);
}

}  // namespace

FlatStream::FlatStream(float radius, int subdivision, bool equirectMap)
    : generator(std::in_place_type<FlatGenerator>, radius, subdivision), equirect(equirectMap)
{
    meshInfo.ownVertices = true;
    std::visit([this](const auto& g) { describeFrom(meshInfo, g, false); }, generator);
}

FlatStream::FlatStream(float radius, Frequency frequency, bool equirectMap)
    : generator(std::in_place_type<FrequencyFlatGenerator>, radius, frequency.value), equirect(equirectMap)
{
    meshInfo.ownVertices = true;
    std::visit([this](const auto& g) { describeFrom(meshInfo, g, false); }, generator);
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
    size_t made = 0;
    std::visit([&](const auto& g) {
        auto part = g;
        part.seek(from);
        while (made < to - from) made += part.next(triangles + made, size_t(to - from) - made);
    }, generator);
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
    : generator(std::in_place_type<SmoothGenerator>, radius, subdivision)
{
    std::visit([this](const auto& g) { describeFrom(meshInfo, g, true); }, generator);
    if (weld) findRepeats();
}

SmoothStream::SmoothStream(float radius, Frequency frequency)
    : generator(std::in_place_type<FrequencySmoothGenerator>, radius, frequency.value)
{
    std::visit([this](const auto& g) { describeFrom(meshInfo, g, true); }, generator);
}

void SmoothStream::findRepeats()
{
    // The generator knows the records that repeat an earlier one, found as it numbers them.
    const SmoothGenerator& levels = std::get<SmoothGenerator>(generator);
    const std::uint32_t count = levels.getVertexCount();
    std::vector<std::uint32_t> pairs(2 * levels.getRepeatCount());
    levels.repeats(0, levels.getRepeatCount(), pairs.data());
    for (size_t i = 0; i < pairs.size(); i += 2) repeats.emplace_back(pairs[i], pairs[i + 1]);
    if (repeats.empty()) return;

    repeatBits.assign((size_t(count) + 63) / 64, 0);
    for (size_t i = 0; i < repeats.size(); ++i) {
        keptBefore.push_back(repeats[i].first - std::uint32_t(i));
        repeatBits[repeats[i].first / 64] |= std::uint64_t(1) << (repeats[i].first % 64);
    }
    rankOf.resize(repeatBits.size());
    std::uint32_t before = 0;
    for (size_t w = 0; w < repeatBits.size(); ++w) {
        rankOf[w] = before;
        before += ones(repeatBits[w]);
    }
    meshInfo.vertexCount = count - repeats.size();
}

std::uint32_t SmoothStream::renumber(std::uint32_t k) const
{
    const std::uint64_t word = repeatBits[k / 64], bit = std::uint64_t(1) << (k % 64);
    if (word & bit) {
        // Its first copy came earlier, and is no repeat.
        const auto at = std::lower_bound(repeats.begin(), repeats.end(), std::make_pair(k, std::uint32_t(0)));
        assert(at != repeats.end() && at->first == k);
        return renumber(at->second);
    }
    return k - rankOf[k / 64] - ones(word & below(k % 64));
}

void SmoothStream::vertices(std::uint64_t first, std::size_t count, float* out) const
{
    assert(first + count <= meshInfo.vertexCount);
    if (count == 0) return;
    if (repeats.empty()) {
        std::visit([&](const auto& g) { g.vertices(std::uint32_t(first), count, reinterpret_cast<MeshVertex*>(out)); },
                   generator);
        return;
    }
    // The generator's vertices from the one kept as `first` to the one kept as the last asked for,
    // with the repeats among them left out.
    const auto original = [&](std::uint64_t kept) {
        return kept + std::uint64_t(std::upper_bound(keptBefore.begin(), keptBefore.end(), kept) - keptBefore.begin());
    };
    const std::uint64_t from = original(first), to = original(first + count - 1) + 1;
    const std::unique_ptr<MeshVertex[]> all(new MeshVertex[to - from]);
    std::get<SmoothGenerator>(generator).vertices(std::uint32_t(from), size_t(to - from), all.get());
    size_t kept = 0;
    for (std::uint64_t k = from; k < to; ++k)
        if (!(repeatBits[k / 64] & (std::uint64_t(1) << (k % 64))))
            std::memcpy(out + RECORD_FLOATS * kept++, &all[k - from], sizeof(MeshVertex));
    assert(kept == count);
}

void SmoothStream::triangles(std::uint64_t first, std::size_t count, std::uint32_t* out) const
{
    assert(first + count <= meshInfo.triangleCount);
    std::visit([&](const auto& g) { g.triangles(first, count, out); }, generator);
    if (!repeats.empty())
        for (size_t i = 0; i < 3 * count; ++i) out[i] = renumber(out[i]);
}

}  // namespace Export

}  // namespace icosphere
