// PLY, binary little-endian or ASCII: the interleaved records as vertices, triangles as faces.
#include "export/MeshWriters.h"

#include "export/ByteWriter.h"
#include "export/MeshSummary.h"
#include "geometry/Icosphere.h"

namespace icosphere {

namespace Export {

bool writePly(const Icosphere& mesh, bool ascii, std::ostream& out)
{
    checkMesh(mesh);
    ByteWriter w(out);
    const unsigned int count = mesh.getVertexCount();
    w.text(ascii ? "ply\nformat ascii 1.0\ncomment " : "ply\nformat binary_little_endian 1.0\ncomment ");
    w.text(describeMesh(mesh));
    w.text("\nelement vertex ");
    w.text(count);
    w.text("\nproperty float x\nproperty float y\nproperty float z\n"
           "property float nx\nproperty float ny\nproperty float nz\n"
           "property float s\nproperty float t\n"
           "element face ");
    w.text(mesh.getTriangleCount());
    w.text("\nproperty list uchar uint vertex_indices\nend_header\n");

    // Position, normal, s and t: the interleaved record with t counted from the bottom.
    const float* r = mesh.getInterleavedVertices();
    for (unsigned int i = 0; i < count; ++i, r += RECORD_FLOATS) {
        const float t = 1.0f - r[7];
        if (ascii) {
            for (int k = 0; k < 7; ++k) {
                w.text(r[k]);
                w.text(' ');
            }
            w.text(t);
            w.text('\n');
        } else {
            char* p = w.claim(4 * RECORD_FLOATS);
            for (int k = 0; k < 7; ++k) ByteWriter::storeFloat32LE(p + 4 * k, r[k]);
            ByteWriter::storeFloat32LE(p + 28, t);
        }
    }

    const unsigned int* index = mesh.getIndices();
    for (unsigned int f = 0; f < mesh.getTriangleCount(); ++f, index += 3) {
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
    return w.finish();
}

}  // namespace Export

}  // namespace icosphere
