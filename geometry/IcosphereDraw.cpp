// Fixed-function drawing of the icosphere from client-side arrays, through the system's OpenGL 1.1
// entry points (not the loader), so it works only in a compatibility context.
#include "geometry/Icosphere.h"

#include <GL/gl.h>

namespace icosphere {

void Icosphere::draw() const
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    const float* record = interleavedVertices.data();
    glVertexPointer(3, GL_FLOAT, interleavedStride, record);
    glNormalPointer(GL_FLOAT, interleavedStride, record + 3);
    glTexCoordPointer(2, GL_FLOAT, interleavedStride, record + 6);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void Icosphere::drawLines(const float* lineColor) const
{
    glColor4fv(lineColor);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, lineColor);

    // Plain colour lines: no shading, no texture.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glDrawElements(GL_LINES, GLsizei(lineIndices.size()), GL_UNSIGNED_INT, lineIndices.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
}

void Icosphere::drawWithLines(const float* lineColor) const
{
    // Pushes the filled triangles back so the lines drawn over them win the depth test.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    draw();
    glDisable(GL_POLYGON_OFFSET_FILL);
    drawLines(lineColor);
}

}  // namespace icosphere
