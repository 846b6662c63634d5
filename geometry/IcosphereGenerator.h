// The icosphere generated in the order of the Icosphere class, piece by piece: the one algorithm
// behind the class's arrays and behind writers that stream a mesh too large to hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace icosphere {

// One vertex as Icosphere's interleaved array holds it: position, normal, texture coordinate (s, t),
// 32 bytes.
struct MeshVertex {
    float position[3];
    float normal[3];
    float texCoord[2];
};

// A triangle of the flat mesh: three vertices of its own, counter-clockwise seen from outside,
// each carrying the triangle's face normal.
struct FlatTriangle {
    MeshVertex vertex[3];
};

// The flat mesh of Icosphere(radius, subdivision, false), triangle by triangle. Triangle i of the
// stream is triangle i of the class: its vertices are the class's vertices 3i, 3i + 1 and 3i + 2,
// bit for bit, and the class's indices are 0, 1, 2, ... in that order. The stream visits the 20
// faces of the icosahedron in turn and each face depth first, so it holds nothing but its place:
// a few hundred bytes at any level.
class FlatGenerator {
public:
    // A subdivision of 0 or below gives the icosahedron. Throws std::length_error for a level
    // whose vertex numbers would not fit 32 bits (above 13). A radius that is not a positive
    // finite number generates radius 1, as the class does.
    FlatGenerator(float radius, int subdivision);
    // The triangles of the smooth mesh instead, in its order and each with vertices of its own that
    // carry its face normal, as STL takes a smooth mesh: positions bit for bit the smooth mesh's.
    static FlatGenerator smoothFacets(float radius, int subdivision);

    int getSubdivision() const { return level; }   // 0 for a level of 0 or below
    float getRadius() const { return radius; }
    uint64_t getTriangleCount() const { return triangleCount; }
    uint64_t getVertexCount() const { return 3 * triangleCount; }
    // Line segments of the class's wireframe list: 30 at level 0, 35 * 4^n above.
    uint64_t getLineSegmentCount() const;

    // Writes the next triangles of the stream to out, at most `capacity`, and returns how many
    // it wrote: fewer only at the end, 0 once every triangle has been written. Any capacity
    // works; each batch starts with a walk down from its face, which 1024 or more (a multiple of
    // 1024) makes negligible.
    size_t next(FlatTriangle* out, size_t capacity);

    // The same triangles into separate arrays as well, as the Icosphere class holds them: records
    // (3 per triangle) and, all three or none, positions (9 floats per triangle), normals (9) and
    // texture coordinates (6). Each pointer set moves past what was written.
    struct Output {
        MeshVertex* records = nullptr;
        float* positions = nullptr;
        float* normals = nullptr;
        float* texCoords = nullptr;
    };
    size_t next(Output& out, size_t capacity);
    // The next triangles as facets, as STL holds them: the face normal, then the three positions,
    // 12 floats, facet i at out + i * stride (stride at least 48; the bytes between are left as
    // they are). The floats of next() but the texture coordinates, for which STL has no room.
    size_t facets(char* out, size_t stride, size_t capacity);
    // Triangles written so far; next() goes on from there. rewind() starts the stream again;
    // seek() goes on from any triangle (the end past the last), so that copies of one generator
    // can make parts of the stream side by side.
    uint64_t getPosition() const { return position; }
    void rewind() { position = 0; }
    void seek(uint64_t triangle) { position = triangle < triangleCount ? triangle : triangleCount; }

    // Segments first .. first + count - 1 of the class's line list, two vertex numbers each, to
    // out (2 * count entries). Needs first + count <= getLineSegmentCount().
    void lineIndices(uint64_t first, size_t count, uint32_t* out) const;

private:
    // Walks down to each whole subtree that fits and splits it into the writer's triangles.
    template <typename Writer> size_t generate(size_t capacity, Writer& writer);
    struct Face {
        float p[3][3];
        float t[3][2];
    };
    float radius;
    int level;
    uint64_t triangleCount;
    uint64_t position = 0;
    Face faces[20];
};

// The smooth mesh of Icosphere(radius, subdivision, true): vertex records, triangles and line
// segments, each numbered and ordered as the class has them and equal to its arrays bit for bit.
//
// The constructor builds the levels below the last one and numbers the last one; everything of the
// last level is worked out when asked for. So the object holds about 46 bytes per triangle of the
// level before the last, about 12 per triangle of the mesh it describes: 250 MB for level 10,
// whose mesh has 21 million triangles and 10.5 million vertices (the class holds 1.3 GB for it),
// and 60 MB more while the constructor runs.
// The getters are const and keep no state, so they may be called in any order, from any thread.
class SmoothGenerator {
public:
    // As FlatGenerator's constructor; exhausted memory throws std::bad_alloc. A generator moved
    // from may only be assigned to or destroyed.
    SmoothGenerator(float radius, int subdivision);
    ~SmoothGenerator();
    SmoothGenerator(SmoothGenerator&&) noexcept;
    SmoothGenerator& operator=(SmoothGenerator&&) noexcept;

    int getSubdivision() const;
    float getRadius() const;
    uint32_t getVertexCount() const;
    uint64_t getTriangleCount() const;
    uint64_t getLineSegmentCount() const;

    // Vertex records first .. first + count - 1 to out; needs first + count <= getVertexCount().
    void vertices(uint32_t first, size_t count, MeshVertex* out) const;
    // Triangles first .. first + count - 1, three vertex numbers each, to out (3 * count entries).
    void triangles(uint64_t first, size_t count, uint32_t* out) const;
    // Segments of the line list, as FlatGenerator::lineIndices.
    void lineIndices(uint64_t first, size_t count, uint32_t* out) const;

    // The vertex records equal in all 8 floats to an earlier one: from level 5 on, some points
    // inside the net lie within the cut lines' tolerance, so the two triangles beside them each
    // make a vertex there (12 at level 5, 104 at level 6). Pairs (vertex, the earlier vertex it
    // repeats, which repeats none), by increasing vertex; every other record is unique. So a writer
    // that welds identical records needs no table of them.
    size_t getRepeatCount() const;
    void repeats(size_t first, size_t count, uint32_t* out) const;

private:
    struct Levels;
    std::unique_ptr<Levels> levels;
};

// The smooth mesh of SmoothGenerator with the records that repeat an earlier one left out, and the
// triangles numbered accordingly: the mesh a file holds, one vertex for each point that differs in
// position, normal or texture coordinate, 10 * 4^n + 11 * 2^n + 1 of them. Vertices come level by
// level as the class makes them, each level's in the order of the triangles that make them; so a
// vertex's number depends on the net alone (which triangles meet along which edge, and which of
// them comes first), and is worked out for any vertex or triangle without building a level. The
// object holds its 20 base faces and nothing else at any level; records and triangles are made
// where they are asked for, in any order and from any thread, bit for bit those of the class.
class WeldedSmoothGenerator {
public:
    // As FlatGenerator's constructor.
    WeldedSmoothGenerator(float radius, int subdivision);

    int getSubdivision() const { return level; }
    float getRadius() const { return radius; }
    uint32_t getVertexCount() const { return uint32_t(vertexCountAt[level]); }
    uint64_t getTriangleCount() const;

    // Vertex records first .. first + count - 1 to out; needs first + count <= getVertexCount().
    void vertices(uint32_t first, size_t count, MeshVertex* out) const;
    // Triangles first .. first + count - 1, three vertex numbers each (3 * count entries).
    void triangles(uint64_t first, size_t count, uint32_t* out) const;

private:
    // A face of the base, as the walks start from it.
    struct Base {
        float p[3][3];
        float t[3][2];
        uint32_t v[3];
        unsigned open;           // edges whose middle this face makes
        uint64_t q;              // middles the faces before it make at each pass's first level
        uint32_t across[3];      // the face and edge across each edge that is not open, face * 4 + edge
    };
    float radius;
    int level;
    Base base[20];
    MeshVertex baseVertex[22];
    uint64_t vertexCountAt[14];   // vertices of the levels up to each
};

// The smallest and largest x, y and z over every vertex of the icosphere of this radius and level,
// exactly as the builds round them: the same for the flat and the smooth mesh, which share their
// positions bit for bit. Found without building the mesh, so a writer knows them before it writes a
// vertex (glb's accessor min and max): only the parts of the subdivision that can hold an extreme
// are followed, the triangles whose spherical cap reaches past the best value so far; half a
// millisecond at level 10. Levels and radii as FlatGenerator.
struct PositionBounds {
    float min[3];
    float max[3];
};
PositionBounds icospherePositionBounds(float radius, int subdivision);

}  // namespace icosphere
