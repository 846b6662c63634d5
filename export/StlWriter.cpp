// STL, binary or ASCII: every triangle as a facet of three positions and its face normal.
#include "export/MeshWriters.h"

#include "export/ByteWriter.h"
#include "export/MeshSummary.h"
#include "export/Parallel.h"
#include "geometry/Icosphere.h"

#include <cassert>
#include <cstring>
#include <vector>

namespace icosphere {

namespace Export {

namespace {

const int HEADER_BYTES = 80;
const size_t FACET_BYTES = 50;   // normal and three corners, 12 floats, and a 16-bit attribute count

// One facet from its corners' positions in the mesh's axes; normal null for the face normal
// computed from the corners. Returns the end of what was written.
char* storeFacet(char* out, const float* a, const float* b, const float* c, const float* normal, UpAxis up, bool ascii)
{
    float n[3];
    if (!normal) {
        Icosphere::computeFaceNormal(a, b, c, n);
        normal = n;
    }
    float facet[12];
    orient(normal, up, facet);
    orient(a, up, facet + 3);
    orient(b, up, facet + 6);
    orient(c, up, facet + 9);
    if (!ascii) {
        ByteWriter::storeFloats32LE(out, facet, 12);
        ByteWriter::storeUint16LE(out + 48, 0);
        return out + FACET_BYTES;
    }
    out = storeNumbers(storeWord(out, "facet normal "), facet, 3);
    out = storeWord(out, "\n  outer loop\n");
    for (int k = 1; k <= 3; ++k) {
        out = storeNumbers(storeWord(out, "    vertex "), facet + 3 * k, 3);
        *out++ = '\n';
    }
    return storeWord(out, "  endloop\nendfacet\n");
}

}  // namespace

bool writeStl(const MeshSource& mesh, const FileSettings& settings, std::ostream& out)
{
    const MeshInfo& info = mesh.info();
    const bool ascii = settings.ascii;
    const UpAxis up = settings.up;
    ByteWriter w(out);
    if (ascii) {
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
    const size_t facetBytes = ascii ? 80 + numbersBytes(12) : FACET_BYTES;
    const size_t batchBytes = ascii ? ByteWriter::TEXT_BATCH_BYTES : ByteWriter::BATCH_BYTES;

    if (info.ownVertices && !ascii) {
        // The source's facets in place, then turned into the file's axes and byte order where
        // those differ from the mesh's, each with its attribute count.
        const bool turned = up != UpAxis::Z || !ByteWriter::hostIsLittleEndian();
        w.section(info.triangleCount, FACET_BYTES, [&](std::uint64_t first, size_t n, char* to) {
            mesh.facets(first, n, to, FACET_BYTES);
            for (char* p = to; p != to + n * FACET_BYTES; p += FACET_BYTES) {
                if (turned) {
                    float facet[12], file[12];
                    std::memcpy(facet, p, sizeof facet);
                    for (int k = 0; k < 4; ++k) orient(facet + 3 * k, up, file + 3 * k);
                    ByteWriter::storeFloats32LE(p, file, 12);
                }
                ByteWriter::storeUint16LE(p + 48, 0);
            }
            return n * FACET_BYTES;
        });
    } else if (info.ownVertices) {
        // Each three records in turn are a triangle and carry its face normal.
        w.section(info.triangleCount, facetBytes, [&](std::uint64_t first, size_t n, char* to) {
            char* p = to;
            forRecords(mesh, first, n, 3, [&](const float* r, size_t m) {
                for (size_t f = 0; f < m; ++f, r += 3 * RECORD_FLOATS)
                    p = storeFacet(p, r, r + RECORD_FLOATS, r + 2 * RECORD_FLOATS, r + 3, up, ascii);
            });
            return size_t(p - to);
        }, batchBytes);
    } else {
        // Shared vertices: their positions first, then the triangles that name them.
        std::vector<float> positions(3 * info.vertexCount);
        inParts(info.vertexCount, [&](unsigned, std::uint64_t first, std::uint64_t n) {
            forRecords(mesh, first, size_t(n), 1, [&, k = first](const float* r, size_t m) mutable {
                for (size_t i = 0; i < m; ++i, ++k) std::memcpy(&positions[3 * k], r + i * RECORD_FLOATS, 3 * sizeof(float));
            });
        });
        w.section(info.triangleCount, facetBytes, [&](std::uint64_t first, size_t n, char* to) {
            char* p = to;
            forTriangles(mesh, first, n, [&](const std::uint32_t* index, size_t m) {
                for (size_t f = 0; f < m; ++f, index += 3) {
                    assert(index[0] < info.vertexCount && index[1] < info.vertexCount && index[2] < info.vertexCount);
                    p = storeFacet(p, &positions[3 * size_t(index[0])], &positions[3 * size_t(index[1])],
                                   &positions[3 * size_t(index[2])], nullptr, up, ascii);
                }
            });
            return size_t(p - to);
        }, batchBytes);
    }
    if (ascii) w.text("endsolid icosphere\n");
    return w.finish();
}

}  // namespace Export

}  // namespace icosphere
