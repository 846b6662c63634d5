// Icosphere mesh on the processor: its parameters, rebuilds that change nothing until they are
// whole, the arrays filled from the generator, and the helpers.
#include "geometry/Icosphere.h"

#include "geometry/FrequencyGenerator.h"
#include "geometry/IcosphereGenerator.h"
#include "geometry/IcosphereMath.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <type_traits>

namespace icosphere {

// Turns a radius plus a level or a frequency into attribute, index and line-index arrays, along
// with an interleaved copy of the vertex data. A non-zero `frequency` decides the build; at 0 the
// level does. Size checks come first, then buildVertices picks the flat or smooth path, which
// sizes the arrays and lets a generator write into them. Rebuilds run in a second object that
// borrows the storage in `spare` and then trades arrays with this one. Radius changes and normal
// flips edit the finished arrays, so they must treat the separate and the interleaved copy alike.
static_assert(std::is_same<uint32_t, unsigned int>::value, "indices are 32-bit unsigned ints");
// fillFlat casts the float array to MeshVertex and fillSmooth copies records into it as bytes, so
// a record must be exactly 8 floats without padding, and a flat triangle three of them: 3 * 32 =
// 96.
static_assert(sizeof(MeshVertex) == 32 && sizeof(FlatTriangle) == 96, "records are the interleaved layout");

// Stores the parameters unchecked and leaves every array empty, the state buildVertices asserts.
// Callers check level, frequency and radius themselves.
Icosphere::Icosphere(Unbuilt, float r, int level, int nu, bool smoothShading)
    : radius(r), subdivision(level), frequency(nu), smooth(smoothShading), interleavedStride(32)
{
}

// The delegated constructor has finished before the body runs, so if the check or the build
// throws, the members are still destroyed properly.
Icosphere::Icosphere(float r, int level, bool smoothShading)
    : Icosphere(Unbuilt{}, mesh::validRadius(r) ? r : 1.0f, level, 0, smoothShading)
{
    if (!levelFits(level, smoothShading)) throw std::length_error("Icosphere: subdivision level too large");
    buildVertices();
}

Icosphere Icosphere::withFrequency(float r, int nu, bool smoothShading)
{
    // The check treats values below 1 as 1, just as the build does: -3 passes and gives frequency
    // 1. Storing 0 instead would switch the object to building by level.
    if (!frequencyFits(nu, smoothShading)) throw std::length_error("Icosphere: frequency too large");
    Icosphere sphere(Unbuilt{}, mesh::validRadius(r) ? r : 1.0f, 0, std::max(nu, 1), smoothShading);
    sphere.buildVertices();
    return sphere;
}

bool Icosphere::setRadius(float r)
{
    if (!mesh::validRadius(r)) return false;
    radius = r;
    // The new radius is already stored, but updateRadius takes the old one from the vertices
    // themselves, so this order works.
    updateRadius();
    return true;
}

bool Icosphere::setSubdivision(int level)
{
    // Frequency 0 also takes a sphere made by frequency back to levels.
    return rebuild(level, 0, smooth);
}

bool Icosphere::setFrequency(int nu)
{
    return rebuild(0, std::max(nu, 1), smooth);
}

bool Icosphere::setSmooth(bool smoothShading)
{
    if (smooth == smoothShading) return true;
    // This can fail on a mesh that exists, because flat shading needs more vertices: level 11 fits
    // smooth (about 2.7 billion interleaved bytes) but not flat (about 8.1 billion).
    return rebuild(subdivision, frequency, smoothShading);
}

bool Icosphere::levelFits(int level, bool smoothShading)
{
    // Counts at level n: 60 * 4^n indices, 70 * 4^n line indices (60 at level 0), 60 * 4^n flat
    // vertices and at most 22 + 20 * (4^n - 1) smooth ones (each pass adds at most three per
    // triangle). The largest byte size is the interleaved array's, 32 per vertex.
    const uint64_t LIMIT = UINT32_MAX;
    const int n = std::max(level, 0);
    if (n > 13) return false;   // 4^14 line indices alone are more
    // 4^n as a shift; with n at most 13 it moves by no more than 26 bits.
    const uint64_t p = uint64_t(1) << (2 * n);
    const uint64_t vertexCount = smoothShading ? 22 + 20 * (p - 1) : 60 * p;
    // The last pass splits 20 * 4^(n-1) triangles and each yields seven segments, or 14 indices,
    // hence 70 * 4^n. Level 0 splits nothing and has its 30 edges.
    const uint64_t lineCount = n > 0 ? 70 * p : 60;
    // Vertices and indices are tested in bytes, since getters return those sizes; line indices
    // only as a count.
    return 32 * vertexCount <= LIMIT && 4 * 60 * p <= LIMIT && lineCount <= LIMIT;
}

bool Icosphere::frequencyFits(int nu, bool smoothShading)
{
    // 60 ν² indices, as many line indices and flat vertices, 10 ν² + 11 ν + 1 smooth ones; the
    // interleaved array's 32 bytes a vertex the largest size.
    const uint64_t LIMIT = UINT32_MAX;
    // Leaving here also bounds the squares below: for n near 2^31, 60 n² would overflow even 64
    // bits.
    if (nu > MAX_FREQUENCY) return false;
    const uint64_t n = uint64_t(std::max(nu, 1));
    const uint64_t vertexCount = smoothShading ? 10 * n * n + 11 * n + 1 : 60 * n * n;
    // Flat, 1495 gives 1920 * 1495² = 4,291,248,000 bytes, just under 2^32, while 1496 goes over.
    return 32 * vertexCount <= LIMIT && 4 * 60 * n * n <= LIMIT;
}

// The one list of arrays that rebuild and reserve work through: an array missing here would be
// neither swapped in nor kept as spare. Two type parameters let a mesh be paired with a Spare.
template <typename A, typename B, typename F>
void Icosphere::eachArray(A& a, B& b, F&& f)
{
    f(a.vertices, b.vertices);
    f(a.normals, b.normals);
    f(a.texCoords, b.texCoords);
    f(a.indices, b.indices);
    f(a.lineIndices, b.lineIndices);
    f(a.interleavedVertices, b.interleavedVertices);
}

bool Icosphere::rebuild(int level, int nu, bool smoothShading)
{
    if (nu > 0 ? !frequencyFits(nu, smoothShading) : !levelFits(level, smoothShading)) return false;
    Icosphere next(Unbuilt{}, radius, level, nu, smoothShading);
    // The spare's storage, emptied, for the new mesh: it is written there where it fits.
    eachArray(next, spare, [](auto& to, auto& from) {
        // Cleared before the swap because buildVertices expects empty arrays. Should the build
        // throw, this storage is freed with `next` and the current mesh stays untouched.
        from.clear();
        to.swap(from);
    });
    next.buildVertices();
    // Nothing below throws: the old mesh goes with `next`, or stays as the spare.
    subdivision = level;
    frequency = nu;
    smooth = smoothShading;
    eachArray(*this, next, [](auto& a, auto& b) { a.swap(b); });
    size_t old = 0;
    // The same object goes in twice, as only one side is read. Capacity is summed, not size,
    // because that is the memory the spare would hold on to.
    eachArray(next, next, [&old](auto& a, auto&) { old += a.capacity() * sizeof(a[0]); });
    // Above the limit `spare` keeps the empty arrays it got earlier and the old mesh is freed on
    // return. Below it the arrays go in with their old contents, which the next rebuild clears.
    if (old <= MAX_SPARE_BYTES) eachArray(spare, next, [](auto& a, auto& b) { a.swap(b); });
    return true;
}

bool Icosphere::reserve(int level)
{
    // Tested and measured as flat, which has 60 * 4^n vertices against at most 20 * 4^n + 2 smooth
    // ones and as many indices.
    if (!levelFits(level, false)) return false;
    const FlatGenerator generator(radius, level);
    const size_t vertexCount = size_t(generator.getVertexCount());
    const size_t lineIndexCount = 2 * size_t(generator.getLineSegmentCount());
    // Sixteen floats a vertex, plus one index a vertex since flat triangles share none, plus the
    // line indices: 4360 * 4^n bytes. Level 6 takes about 17.9 million; level 7 about 71.4
    // million, over the 64 MiB limit.
    const size_t bytes = vertexCount * (3 + 3 + 2 + 8) * sizeof(float) +
                         (vertexCount + lineIndexCount) * sizeof(unsigned int);
    if (bytes > MAX_SPARE_BYTES) return false;

    // Every new array is made before any is swapped in, so a throw changes nothing.
    Spare roomy, kept;
    const auto grow = [](auto& to, const auto& from, size_t count) {
        using Value = std::decay_t<decltype(from[0])>;
        // An array that already has room leaves `to` empty, which `take` then passes over.
        if (from.capacity() >= count) return;
        to.resize(count);
        // Written, not only reserved: an untouched page would still fault at the first rebuild.
        std::fill(to.begin(), to.end(), Value());
        // The old contents go back over the fill, so the mesh reads the same after its arrays have
        // moved.
        std::copy(from.begin(), from.end(), to.begin());
        to.resize(from.size());
    };
    const auto growAll = [&](Spare& to, const auto& from) {
        grow(to.vertices, from.vertices, 3 * vertexCount);
        grow(to.normals, from.normals, 3 * vertexCount);
        grow(to.texCoords, from.texCoords, 2 * vertexCount);
        grow(to.interleavedVertices, from.interleavedVertices, 8 * vertexCount);
        grow(to.indices, from.indices, vertexCount);
        grow(to.lineIndices, from.lineIndices, lineIndexCount);
    };
    growAll(roomy, spare);
    // The mesh's own arrays need the room too, because a rebuild turns them into the spare that
    // the following rebuild writes into.
    growAll(kept, *this);
    const auto take = [](auto& a, auto& b) {
        // Swaps only where the new array is larger, so pointers into arrays that had room stay
        // valid.
        if (b.capacity() > a.capacity()) a.swap(b);
    };
    eachArray(spare, roomy, take);
    eachArray(*this, kept, take);
    return true;
}

void Icosphere::sizeArrays(size_t vertexCount, size_t indexCount, size_t lineIndexCount)
{
    vertices.resize(3 * vertexCount);
    normals.resize(3 * vertexCount);
    texCoords.resize(2 * vertexCount);
    interleavedVertices.resize(8 * vertexCount);
    indices.resize(indexCount);
    lineIndices.resize(lineIndexCount);
}

void Icosphere::buildVertices()
{
    // The generators write from element 0 into arrays sized afterwards; leftover contents would
    // mean that a caller skipped the clearing.
    assert(vertices.empty() && indices.empty() && lineIndices.empty() && interleavedVertices.empty());
    if (smooth)
        buildVerticesSmooth();
    else
        buildVerticesFlat();
    // What every build leaves: whole records, whole triangles and segments, no index past the
    // vertices.
    const size_t count = vertices.size() / 3;
    assert(vertices.size() == 3 * count && normals.size() == 3 * count && texCoords.size() == 2 * count &&
           interleavedVertices.size() == 8 * count);
    assert(indices.size() % 3 == 0 && lineIndices.size() % 2 == 0);
    assert(std::all_of(indices.begin(), indices.end(), [count](unsigned int i) { return i < count; }));
    assert(std::all_of(lineIndices.begin(), lineIndices.end(), [count](unsigned int i) { return i < count; }));
    (void)count;
}

void Icosphere::reverseNormals()
{
    for (float& n : normals) n = -n;
    // Floats 3 to 5 of each 8-float record are the normal.
    for (size_t i = 0; i < interleavedVertices.size(); i += 8) {
        interleavedVertices[i + 3] = -interleavedVertices[i + 3];
        interleavedVertices[i + 4] = -interleavedVertices[i + 4];
        interleavedVertices[i + 5] = -interleavedVertices[i + 5];
    }
    // Exchanging the first and third index turns (0, 1, 2) into (2, 1, 0), which reverses the
    // winding to match the normals. Line indices stay, and a second call restores everything.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) std::swap(indices[i], indices[i + 2]);
}

void Icosphere::printSelf() const
{
    std::cout << "===== Icosphere =====\n"
              << "        Radius: " << double(radius) << "\n"
              << (frequency > 0 ? "     Frequency: " : "   Subdivision: ") << (frequency > 0 ? frequency : subdivision)
              << "\n"
              << "    Smoothness: " << (smooth ? "true" : "false") << "\n"
              << "Triangle Count: " << getTriangleCount() << "\n"
              << "   Index Count: " << getIndexCount() << "\n"
              << "  Vertex Count: " << getVertexCount() << "\n"
              << "  Normal Count: " << getNormalCount() << "\n"
              << "TexCoord Count: " << getTexCoordCount() << std::endl;
}

// --- helpers ---------------------------------------------------------------------------------

void Icosphere::computeFaceNormal(const float* p1, const float* p2, const float* p3, float* normal)
{
    mesh::faceNormal(p1, p2, p3, normal);
}

void Icosphere::computeVertexNormal(const float* p, float* normal)
{
    mesh::vertexNormal(p, normal);
}

float Icosphere::computeScaleForLength(const float* p, float length)
{
    // For p of length 2 and a wanted length of 5 the factor is 2.5. A zero vector has no such
    // factor.
    return float(length / mesh::length3(p));
}

void Icosphere::computeHalfVertex(const float* p1, const float* p2, float length, float* out)
{
    mesh::halfVertex(p1, p2, length, out);
}

void Icosphere::computeHalfTexCoord(const float* t1, const float* t2, float* out)
{
    mesh::halfTexCoord(t1, t2, out);
}

bool Icosphere::isOnLineSegment(const float* a, const float* b, const float* c)
{
    return mesh::onSegment(a, b, c);
}

bool Icosphere::isSharedTexCoord(const float* texCoord)
{
    return mesh::sharedTexPoint(texCoord);
}

void Icosphere::addSubLineIndices(unsigned int i1, unsigned int i2, unsigned int i3,
                                  unsigned int i4, unsigned int i5, unsigned int i6)
{
    const size_t end = lineIndices.size();
    // Seven segments of two indices each. The write position is taken after the resize, which may
    // move the array.
    lineIndices.resize(end + 14);
    mesh::writeSubLines(lineIndices.data() + end, i1, i2, i3, i4, i5, i6);
}

void Icosphere::updateRadius()
{
    // All vertices lie at one distance from the centre, so the first tells the old radius; going
    // from 2 to 5 multiplies by 2.5. Normals and texture coordinates do not depend on the radius.
    float scale = computeScaleForLength(vertices.data(), radius);
    size_t count = vertices.size() / 3;
    for (size_t k = 0; k < count; ++k) {
        for (int i = 0; i < 3; ++i) {
            vertices[3 * k + i] *= scale;
            interleavedVertices[8 * k + i] *= scale;
        }
    }
}

std::vector<float> Icosphere::computeIcosahedronVertices() const
{
    std::vector<float> corners(36);
    mesh::icosahedronCorners(radius, corners.data());
    return corners;
}

// --- builds ----------------------------------------------------------------------------------

namespace {

// The attribute arrays of records first, first + 1, ...: a batch the generator just wrote, still
// in cache, spread out.
void spreadRecords(const MeshVertex* records, size_t count, size_t first, float* vertices, float* normals,
                   float* texCoords)
{
    // `first` counts vertices, not floats: a batch starting at vertex 768 begins at float 2304 of
    // positions and normals and at 1536 of texture coordinates.
    float* v = vertices + 3 * first;
    float* n = normals + 3 * first;
    float* t = texCoords + 2 * first;
    for (size_t i = 0; i < count; ++i, v += 3, n += 3, t += 2) {
        const MeshVertex& r = records[i];
        v[0] = r.position[0];
        v[1] = r.position[1];
        v[2] = r.position[2];
        n[0] = r.normal[0];
        n[1] = r.normal[1];
        n[2] = r.normal[2];
        t[0] = r.texCoord[0];
        t[1] = r.texCoord[1];
    }
}

// Records a batch holds: small enough to stay in the first-level cache between the generator's
// writes and the copies out of it.
constexpr size_t BATCH_VERTICES = 768;

}  // namespace

void Icosphere::buildVerticesFlat()
{
    if (frequency > 0) {
        // A named object, since fillFlat takes a non-const reference to call `next` on it.
        FrequencyFlatGenerator generator(radius, frequency);
        fillFlat(generator);
    } else {
        FlatGenerator generator(radius, subdivision);
        fillFlat(generator);
    }
}

template <typename Generator> void Icosphere::fillFlat(Generator& generator)
{
    const size_t triangles = size_t(generator.getTriangleCount());
    const size_t segments = size_t(generator.getLineSegmentCount());
    // Each flat triangle owns its three corners, so vertices and indices are equal in number: 80
    // triangles at level 1 make 240 of both.
    sizeArrays(3 * triangles, 3 * triangles, 2 * segments);

    // Records straight into the interleaved array, which holds exactly that layout.
    typename Generator::Output out;
    out.records = reinterpret_cast<MeshVertex*>(interleavedVertices.data());
    out.positions = vertices.data();
    out.normals = normals.data();
    out.texCoords = texCoords.data();
    // One call asks for all triangles and fills the interleaved and the separate arrays together;
    // `done` serves only the assert.
    const size_t done = generator.next(out, triangles);
    (void)done;
    assert(done == triangles);
    // With no vertex shared, the indices simply count up, three to a triangle.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = unsigned(i);
    generator.lineIndices(0, segments, lineIndices.data());
}

void Icosphere::buildVerticesSmooth()
{
    if (frequency > 0)
        fillSmooth(FrequencySmoothGenerator(radius, frequency));
    else
        fillSmooth(SmoothGenerator(radius, subdivision));
}

template <typename Generator> void Icosphere::fillSmooth(const Generator& generator)
{
    const size_t count = generator.getVertexCount();
    const size_t triangles = size_t(generator.getTriangleCount());
    const size_t segments = size_t(generator.getLineSegmentCount());
    sizeArrays(count, 3 * triangles, 2 * segments);

    // 768 records of 32 bytes put 24 KiB on the stack.
    MeshVertex batch[BATCH_VERTICES];
    for (size_t first = 0; first < count; first += BATCH_VERTICES) {
        // The last batch may be short: 2000 vertices go as 768, 768 and 464.
        const size_t got = std::min(BATCH_VERTICES, count - first);
        generator.vertices(uint32_t(first), got, batch);
        // Eight floats a vertex, so the batch lands at float 8 * first as one block, before its
        // fields are spread to the separate arrays.
        std::memcpy(&interleavedVertices[8 * first], batch, got * sizeof(MeshVertex));
        spreadRecords(batch, got, first, vertices.data(), normals.data(), texCoords.data());
    }
    // Triangles here refer to shared vertices, so their indices come from the generator instead of
    // counting up.
    generator.triangles(0, triangles, indices.data());
    generator.lineIndices(0, segments, lineIndices.data());
}

}  // namespace icosphere
