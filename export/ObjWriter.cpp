// Wavefront OBJ and its material library, as text with shortest round-trip numbers.
#include "export/MeshWriters.h"

#include "export/ByteWriter.h"
#include "export/MeshSummary.h"

namespace icosphere {

namespace Export {

const char* const NET_MATERIAL = "icosahedron_net";

namespace {

// "<keyword>x y z\n" or, for two values, "<keyword>x y\n".
void writeVector(ByteWriter& w, const char* keyword, const float* v, int count)
{
    w.text(keyword);
    for (int k = 0; k < count; ++k) {
        if (k) w.text(' ');
        w.text(v[k]);
    }
    w.text('\n');
}

}  // namespace

bool writeObj(MeshSource& mesh, const FileSettings& settings, std::ostream& out)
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
    const bool read = mesh.readVertices([&](const float* records, size_t count) {
        for (size_t i = 0; i < count; ++i, records += RECORD_FLOATS) {
            float r[RECORD_FLOATS];
            orientRecord(records, settings.up, true, r);
            writeVector(w, "v ", r, 3);
            writeVector(w, "vt ", r + 6, 2);
            writeVector(w, "vn ", r + 3, 3);
        }
        return w.good();
    });

    if (!settings.materialLibrary.empty()) {
        w.text("usemtl ");
        w.text(settings.materialName);
        w.text('\n');
    }
    if (read) mesh.readTriangles([&](const std::uint32_t* index, size_t count) {
        for (size_t f = 0; f < count; ++f) {
            w.text('f');
            for (int corner = 0; corner < 3; ++corner) {
                const std::uint64_t k = std::uint64_t(*index++) + 1;  // OBJ counts from 1
                w.text(' ');
                w.text(k);
                w.text('/');
                w.text(k);
                w.text('/');
                w.text(k);
            }
            w.text('\n');
        }
        return w.good();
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
