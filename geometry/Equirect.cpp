// Equirectangular texture coordinates: per point, per triangle (unwrapped across the antimeridian,
// poles split), and over an indexed mesh with the copies of vertices that takes.
#include "geometry/Equirect.h"

#include "geometry/Icosphere.h"

#include <cassert>
#include <cmath>

namespace icosphere {

namespace {

const double PI = 3.14159265358979323846;

bool isPole(const float* p)
{
    return p[0] == 0 && p[1] == 0;
}

// u and v before rounding; u in [0, 1].
void mapPoint(const float* p, double& u, double& v)
{
    const double x = p[0], y = p[1], z = p[2];
    u = isPole(p) ? 0.5 : std::atan2(x, -y) / (2 * PI) + 0.5;
    v = 0.5 - std::atan2(z, std::hypot(x, y)) / PI;
}

// How a corner of a triangle is mapped: at its own point, one map width further east, or as a
// pole with the triangle's own u.
enum class Mapped { HOME, SHIFTED, POLE };

// The triangle's coordinates and how each corner got them.
void mapTriangle(const float* const* p, double* u, double* v, Mapped* how)
{
    double low = 2, high = -1;
    for (int i = 0; i < 3; ++i) {
        mapPoint(p[i], u[i], v[i]);
        how[i] = isPole(p[i]) ? Mapped::POLE : Mapped::HOME;
        if (how[i] == Mapped::POLE) continue;
        low = std::min(low, u[i]);
        high = std::max(high, u[i]);
    }
    double sum = 0;
    int counted = 0;
    for (int i = 0; i < 3; ++i) {
        if (how[i] == Mapped::POLE) continue;
        // Across the antimeridian: the corners west of it go past u = 1.
        if (high - low > 0.5 && u[i] < 0.5) {
            u[i] += 1;
            how[i] = Mapped::SHIFTED;
        }
        sum += u[i];
        ++counted;
    }
    for (int i = 0; i < 3; ++i)
        if (how[i] == Mapped::POLE && counted > 0) u[i] = sum / counted;
}

}  // namespace

void equirectTexCoord(const float* position, float* uv)
{
    double u, v;
    mapPoint(position, u, v);
    uv[0] = float(u);
    uv[1] = float(v);
}

void equirectTriangle(const float* p0, const float* p1, const float* p2, float* uv)
{
    const float* p[3] = {p0, p1, p2};
    double u[3], v[3];
    Mapped how[3];
    mapTriangle(p, u, v, how);
    for (int i = 0; i < 3; ++i) {
        uv[2 * i] = float(u[i]);
        uv[2 * i + 1] = float(v[i]);
    }
}

void equirectTriangle(FlatTriangle& t)
{
    float uv[6];
    equirectTriangle(t.vertex[0].position, t.vertex[1].position, t.vertex[2].position, uv);
    for (int i = 0; i < 3; ++i) {
        t.vertex[i].texCoord[0] = uv[2 * i];
        t.vertex[i].texCoord[1] = uv[2 * i + 1];
    }
}

EquirectMesh mapEquirect(const float* positions, uint32_t vertexCount, const uint32_t* indices, size_t indexCount)
{
    assert(indexCount % 3 == 0);
    const uint32_t NONE = 0xFFFFFFFFu;
    EquirectMesh out;
    out.sources.resize(vertexCount);
    out.texCoords.resize(2 * size_t(vertexCount));
    for (uint32_t k = 0; k < vertexCount; ++k) {
        out.sources[k] = k;
        equirectTexCoord(positions + 3 * size_t(k), &out.texCoords[2 * size_t(k)]);
    }
    out.indices.assign(indices, indices + indexCount);

    // A vertex keeps the coordinates the first triangle to use it gives it; a triangle that needs
    // it otherwise uses a copy: the one copy of its other side of the antimeridian, or a pole
    // vertex of its own.
    enum Side : uint8_t { UNUSED, HOME, SHIFTED };
    std::vector<uint8_t> side(vertexCount, UNUSED);
    std::vector<uint32_t> other(vertexCount, NONE);   // the copy on the side the vertex is not
    auto copyOf = [&out](uint32_t k, double u, double v) {
        out.sources.push_back(k);
        out.texCoords.push_back(float(u));
        out.texCoords.push_back(float(v));
        return uint32_t(out.sources.size() - 1);
    };
    for (size_t j = 0; j < indexCount; j += 3) {
        const float* p[3];
        for (int i = 0; i < 3; ++i) {
            assert(indices[j + i] < vertexCount);
            p[i] = positions + 3 * size_t(indices[j + i]);
        }
        double u[3], v[3];
        Mapped how[3];
        mapTriangle(p, u, v, how);
        for (int i = 0; i < 3; ++i) {
            const uint32_t k = indices[j + i];
            const uint8_t wanted = how[i] == Mapped::SHIFTED ? SHIFTED : HOME;
            if (side[k] == UNUSED) {
                side[k] = wanted;
                out.texCoords[2 * size_t(k)] = float(u[i]);
            } else if (how[i] == Mapped::POLE) {
                out.indices[j + i] = copyOf(k, u[i], v[i]);
            } else if (side[k] != wanted) {
                if (other[k] == NONE) other[k] = copyOf(k, u[i], v[i]);
                out.indices[j + i] = other[k];
            }
        }
    }
    return out;
}

EquirectMesh mapEquirect(const Icosphere& mesh)
{
    return mapEquirect(mesh.getVertices(), mesh.getVertexCount(), mesh.getIndices(), mesh.getIndexCount());
}

}  // namespace icosphere
