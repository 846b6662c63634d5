// Wavefront OBJ and its material library, as text with shortest round-trip numbers.
#include "export/MeshWriters.h"

#include "export/ByteWriter.h"
#include "export/MeshSummary.h"
#include "geometry/Icosphere.h"

namespace icosphere {

namespace Export {

const char* const MATERIAL_NAME = "icosahedron_net";

namespace {

// One line "<keyword>x y z" for each of count vectors of 3 floats.
void writeVectors(ByteWriter& w, const char* keyword, const float* v, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i, v += 3) {
        w.text(keyword);
        w.text(v[0]);
        w.text(' ');
        w.text(v[1]);
        w.text(' ');
        w.text(v[2]);
        w.text('\n');
    }
}

}  // namespace

bool writeObj(const Icosphere& mesh, const std::string& materialLibrary, std::ostream& out)
{
    checkMesh(mesh);
    ByteWriter w(out);
    w.text("# ");
    w.text(describeMesh(mesh));
    w.text("\nmtllib ");
    w.text(materialLibrary);
    w.text("\no icosphere\n");

    const unsigned int count = mesh.getVertexCount();
    writeVectors(w, "v ", mesh.getVertices(), count);
    const float* t = mesh.getTexCoords();
    for (unsigned int i = 0; i < count; ++i, t += 2) {
        w.text("vt ");
        w.text(t[0]);
        w.text(' ');
        w.text(1.0f - t[1]);
        w.text('\n');
    }
    writeVectors(w, "vn ", mesh.getNormals(), count);

    w.text("usemtl ");
    w.text(MATERIAL_NAME);
    w.text('\n');
    const unsigned int* index = mesh.getIndices();
    for (unsigned int f = 0; f < mesh.getTriangleCount(); ++f) {
        w.text('f');
        for (int corner = 0; corner < 3; ++corner) {
            const unsigned int k = *index++ + 1;  // OBJ counts from 1
            w.text(' ');
            w.text(k);
            w.text('/');
            w.text(k);
            w.text('/');
            w.text(k);
        }
        w.text('\n');
    }
    return w.finish();
}

bool writeMtl(const std::string& textureFile, std::ostream& out)
{
    ByteWriter w(out);
    w.text("newmtl ");
    w.text(MATERIAL_NAME);
    // White, unlit by ambient light of its own and without highlights: the texture is the colour.
    w.text("\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\nmap_Kd ");
    w.text(textureFile);
    w.text('\n');
    return w.finish();
}

}  // namespace Export

}  // namespace icosphere
