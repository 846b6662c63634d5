// BitmapFontData's GL half: loading into GPU objects, the text shader, drawing and release.
#include "text/BitmapFontData.h"

#include "gl/Gl.h"
#include "gl/GlLoader.h"
#include "gl/ShaderProgram.h"

#include <algorithm>
#include <string>
#include <vector>

namespace icosphere {

const char* const BitmapFontData::vsSource =
    "\n"
    "// Text vertex shader: glyph quads in window pixels, texture coordinates passed on.\n"
    "uniform mat4 matrixModelViewProjection;\n"
    "layout(location = 0) in vec3 vertexPosition;\n"
    "layout(location = 1) in vec2 vertexTexCoord;\n"
    "out vec2 texCoord0;\n"
    "void main()\n"
    "{\n"
    "    texCoord0 = vertexTexCoord;\n"
    "    gl_Position = matrixModelViewProjection * vec4(vertexPosition, 1.0);\n"
    "}\n";

const char* const BitmapFontData::fsSource =
    "\n"
    "// Text fragment shader: the text colour with its alpha times the sheet's coverage, which is\n"
    "// the red channel of the one-channel sheet.\n"
    "uniform vec4 materialDiffuse;\n"
    "uniform sampler2D map0;\n"
    "in vec2 texCoord0;\n"
    "out vec4 fragColor;\n"
    "void main()\n"
    "{\n"
    "    fragColor = vec4(1.0, 1.0, 1.0, texture(map0, texCoord0).r) * materialDiffuse;\n"
    "}\n";

namespace {

const GLsizei QUAD_BYTES = sizeof(float) * 20;
const GLsizei VERTEX_STRIDE = sizeof(float) * 5;  // x, y, z, s, t

}  // namespace

BitmapFontData::~BitmapFontData()
{
    release();
}

void BitmapFontData::releaseGlyphs()
{
    for (unsigned int id : textureIds) glDeleteTextures(1, &id);
    textureIds.clear();
    characters.clear();
    kernings.clear();
}

void BitmapFontData::release()
{
    releaseGlyphs();
    if (vertexBufferId) {
        glDeleteBuffers(1, &vertexBufferId);
        vertexBufferId = 0;
    }
    if (vertexArrayId) {
        glDeleteVertexArrays(1, &vertexArrayId);
        vertexArrayId = 0;
    }
    if (programId) {
        glDeleteProgram(programId);
        programId = 0;
    }
}

bool BitmapFontData::loadFont(const char* descriptor, const unsigned char* bitmap)
{
    if (!descriptor || !bitmap || !gl::ensureLoaded()) return false;
    // Neither result stops the load: a failed shader has printed its log.
    initShader();
    initVBO();
    releaseGlyphs();
    parseDescriptor(descriptor);
    textureIds.push_back(generateTexture(bitmap));
    initUVs();
    return true;
}

bool BitmapFontData::initShader()
{
    if (programId) return true;
    if (!gl::ensureLoaded()) return false;
    bool linked = false;
    // The platform's version line first: the texts themselves carry none.
    programId = buildShaderProgram((std::string(GLSL_PROLOGUE) + vsSource).c_str(),
                                   (std::string(GLSL_PROLOGUE) + fsSource).c_str(), linked);

    glUseProgram(programId);
    locMatrixModelViewProjection = glGetUniformLocation(programId, "matrixModelViewProjection");
    locMaterialDiffuse = glGetUniformLocation(programId, "materialDiffuse");
    locMap0 = glGetUniformLocation(programId, "map0");
    glUniform1i(locMap0, 0);
    glUseProgram(0);
    return linked;
}

void BitmapFontData::initVBO()
{
    if (!gl::ensureLoaded()) return;
    if (!vertexArrayId) glGenVertexArrays(1, &vertexArrayId);
    glBindVertexArray(vertexArrayId);
    if (!vertexBufferId) glGenBuffers(1, &vertexBufferId);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBufferId);
    glBufferData(GL_ARRAY_BUFFER, QUAD_BYTES, quadVertices, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, VERTEX_STRIDE, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, VERTEX_STRIDE, reinterpret_cast<const void*>(sizeof(float) * 3));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

unsigned int BitmapFontData::generateTexture(const unsigned char* bitmap)
{
    if (!gl::ensureLoaded()) return 0;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    {
        // Rows are scaleW bytes with no padding, whatever alignment the application keeps.
        gl::PixelAlignment unpadded(GL_UNPACK_ALIGNMENT, 1);
        // A sized format, which WebGL 2 needs as well; the shader reads the coverage from red.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, scaleW, scaleH, 0, GL_RED, GL_UNSIGNED_BYTE, bitmap);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

int BitmapFontData::drawText(float x, float y, const char* text)
{
    if (!text || textureIds.empty()) return 0;
    glUseProgram(programId);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Rotated about the pen's start, then scaled along the screen axes, then moved to the pen.
    Matrix4 model;
    model.rotate(angle, 0, 0, 1);
    model.scale(scale.x, scale.y, 1);
    model.translate(float(roundToPixel(x)), float(roundToPixel(y)), 0);
    Matrix4 modelViewProjection = projection * model;
    glUniformMatrix4fv(locMatrixModelViewProjection, 1, GL_FALSE, modelViewProjection.get());
    glUniform4f(locMaterialDiffuse, color.x, color.y, color.z, color.w);
    glBindVertexArray(vertexArrayId);

    // One upload and one draw for the whole text instead of one per glyph: the triangles, their
    // order and so the pixels are those of a strip per glyph. Only one page is ever loaded, so
    // every glyph, whatever its page, is drawn from it.
    batch.clear();
    if (*text) glBindBuffer(GL_ARRAY_BUFFER, vertexBufferId);

    long long pen = 0;
    int16_t previous = 0;
    for (const char* p = text; *p; ++p) {
        int16_t id = glyphId(*p);
        const BitmapCharacter& c = glyph(id);
        int16_t k = kerning(previous, id);
        float left = float(pen + k + c.xoffset);
        float top = float(base - c.yoffset);
        float right = left + float(c.width);
        float bottom = top - float(c.height);
        const float quad[20] = {left,  top,    0, c.s1, c.t1, left,  bottom, 0, c.s1, c.t2,
                                right, top,    0, c.s2, c.t1, right, bottom, 0, c.s2, c.t2};
        std::copy(quad, quad + 20, quadVertices);
        pen += k + c.xadvance;
        previous = id;
        if (c.width == 0 || c.height == 0) continue;   // no area, no pixels

        // The strip's two triangles, (0, 1, 2) and (2, 1, 3).
        for (int v : {0, 1, 2, 2, 1, 3}) batch.insert(batch.end(), quad + 5 * v, quad + 5 * v + 5);
    }
    if (!batch.empty()) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.size() * sizeof(float)), batch.data(), GL_DYNAMIC_DRAW);
        glBindTexture(GL_TEXTURE_2D, textureIds[0]);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(batch.size() / 5));
    }

    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    return roundWidth(pen);
}

}  // namespace icosphere
