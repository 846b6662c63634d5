// Icosphere mesh: a subdivided icosahedron, flat or smooth shaded, as attribute arrays and one interleaved array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace icosphere {

class Icosphere {
public:
    // Builds the mesh at once: smooth-shaded when smooth is true, else flat-shaded. A subdivision
    // of 0 or below gives the icosahedron itself. A radius that is not a positive finite number
    // builds with radius 1. Throws std::length_error, before allocating anything, for a level
    // whose counts or byte sizes would not fit the unsigned values the getters return.
    Icosphere(float radius, int subdivision, bool smooth);

    // Rescales the existing mesh in place; nothing is rebuilt and no array moves. Returns false
    // and changes nothing when radius is not a positive finite number.
    bool setRadius(float radius);
    // Rebuilds the whole mesh, also when the level is unchanged. Returns false and changes
    // nothing for a level the getters could not count (see the constructor). A build that throws
    // (exhausted memory) leaves the object as it was: the new mesh replaces the old only whole.
    bool setSubdivision(int subdivision);
    // Rebuilds only when the value changes, as setSubdivision does; true when nothing changes.
    bool setSmooth(bool smooth);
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
    int getSubdivision() const { return subdivision; }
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
    // An allocator whose resize leaves new floats and indices unwritten, so the builders size an
    // array once and write every element a single time.
    template <typename T>
    struct UninitializedAllocator : std::allocator<T> {
        template <typename U> struct rebind { using other = UninitializedAllocator<U>; };
        UninitializedAllocator() = default;
        template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
        template <typename U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
        template <typename U, typename... Args> void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    using FloatArray = std::vector<float, UninitializedAllocator<float>>;
    using IndexArray = std::vector<unsigned int, UninitializedAllocator<unsigned int>>;

    // The 12 corners of the icosahedron at the current radius, 3 floats each.
    std::vector<float> computeIcosahedronVertices() const;
    // The build the shading asks for; the builders start from empty arrays.
    void buildVertices();
    // True when every count and byte size of that level fits the getters' unsigned results.
    static bool levelFits(int subdivision, bool smooth);
    // Builds the level into a new object and swaps it in, or returns false for a level that
    // does not fit; a throw leaves this object untouched.
    bool rebuild(int subdivision, bool smooth);
    void buildVerticesFlat();
    // Also writes the interleaved array of the level it reaches.
    void subdivideVerticesFlat();
    void buildVerticesSmooth();
    void subdivideVerticesSmooth();
    void buildInterleavedVertices();
    void updateRadius();

    void addVertex(float x, float y, float z);
    void addNormal(float nx, float ny, float nz);
    void addTexCoord(float s, float t);
    void addVertices(const float* a, const float* b, const float* c);
    void addNormals(const float* a, const float* b, const float* c);
    void addTexCoords(const float* a, const float* b, const float* c);
    void addIndices(unsigned int i1, unsigned int i2, unsigned int i3);
    // Seven segments of a split triangle: corners i1, i3, i5 and edge midpoints i2 (1-2), i4 (2-3),
    // i6 (3-1). The halves of the third edge are left to the triangle on its other side.
    void addSubLineIndices(unsigned int i1, unsigned int i2, unsigned int i3,
                           unsigned int i4, unsigned int i5, unsigned int i6);
    // The vertex standing for this point: the one already registered for a shared texture
    // coordinate, or a new one appended from v, n and t. (The subdivision does the same inline,
    // computing v and n only for a vertex it appends.)
    unsigned int addSubVertexAttribs(const float* v, const float* n, const float* t);
    void appendVertex(const float* v, const float* n, const float* t);

    // An object with the parameters stored and nothing built, for rebuild.
    struct Unbuilt {};
    Icosphere(Unbuilt, float radius, int subdivision, bool smooth);

    float radius;
    int subdivision;
    bool smooth;
    FloatArray vertices;
    FloatArray normals;
    FloatArray texCoords;
    IndexArray indices;
    IndexArray lineIndices;
    // Texture coordinate (s, t) to vertex number, for the smooth build. Keys match exactly, 0 and
    // -0 being one key. Only lookups are made, so it is a hash table with the keys in its slots:
    // one cache line per lookup where a tree would chase a dozen nodes.
    class SharedIndexMap {
    public:
        struct Entry {
            float s, t;
            unsigned int index;
            bool operator==(const Entry& o) const { return s == o.s && t == o.t && index == o.index; }
        };
        size_t size() const { return count; }
        // Frees every entry and the table.
        void clear();
        void reserve(size_t entries);
        void swap(SharedIndexMap& other) noexcept;
        // Registers index under (s, t) unless the key is there; returns the number stored under it.
        unsigned int insert(float s, float t, unsigned int index);
        // The number stored under (s, t), or NONE.
        unsigned int find(float s, float t) const;
        // All entries ordered by s, then t.
        std::vector<Entry> entries() const;
        static constexpr unsigned int NONE = 0xFFFFFFFFu;   // also marks an empty slot

    private:
        struct Slot {
            uint64_t key;
            unsigned int index;
        };
        static uint64_t keyOf(float s, float t)
        {
            // Adding +0 turns -0 into +0, so equal floats have equal bits.
            s += 0.0f;
            t += 0.0f;
            uint32_t sb, tb;
            std::memcpy(&sb, &s, 4);
            std::memcpy(&tb, &t, 4);
            return uint64_t(sb) << 32 | tb;
        }
        size_t slotOf(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift); }
        void grow(size_t capacity);
        std::vector<Slot> slots;   // a power of two of them, or none
        size_t count = 0;
        int shift = 64;            // 64 - log2(slots), used only while there are slots
    };
    SharedIndexMap sharedIndices;
    FloatArray interleavedVertices;
    int interleavedStride;
};

}  // namespace icosphere
