// PLY, binary little-endian or ASCII: the vertex records as vertices, triangles as faces.
#include "export/MeshWriters.h"

#include "export/ByteWriter.h"
#include "export/MeshSummary.h"

namespace icosphere {

namespace Export {

namespace {

const size_t FACE_BYTES = 13;   // a uchar count and three uint indices

}  // namespace

bool writePly(const MeshSource& mesh, const FileSettings& settings, std::ostream& out)
{
    const bool ascii = settings.ascii;
    const MeshInfo& info = mesh.info();
    if (info.vertexCount > 0xFFFFFFFFu) {
        out.setstate(std::ios::failbit);  // the faces' uint indices cannot number them
        return false;
    }
    ByteWriter w(out);
    w.text(ascii ? "ply\nformat ascii 1.0\ncomment " : "ply\nformat binary_little_endian 1.0\ncomment ");
    w.text(describeMesh(info));
    if (!settings.textureFile.empty()) {
        w.text("\ncomment TextureFile ");
        w.text(settings.textureFile);
    }
    w.text("\nelement vertex ");
    w.text(info.vertexCount);
    w.text("\nproperty float x\nproperty float y\nproperty float z\n"
           "property float nx\nproperty float ny\nproperty float nz\n"
           "property float s\nproperty float t\n"
           "element face ");
    w.text(info.triangleCount);
    w.text("\nproperty list uchar uint vertex_indices\nend_header\n");

    // Position, normal, s and t, with t counted from the bottom.
    if (!ascii) {
        writeRecordSection(w, mesh, settings.up, true);
        w.section(info.triangleCount, FACE_BYTES, [&](std::uint64_t first, size_t n, char* to) {
            forTriangles(mesh, first, n, [&](const std::uint32_t* index, size_t m) {
                for (size_t f = 0; f < m; ++f, index += 3, to += FACE_BYTES) {
                    to[0] = 3;
                    for (int k = 0; k < 3; ++k) ByteWriter::storeUint32LE(to + 1 + 4 * k, index[k]);
                }
            });
            return FACE_BYTES * n;
        });
        return w.finish();
    }
    writeTextRecords(w, mesh, settings.up, numbersBytes(RECORD_FLOATS), [](char* p, const float* r) {
        p = storeNumbers(p, r, 3);
        *p++ = ' ';
        p = storeRepeated(p, r + 3);   // the normal, the same in a flat triangle's three vertices
        *p++ = ' ';
        p = storeNumbers(p, r + 6, 2);
        *p++ = '\n';
        return p;
    });
    writeTextTriangles(w, mesh, numbersBytes(4), [](char* p, const std::uint32_t* index) {
        p = storeWord(p, "3");
        for (int k = 0; k < 3; ++k) {
            *p++ = ' ';
            p = storeIndex(p, index[k]);
        }
        *p++ = '\n';
        return p;
    });
    return w.finish();
}

}  // namespace Export

}  // namespace icosphere
