// Icosphere mesh: a subdivided icosahedron, flat or smooth shaded, as attribute arrays and one interleaved array.
#pragma once

#include "UninitializedArray.h"  // relative, so that <icosphere/geometry/Icosphere.h> compiles too

#include <algorithm>
#include <cstddef>
#include <vector>

namespace icosphere {

class Icosphere {
public:
    // Builds the mesh at once: smooth-shaded when smooth is true, else flat-shaded. A subdivision
    // of 0 or below gives the icosahedron itself. A radius that is not a positive finite number
    // builds with radius 1. Throws std::length_error, before allocating anything, for a level
    // whose counts or byte sizes would not fit the unsigned values the getters return.
    Icosphere(float radius, int subdivision, bool smooth);
    // A geodesic sphere of frequency ν instead of a level: every edge of the icosahedron cut into
    // ν equal arcs, every face into ν² triangles (geometry/FrequencyGenerator.h places the points).
    // Flat: 20 ν² triangles of their own; smooth: 10 ν² + 11 ν + 1 vertices, one for each point of
    // the texture net. A frequency below 1 gives the icosahedron. Radius as the constructor;
    // throws std::length_error, before allocating anything, for a frequency whose counts or byte
    // sizes would not fit the getters' unsigned values (flat above 1495, smooth above 3663).
    static Icosphere withFrequency(float radius, int frequency, bool smooth);

    // Rescales the existing mesh in place; nothing is rebuilt and no array moves. Returns false
    // and changes nothing when radius is not a positive finite number.
    bool setRadius(float radius);
    // Rebuilds the whole mesh, also when the level is unchanged. Returns false and changes
    // nothing for a level the getters could not count (see the constructor). A build that throws
    // (exhausted memory) leaves the object as it was: the new mesh replaces the old only whole.
    bool setSubdivision(int subdivision);
    // Rebuilds at that frequency, as setSubdivision does at a level; false and nothing changes
    // for a frequency the getters could not count (see withFrequency).
    bool setFrequency(int frequency);
    // Rebuilds only when the value changes, as setSubdivision does; true when nothing changes.
    bool setSmooth(bool smooth);
    // Gives the mesh and the storage its rebuilds write into room for any build up to that level
    // (the flat one, the larger), every page written once now, so that no later rebuild up to it
    // waits for the system to supply pages. The arrays may move, as in a rebuild. Returns false and changes nothing for a level whose
    // arrays are larger than a rebuild keeps (MAX_SPARE_BYTES) or the getters could count.
    // Exhausted memory throws std::bad_alloc and leaves the object as it was.
    bool reserve(int subdivision);
    // Flips every normal and the winding of every triangle; a rebuild undoes it.
    void reverseNormals();
    // Nine summary lines on standard output, the last one flushed.
    void printSelf() const;

    // Fixed-function drawing from client-side arrays; needs a compatibility context. Defined in
    // the geometry-gl library (Icosphere::geometry-gl, icosphere-geometry-gl), which links the
    // system's libGL, so that geometry itself needs no OpenGL.
    // lineColor is 4 floats (RGBA). drawLines leaves lighting and 2D texturing enabled.
    void draw() const;
    void drawLines(const float* lineColor) const;
    void drawWithLines(const float* lineColor) const;

    float getRadius() const { return radius; }
    // The level the sphere was asked for; 0 for one asked by frequency.
    int getSubdivision() const { return subdivision; }
    // The arcs each edge of the icosahedron is cut into: the frequency asked, or 2^level.
    int getFrequency() const { return frequency > 0 ? frequency : 1 << std::max(subdivision, 0); }
    // True when the sphere was asked for by frequency (withFrequency, setFrequency).
    bool isByFrequency() const { return frequency > 0; }
    bool getSmooth() const { return smooth; }
    unsigned int getVertexCount() const { return (unsigned int)vertices.size() / 3; }
    unsigned int getNormalCount() const { return (unsigned int)normals.size() / 3; }
    unsigned int getTexCoordCount() const { return (unsigned int)texCoords.size() / 2; }
    unsigned int getIndexCount() const { return (unsigned int)indices.size(); }
    unsigned int getLineIndexCount() const { return (unsigned int)lineIndices.size(); }
    unsigned int getTriangleCount() const { return getIndexCount() / 3; }

    // Pointers into the arrays stay valid until the next build.
    const float* getVertices() const { return vertices.data(); }
    const float* getNormals() const { return normals.data(); }
    const float* getTexCoords() const { return texCoords.data(); }
    const unsigned int* getIndices() const { return indices.data(); }
    const unsigned int* getLineIndices() const { return lineIndices.data(); }
    unsigned int getIndexSize() const { return (unsigned int)(indices.size() * sizeof(unsigned int)); }

    // 8 floats per vertex: position at byte 0, normal at byte 12, texture coordinate at byte 24.
    const float* getInterleavedVertices() const { return interleavedVertices.data(); }
    unsigned int getInterleavedVertexCount() const { return (unsigned int)interleavedVertices.size() / 8; }
    unsigned int getInterleavedVertexSize() const
    {
        return (unsigned int)(interleavedVertices.size() * sizeof(float));
    }
    int getInterleavedStride() const { return interleavedStride; }

    // Geometry helpers on arrays of 3 floats (texture helpers on 2), writing through the last pointer.
    // Unit normal of (p1, p2, p3), or (0, 0, 0) when the triangle is degenerate.
    static void computeFaceNormal(const float* p1, const float* p2, const float* p3, float* normal);
    // p divided by its length; p must not be the zero vector.
    static void computeVertexNormal(const float* p, float* normal);
    static float computeScaleForLength(const float* p, float length);
    // p1 + p2 scaled to the given length: the middle of the arc between them on that sphere.
    static void computeHalfVertex(const float* p1, const float* p2, float length, float* out);
    static void computeHalfTexCoord(const float* t1, const float* t2, float* out);
    // True when texCoord lies on none of the cut lines of the net, so a vertex there may be shared.
    static bool isSharedTexCoord(const float* texCoord);
    // True when c lies on the segment from a to b (cross product within 0.0001, inside the range).
    static bool isOnLineSegment(const float* a, const float* b, const float* c);

protected:
    using FloatArray = UninitializedArray<float>;
    using IndexArray = UninitializedArray<unsigned int>;

    // The 12 corners of the icosahedron at the current radius, 3 floats each.
    std::vector<float> computeIcosahedronVertices() const;
    // The build the shading asks for, into empty arrays (which may hold storage to reuse).
    void buildVertices();
    // True when every count and byte size of that level fits the getters' unsigned results.
    static bool levelFits(int subdivision, bool smooth);
    static bool frequencyFits(int frequency, bool smooth);
    // Builds the level (or, when frequency > 0, the frequency) into a new object and swaps it in,
    // or returns false for one that does not fit; a throw leaves this object untouched.
    bool rebuild(int subdivision, int frequency, bool smooth);
    // Both builds fill every array, the interleaved one too, from the generator of their shading
    // (geometry/IcosphereGenerator.h), which the writers that stream a mesh use as well.
    void buildVerticesFlat();
    void buildVerticesSmooth();
    // The arrays from a generator of levels or of frequencies.
    template <typename Generator> void fillFlat(Generator& generator);
    template <typename Generator> void fillSmooth(const Generator& generator);
    void updateRadius();

    // Seven segments of a split triangle: corners i1, i3, i5 and edge midpoints i2 (1-2), i4 (2-3),
    // i6 (3-1). The halves of the third edge are left to the triangle on its other side.
    void addSubLineIndices(unsigned int i1, unsigned int i2, unsigned int i3,
                           unsigned int i4, unsigned int i5, unsigned int i6);

    // An object with the parameters stored and nothing built, for rebuild.
    struct Unbuilt {};
    Icosphere(Unbuilt, float radius, int subdivision, int frequency, bool smooth);

    float radius;
    int subdivision;
    int frequency;   // 0: built by level
    bool smooth;
    FloatArray vertices;
    FloatArray normals;
    FloatArray texCoords;
    IndexArray indices;
    IndexArray lineIndices;
    FloatArray interleavedVertices;
    int interleavedStride;

    // The arrays the mesh had before the last rebuild, emptied, their storage kept for the next
    // rebuild to write into: a rebuild that fits in them touches no new page, where fresh
    // storage would fault in every page it writes (what a key press in the viewer costs
    // otherwise, once the allocator has handed the freed arrays back to the system). Kept only up
    // to MAX_SPARE_BYTES; a copy of the object starts without any.
    struct Spare {
        FloatArray vertices, normals, texCoords, interleavedVertices;
        IndexArray indices, lineIndices;
        Spare() = default;
        Spare(const Spare&) {}
        Spare(Spare&&) = default;
        Spare& operator=(const Spare&) { return *this; }
        Spare& operator=(Spare&&) = default;
    };
    Spare spare;
    static constexpr size_t MAX_SPARE_BYTES = size_t(64) << 20;
    // f(x, y) for each array x of a (an Icosphere or its Spare) and the same array y of b.
    template <typename A, typename B, typename F> static void eachArray(A& a, B& b, F&& f);
    // Sizes every array for a build of that many vertices, indices and line indices.
    void sizeArrays(size_t vertexCount, size_t indexCount, size_t lineIndexCount);
};

}  // namespace icosphere
