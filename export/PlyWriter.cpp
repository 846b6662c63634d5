// PLY, binary little-endian or ASCII: the vertex records as vertices, triangles as faces.
#include "export/MeshWriters.h"

#include "export/ByteWriter.h"
#include "export/MeshSummary.h"

namespace icosphere {

namespace Export {

bool writePly(MeshSource& mesh, const FileSettings& settings, std::ostream& out)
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
    const bool read = mesh.readVertices([&](const float* records, size_t count) {
        for (size_t i = 0; i < count; ++i, records += RECORD_FLOATS) {
            float r[RECORD_FLOATS];
            orientRecord(records, settings.up, true, r);
            if (ascii) {
                for (int k = 0; k < RECORD_FLOATS; ++k) {
                    if (k) w.text(' ');
                    w.text(r[k]);
                }
                w.text('\n');
            } else {
                ByteWriter::storeFloats32LE(w.claim(4 * RECORD_FLOATS), r, RECORD_FLOATS);
            }
        }
        return w.good();
    });

    if (read) mesh.readTriangles([&](const std::uint32_t* index, size_t count) {
        for (size_t f = 0; f < count; ++f, index += 3) {
            if (ascii) {
                w.text('3');
                for (int k = 0; k < 3; ++k) {
                    w.text(' ');
                    w.text(index[k]);
                }
                w.text('\n');
            } else {
                char* p = w.claim(13);
                p[0] = 3;
                for (int k = 0; k < 3; ++k) ByteWriter::storeUint32LE(p + 1 + 4 * k, index[k]);
            }
        }
        return w.good();
    });
    return w.finish();
}

}  // namespace Export

}  // namespace icosphere
