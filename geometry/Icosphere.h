// Icosphere mesh: a subdivided icosahedron, flat or smooth shaded, as attribute arrays and one interleaved array.
#pragma once

#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// An allocator whose resize leaves new elements default-initialised (for floats and indices:
// unwritten), so the builders size an array once and write every element a single time.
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

class Icosphere {
public:
    using FloatArray = std::vector<float, UninitializedAllocator<float>>;
    using IndexArray = std::vector<unsigned int, UninitializedAllocator<unsigned int>>;

    // Builds the mesh at once: smooth-shaded when smooth is true, else flat-shaded.
    // A subdivision of 0 or below gives the icosahedron itself.
    Icosphere(float radius, int subdivision, bool smooth);

    // Rescales the existing mesh in place; nothing is rebuilt and no array moves.
    void setRadius(float radius);
    // Rebuilds the whole mesh, also when the level is unchanged.
    void setSubdivision(int subdivision);
    // Rebuilds only when the value changes.
    void setSmooth(bool smooth);
    // Flips every normal and the winding of every triangle; a rebuild undoes it.
    void reverseNormals();
    // Nine summary lines on standard output, the last one flushed.
    void printSelf() const;

    // Fixed-function drawing from client-side arrays; needs a compatibility context.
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
    // The 12 corners of the icosahedron at the current radius, 3 floats each.
    std::vector<float> computeIcosahedronVertices() const;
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
    // coordinate, or a new one appended from v, n and t.
    unsigned int addSubVertexAttribs(const float* v, const float* n, const float* t);

    float radius;
    int subdivision;
    bool smooth;
    FloatArray vertices;
    FloatArray normals;
    FloatArray texCoords;
    IndexArray indices;
    IndexArray lineIndices;
    // Texture coordinate (s, t) to the vertex carrying it, exact keys; used by the smooth build only.
    std::map<std::pair<float, float>, unsigned int> sharedIndices;
    FloatArray interleavedVertices;
    int interleavedStride;
};
