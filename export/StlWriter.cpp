// STL, binary or ASCII: every triangle as a facet of three positions and its face normal.
#include "export/MeshWriters.h"

#include "export/ByteWriter.h"
#include "export/MeshSummary.h"
#include "geometry/Icosphere.h"

#include <cstring>
#include <vector>

namespace icosphere {

namespace Export {

namespace {

const int HEADER_BYTES = 80;
const int FACET_BYTES = 50;   // normal and three corners, 12 floats, and a 16-bit attribute count

// Writes facets given by their corners' positions in the mesh's axes.
class FacetWriter {
public:
    FacetWriter(ByteWriter& writer, const FileSettings& settings) : w(writer), up(settings.up), ascii(settings.ascii) {}

    // normal may be null: the face normal is then computed from the corners.
    void facet(const float* a, const float* b, const float* c, const float* normal)
    {
        float n[3], corner[3][3];
        if (!normal) {
            Icosphere::computeFaceNormal(a, b, c, n);
            normal = n;
        }
        float facetNormal[3];
        orient(normal, up, facetNormal);
        orient(a, up, corner[0]);
        orient(b, up, corner[1]);
        orient(c, up, corner[2]);
        if (!ascii) {
            char* p = w.claim(FACET_BYTES);
            ByteWriter::storeFloats32LE(p, facetNormal, 3);
            ByteWriter::storeFloats32LE(p + 12, &corner[0][0], 9);
            ByteWriter::storeUint16LE(p + 48, 0);
            return;
        }
        w.text("facet normal ");
        numbers(facetNormal);
        w.text("  outer loop\n");
        for (const float* v : corner) {
            w.text("    vertex ");
            numbers(v);
        }
        w.text("  endloop\nendfacet\n");
    }

private:
    void numbers(const float* v)
    {
        for (int k = 0; k < 3; ++k) {
            if (k) w.text(' ');
            w.text(v[k]);
        }
        w.text('\n');
    }

    ByteWriter& w;
    UpAxis up;
    bool ascii;
};

}  // namespace

bool writeStl(MeshSource& mesh, const FileSettings& settings, std::ostream& out)
{
    const MeshInfo& info = mesh.info();
    ByteWriter w(out);
    if (settings.ascii) {
        w.text("solid icosphere\n");
    } else {
        if (info.triangleCount > 0xFFFFFFFFu) {
            out.setstate(std::ios::failbit);  // the facet count has 32 bits
            return false;
        }
        // The description, which starts unlike "solid" (the mark of an ASCII file), padded with spaces.
        std::string header = describeMesh(info);
        header.resize(HEADER_BYTES, ' ');
        w.text(header);
        w.uint32LE(std::uint32_t(info.triangleCount));
    }

    FacetWriter facets(w, settings);
    if (info.ownVertices) {
        // Each three records in turn are a triangle and carry its face normal.
        float corners[3][RECORD_FLOATS];
        int have = 0;
        mesh.readVertices([&](const float* records, size_t count) {
            for (size_t i = 0; i < count; ++i, records += RECORD_FLOATS) {
                std::memcpy(corners[have], records, sizeof corners[have]);
                if (++have < 3) continue;
                facets.facet(corners[0], corners[1], corners[2], corners[0] + 3);
                have = 0;
            }
            return w.good();
        });
    } else {
        // Shared vertices: their positions first, then the triangles that name them.
        std::vector<float> positions;
        positions.reserve(3 * info.vertexCount);
        const bool read = mesh.readVertices([&](const float* records, size_t count) {
            for (size_t i = 0; i < count; ++i, records += RECORD_FLOATS) positions.insert(positions.end(), records, records + 3);
            return true;
        });
        if (read)
            mesh.readTriangles([&](const std::uint32_t* index, size_t count) {
                for (size_t f = 0; f < count; ++f, index += 3)
                    facets.facet(&positions[3 * size_t(index[0])], &positions[3 * size_t(index[1])],
                                 &positions[3 * size_t(index[2])], nullptr);
                return w.good();
            });
    }
    if (settings.ascii) w.text("endsolid icosphere\n");
    return w.finish();
}

}  // namespace Export

}  // namespace icosphere
