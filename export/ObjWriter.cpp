// Wavefront OBJ and its material library, as text with shortest round-trip numbers.
#include "export/MeshWriters.h"

#include "export/ByteWriter.h"
#include "export/MeshSummary.h"

#include <cstring>

namespace icosphere {

namespace Export {

const char* const NET_MATERIAL = "icosahedron_net";

bool writeObj(const MeshSource& mesh, const FileSettings& settings, std::ostream& out)
{
    ByteWriter w(out);
    w.text("# ");
    w.text(describeMesh(mesh.info()));
    w.text('\n');
    if (!settings.materialLibrary.empty()) {
        w.text("mtllib ");
        w.text(settings.materialLibrary);
        w.text('\n');
    }
    w.text("o icosphere\n");

    // A vertex's three lines together, so the mesh is read once; each kind is numbered on its own.
    const size_t VERTEX_BYTES = 12 + numbersBytes(8);
    writeTextRecords(w, mesh, settings.up, VERTEX_BYTES, [](char* p, const float* r) {
        p = storeNumbers(storeWord(p, "v "), r, 3);
        p = storeNumbers(storeWord(p, "\nvt "), r + 6, 2);
        p = storeRepeated(storeWord(p, "\nvn "), r + 3);
        *p++ = '\n';
        return p;
    });

    if (!settings.materialLibrary.empty()) {
        w.text("usemtl ");
        w.text(settings.materialName);
        w.text('\n');
    }
    const size_t FACE_BYTES = 4 + numbersBytes(9);
    writeTextTriangles(w, mesh, FACE_BYTES, [](char* p, const std::uint32_t* index) {
        *p++ = 'f';
        for (int corner = 0; corner < 3; ++corner) {
            // The same number thrice: written once, copied in a piece of fixed size (at most 10
            // digits and scratch) after each separator.
            char number[ByteWriter::MAX_NUMBER];
            const size_t n = size_t(storeIndex(number, std::uint64_t(index[corner]) + 1) - number);   // OBJ counts from 1
            for (const char separator : {' ', '/', '/'}) {
                *p = separator;
                std::memcpy(p + 1, number, 16);
                p += 1 + n;
            }
        }
        *p++ = '\n';
        return p;
    });
    return w.finish();
}

bool writeMtl(const FileSettings& settings, std::ostream& out)
{
    ByteWriter w(out);
    w.text("newmtl ");
    w.text(settings.materialName);
    // White, unlit by ambient light of its own and without highlights: the texture is the colour.
    w.text("\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\n");
    if (!settings.textureFile.empty()) {
        w.text("map_Kd ");
        w.text(settings.textureFile);
        w.text('\n');
    }
    return w.finish();
}

}  // namespace Export

}  // namespace icosphere
