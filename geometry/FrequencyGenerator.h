// Geodesic spheres of any frequency: each edge of the icosahedron cut into ν equal arcs, each face
// into ν² triangles, generated piece by piece as IcosphereGenerator.h generates levels.
#pragma once

#include "IcosphereGenerator.h"  // relative, so that <icosphere/geometry/FrequencyGenerator.h> compiles too

#include <cstddef>
#include <cstdint>
#include <memory>

namespace icosphere {

// Frequencies up to this one are generated: 60 ν² flat vertices fit 32-bit vertex numbers, as
// the generators' largest level (13) does at ν = 2^13.
constexpr int MAX_FREQUENCY = 8192;

// Where the points of frequency ν lie. A point of a face with corners A, B, C and whole weights
// a + b + c = ν is
// - a corner, as the level builds place it, when one weight is ν;
// - on an edge (one weight 0): ν equal arcs along the great circle, sin(aΩ/ν) A + sin(bΩ/ν) B
//   scaled to the radius (Ω the edge's arc), summed in an order both faces of the edge share, so
//   that the two make the same point bit for bit and the sphere is closed without welding;
// - inside: where the three great circles through its edge points meet. Those circles (the one
//   through the two points of weight a on the edges from A, and so on for b and c) do not quite
//   meet in one point; their three crossings are averaged, each weighted by the sine of the angle
//   at which its circles cross: the pole of the plane through the circles' three poles.
// So every corner of the icosahedron is treated alike and no face is preferred. Shape, for ν = 64
// and up: triangle areas within 1.12x of each other, edges within 1.18x, angles at most 72 degrees
// (the flat face projected onto the sphere gives 1.96x and 1.47x).
//
// Texture coordinates: each point at the same weights of its face's net triangle, t = 0 the top
// row, exact when ν is a power of two; a point on the net's outline belongs to the net triangle of
// the face it is made for, as for levels.

// The flat mesh of frequency ν, triangle by triangle, as FlatGenerator gives a level: each triangle
// with three vertices of its own carrying its face normal, counter-clockwise seen from outside.
// The faces come in the level's order; inside a face (corners c1, c2, c3), row r = 0 .. ν - 1 from
// c1 holds 2r + 1 triangles, alternately pointing away from c1 and towards it. Copies share what
// the constructor precomputes (about 72 ν bytes a face), so copying is cheap.
class FrequencyFlatGenerator {
public:
    using Output = FlatGenerator::Output;

    // A frequency below 1 gives the icosahedron. Throws std::length_error above MAX_FREQUENCY. A
    // radius that is not a positive finite number generates radius 1, as the class does.
    FrequencyFlatGenerator(float radius, int frequency);

    int getFrequency() const;
    float getRadius() const;
    uint64_t getTriangleCount() const;
    uint64_t getVertexCount() const { return 3 * getTriangleCount(); }
    // Every edge of the mesh once: 30 ν².
    uint64_t getLineSegmentCount() const;

    // As FlatGenerator's: the next triangles, at most `capacity`, fewer only at the end.
    size_t next(FlatTriangle* out, size_t capacity);
    size_t next(Output& out, size_t capacity);
    // As FlatGenerator's: facets of a normal and three positions, `stride` bytes apart.
    size_t facets(char* out, size_t stride, size_t capacity);
    uint64_t getPosition() const { return position; }
    void rewind() { position = 0; }
    void seek(uint64_t triangle);

    // Segments first .. first + count - 1 of the line list, two vertex numbers each, to out:
    // the edges inside each face in turn, then the 30 edges of the icosahedron, each from one of
    // its faces. Needs first + count <= getLineSegmentCount().
    void lineIndices(uint64_t first, size_t count, uint32_t* out) const;

    struct Lattice;

private:
    // The next triangles row by row: make(face, r, k, point) places lattice point (r, k), a
    // Point, and emit(a, b, c) takes each triangle's three.
    template <typename Point, typename Make, typename Emit> size_t rows(size_t capacity, Make&& make, Emit&& emit);

    std::shared_ptr<const Lattice> lattice;
    uint64_t position = 0;
};

// The smooth mesh of frequency ν with the net's seams: one vertex for each point of the texture
// net, 10 ν² + 11 ν + 1 (the count of the level at ν = 2^n, without the level's repeats), with the
// sphere's normals. Vertices: the 22 corners of the net, then the ν - 1 points inside each of
// the net's 41 edges, then those inside each face, row by row. Triangle i is the flat generator's
// triangle i, its positions bit for bit. The getters are const and keep no state.
class FrequencySmoothGenerator {
public:
    // As FrequencyFlatGenerator's constructor.
    FrequencySmoothGenerator(float radius, int frequency);

    int getFrequency() const;
    float getRadius() const;
    uint32_t getVertexCount() const;
    uint64_t getTriangleCount() const;
    uint64_t getLineSegmentCount() const;

    void vertices(uint32_t first, size_t count, MeshVertex* out) const;
    void triangles(uint64_t first, size_t count, uint32_t* out) const;
    // As FrequencyFlatGenerator::lineIndices, in this mesh's vertex numbers.
    void lineIndices(uint64_t first, size_t count, uint32_t* out) const;

private:
    std::shared_ptr<const FrequencyFlatGenerator::Lattice> lattice;
};

// The exact smallest and largest x, y and z over the vertices of frequency ν, as
// icospherePositionBounds gives them for a level: only the parts of the faces that can reach past
// the best value so far are visited. Frequencies and radii as FrequencyFlatGenerator.
PositionBounds frequencyPositionBounds(float radius, int frequency);

}  // namespace icosphere
