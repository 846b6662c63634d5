// The viewer's renderer: the sphere's program, buffers and texture, the three draw modes and
// the overlay.
#include "app/viewer/ViewerRenderer.h"

#include "app/cli/CommandLine.h"
#include "gl/Gl.h"
#include "gl/ShaderProgram.h"
#include "image/Picture.h"
#include "image/Resample.h"
#include "text/Courier20.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

using namespace icosphere;

// The shader bodies; the platform's GLSL_PROLOGUE and, for the equirectangular mapping, EQUIRECT
// go before them.
const char* const ViewerRenderer::VERTEX_SHADER = R"(
uniform mat4 matrixModelView;
uniform mat4 matrixNormal;
uniform mat4 matrixModelViewProjection;
uniform float pointSize;
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec3 vertexNormal;
layout(location = 2) in vec2 vertexTexCoord;
out vec3 esVertex;
out vec3 esNormal;
out vec2 texCoord0;
#ifdef EQUIRECT
out vec3 osVertex;
#endif
void main()
{
    esVertex = vec3(matrixModelView * vec4(vertexPosition, 1.0));
    esNormal = vec3(matrixNormal * vec4(vertexNormal, 1.0));
    texCoord0 = vertexTexCoord;
#ifdef EQUIRECT
    osVertex = vertexPosition;
#endif
    gl_Position = matrixModelViewProjection * vec4(vertexPosition, 1.0);
    gl_PointSize = pointSize;   // the points of drawMode 2; GL ES leaves their size to the shader
}
)";

// Phong per fragment in eye space; the texture modulates ambient and diffuse, not the highlight.
// The texture is read at the mesh's coordinates, or (EQUIRECT) at the longitude and latitude of
// the object-space point: longitude 0 faces the viewer at the start (object -y), east to the right
// (+x), north up (+z). Its gradients come from the motion of the surface point, so the mip level
// does not jump where the longitude wraps; the east-west step is measured along the parallel, so
// it does not grow without bound where the parallels shrink to the poles. Each mapping is its own
// program: the net's pays nothing for the other.
const char* const ViewerRenderer::FRAGMENT_SHADER = R"(
uniform vec4 lightPosition;
uniform vec4 lightAmbient;
uniform vec4 lightDiffuse;
uniform vec4 lightSpecular;
uniform vec4 materialAmbient;
uniform vec4 materialDiffuse;
uniform vec4 materialSpecular;
uniform float materialShininess;
uniform sampler2D map0;
uniform bool textureUsed;
in vec3 esVertex;
in vec3 esNormal;
in vec2 texCoord0;
out vec4 fragColor;
#ifdef EQUIRECT
in vec3 osVertex;
const float PI = 3.14159265;
vec3 textureColor()
{
    vec3 n = normalize(osVertex);
    float lat = asin(clamp(n.z, -1.0, 1.0));
    vec2 uv = vec2(atan(n.x, -n.y) / (2.0 * PI) + 0.5, 0.5 - lat / PI);
    float parallel = max(length(n.xy), 1e-6);
    vec3 nx = dFdx(n);
    vec3 ny = dFdy(n);
    vec2 gradX = vec2((n.x * nx.y - n.y * nx.x) / parallel / (2.0 * PI), -dFdx(lat) / PI);
    vec2 gradY = vec2((n.x * ny.y - n.y * ny.x) / parallel / (2.0 * PI), -dFdy(lat) / PI);
    return textureGrad(map0, uv, gradX, gradY).rgb;
}
#else
vec3 textureColor()
{
    return texture(map0, texCoord0).rgb;
}
#endif
void main()
{
    vec3 normal = normalize(esNormal);
    vec3 light;
    if (lightPosition.w == 0.0)
        light = normalize(lightPosition.xyz);
    else
        light = normalize(lightPosition.xyz - esVertex);
    vec3 view = normalize(-esVertex);
    vec3 reflectVec = reflect(-light, normal);

    vec3 color = lightAmbient.rgb * materialAmbient.rgb;
    color += lightDiffuse.rgb * materialDiffuse.rgb * max(dot(normal, light), 0.0);
    if (textureUsed)
        color *= textureColor();
    color += pow(max(dot(view, reflectVec), 0.0), materialShininess) * lightSpecular.rgb * materialSpecular.rgb;
    fragColor = vec4(color, materialDiffuse.a);
}
)";

namespace {

const char* const INFO_TEXT = "Press SPACE to change the subdivision";
// Points are this many screen units wide (CSS pixels in the page), so many device pixels as the
// framebuffer has a screen unit: visible on a phone's dense screen as on a desktop's.
const float POINT_SIZE = 3.0f;
const GLenum PROGRAM_POINT_SIZE = 0x8642;   // OpenGL 3.2's; GL ES has no such switch

// The overlay's panels: a rectangle given in clip space by its corners, its four vertices made
// from their numbers (no buffer), in one colour.
const char* const PANEL_VERTEX_SHADER = R"(
uniform vec4 rect;   // left, bottom, right, top
void main()
{
    gl_Position = vec4(gl_VertexID % 2 == 0 ? rect.x : rect.z, gl_VertexID < 2 ? rect.y : rect.w, 0.0, 1.0);
}
)";
const char* const PANEL_FRAGMENT_SHADER = R"(
uniform vec4 colour;
out vec4 fragColor;
void main()
{
    fragColor = colour;
}
)";
// Black at 65 %: white and cyan text read on it over the brightest face.
const float PANEL_ALPHA = 0.65f;

// Bytes of the flat mesh at a level (the smooth one has fewer vertices and as many indices).
void flatMeshBytes(int level, long long& vertexBytes, long long& indexBytes)
{
    const long long corners = 60LL << (2 * level);   // 20 x 4^level triangles of 3 corners
    vertexBytes = corners * 8 * static_cast<long long>(sizeof(float));
    indexBytes = corners * static_cast<long long>(sizeof(unsigned int));
}

// Errors of earlier calls are not ours to report; what follows is checked alone.
void clearGlErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool outOfMemory()
{
    bool out = false;
    for (GLenum e; (e = glGetError()) != GL_NO_ERROR;) out = out || e == GL_OUT_OF_MEMORY;
    return out;
}

// Replaces the bound buffer's contents by `size` bytes. Storage that is large enough is written
// in place. New storage has room for `keep` bytes (the largest mesh SPACE makes), all of its
// pages touched now, so that no press later waits for the system to supply them; storage larger
// than that, for a larger mesh, is not kept for a smaller one. False when GL has no memory for
// new storage; the buffer then has none (capacity 0).
bool uploadBuffer(GLenum target, long long size, const void* data, long long& capacity, long long keep, bool touch)
{
    if (size <= capacity && capacity <= std::max(size, keep)) {
        glBufferSubData(target, 0, GLsizeiptr(size), data);
        return true;
    }
    const long long storage = std::max(size, keep);
    clearGlErrors();
    glBufferData(target, GLsizeiptr(storage), nullptr, GL_STATIC_DRAW);
    if (outOfMemory()) {
        capacity = 0;
        return false;
    }
    glBufferSubData(target, 0, GLsizeiptr(size), data);
    static const unsigned char zeros[64 * 1024] = {};
    for (long long at = size; touch && at < storage; at += static_cast<long long>(sizeof zeros))
        glBufferSubData(target, GLintptr(at), GLsizeiptr(std::min(storage - at, static_cast<long long>(sizeof zeros))), zeros);
    capacity = storage;
    return true;
}

}  // namespace

// --- Start and release -----------------------------------------------------------------------

bool ViewerRenderer::create(TextureMapping textureMapping, const Icosphere& sphere, const GlFeatures& glFeatures)
{
    mapping = textureMapping;
    features = glFeatures;
    initGL();
    const bool linked = initGLSL();
    const bool uploaded = upload(sphere);
    const bool fontLoaded = bmFont.loadFont(fontCourier20, bitmapCourier20);
    bool panelLinked = false;
    panelProgId = buildShaderProgram((std::string(GLSL_PROLOGUE) + PANEL_VERTEX_SHADER).c_str(),
                                     (std::string(GLSL_PROLOGUE) + PANEL_FRAGMENT_SHADER).c_str(), panelLinked);
    uniformPanelRect = glGetUniformLocation(panelProgId, "rect");
    uniformPanelColour = glGetUniformLocation(panelProgId, "colour");
    if (!linked) std::cerr << "[ERROR] The sphere's shader program did not link" << std::endl;
    else if (!uploaded) std::cerr << "[ERROR] Not enough graphics memory for the sphere's buffers" << std::endl;
    else if (!fontLoaded) std::cerr << "[ERROR] The built-in font could not be loaded" << std::endl;
    return linked && uploaded && fontLoaded;
}

void ViewerRenderer::releaseSphere()
{
    if (vboId) { glDeleteBuffers(1, &vboId); vboId = 0; }
    if (iboId) { glDeleteBuffers(1, &iboId); iboId = 0; }
    if (edgeIboId) { glDeleteBuffers(1, &edgeIboId); edgeIboId = 0; }
    if (vaoId) { glDeleteVertexArrays(1, &vaoId); vaoId = 0; }
    if (texId) { glDeleteTextures(1, &texId); texId = 0; }
    vboCapacity = iboCapacity = edgeCapacity = 0;
    indexCount = 0;
    edgesStale = true;
}

void ViewerRenderer::release()
{
    releaseSphere();
    if (progId) { glDeleteProgram(progId); progId = 0; }
    if (panelProgId) { glDeleteProgram(panelProgId); panelProgId = 0; }
    // The font's GPU objects go while their context still exists.
    bmFont.release();
}

void ViewerRenderer::initGL()
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    if (features.programPointSize) glEnable(PROGRAM_POINT_SIZE);
}

unsigned int ViewerRenderer::buildProgram(const char* vertexBody, const char* fragmentBody,
                                          TextureMapping textureMapping, bool& linked)
{
    const std::string prologue =
        std::string(GLSL_PROLOGUE) + (textureMapping == TextureMapping::Equirect ? "#define EQUIRECT\n" : "");
    return buildShaderProgram((prologue + vertexBody).c_str(), (prologue + fragmentBody).c_str(), linked);
}

bool ViewerRenderer::initGLSL()
{
    bool linked = false;
    progId = buildProgram(VERTEX_SHADER, FRAGMENT_SHADER, mapping, linked);
    glUseProgram(progId);

    uniformMatrixModelView           = glGetUniformLocation(progId, "matrixModelView");
    uniformMatrixModelViewProjection = glGetUniformLocation(progId, "matrixModelViewProjection");
    uniformMatrixNormal              = glGetUniformLocation(progId, "matrixNormal");
    uniformTextureUsed               = glGetUniformLocation(progId, "textureUsed");
    uniformPointSize                 = glGetUniformLocation(progId, "pointSize");
    attribVertexPosition = glGetAttribLocation(progId, "vertexPosition");
    attribVertexNormal   = glGetAttribLocation(progId, "vertexNormal");
    attribVertexTexCoord = glGetAttribLocation(progId, "vertexTexCoord");

    // A directional light from the viewer's side, in eye space; none of these changes later.
    const struct { const char* name; float value[4]; } constants[] = {
        {"lightPosition",    {0.0f, 0.0f, 1.0f, 0.0f}},
        {"lightAmbient",     {0.3f, 0.3f, 0.3f, 1.0f}},
        {"lightDiffuse",     {0.7f, 0.7f, 0.7f, 1.0f}},
        {"lightSpecular",    {1.0f, 1.0f, 1.0f, 1.0f}},
        {"materialAmbient",  {0.5f, 0.5f, 0.5f, 1.0f}},
        {"materialDiffuse",  {0.7f, 0.7f, 0.7f, 1.0f}},
        {"materialSpecular", {0.4f, 0.4f, 0.4f, 1.0f}},
    };
    for (const auto& c : constants) glUniform4fv(glGetUniformLocation(progId, c.name), 1, c.value);
    glUniform1f(glGetUniformLocation(progId, "materialShininess"), 16.0f);
    glUniform1i(glGetUniformLocation(progId, "map0"), 0);
    glUniform1i(uniformTextureUsed, 1);

    glUseProgram(0);
    return linked;
}

bool ViewerRenderer::upload(const Icosphere& sphere)
{
    // SPACE never needs more than its largest level: storage for a larger start mesh is not kept.
    long long keepVertexBytes = 0, keepIndexBytes = 0;
    if (features.reserveBuffers) flatMeshBytes(ViewerOptions::MAX_SPACE_LEVEL, keepVertexBytes, keepIndexBytes);

    if (!vaoId) glGenVertexArrays(1, &vaoId);
    glBindVertexArray(vaoId);

    if (!vboId) glGenBuffers(1, &vboId);
    glBindBuffer(GL_ARRAY_BUFFER, vboId);
    bool stored = uploadBuffer(GL_ARRAY_BUFFER, sphere.getInterleavedVertexSize(), sphere.getInterleavedVertices(),
                               vboCapacity, keepVertexBytes, features.touchNewBuffers);

    if (!iboId) glGenBuffers(1, &iboId);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, iboId);
    stored = stored && uploadBuffer(GL_ELEMENT_ARRAY_BUFFER, sphere.getIndexSize(), sphere.getIndices(), iboCapacity,
                                    keepIndexBytes, features.touchNewBuffers);
    edgesStale = true;
    indexCount = stored ? static_cast<long long>(sphere.getIndexCount()) : 0;

    // A program that failed to link reports -1 for every attribute; there is nothing to point.
    GLsizei stride = sphere.getInterleavedStride();
    const struct { GLint location; GLint size; size_t offset; } attributes[] = {
        {attribVertexPosition, 3, 0},
        {attribVertexNormal,   3, 3 * sizeof(float)},
        {attribVertexTexCoord, 2, 6 * sizeof(float)},
    };
    for (const auto& a : attributes) {
        if (a.location < 0) continue;
        glEnableVertexAttribArray(GLuint(a.location));
        glVertexAttribPointer(GLuint(a.location), a.size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(a.offset));
    }

    // The vertex array goes first so that it keeps the element buffer.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return stored;
}

// --- Textures --------------------------------------------------------------------------------

bool ViewerRenderer::readPicture(const std::string& fileName, Image::Picture& picture)
{
    // Decoded no larger than the largest texture, so that memory follows the texture, not the file.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    picture.setMaxSide(maxSize);
    if (picture.load(fileName.c_str())) {
        if (picture.getSourceWidth() != picture.getWidth() || picture.getSourceHeight() != picture.getHeight())
            std::cout << cli::printable(fileName) << ": " << picture.getSourceWidth() << "x" << picture.getSourceHeight()
                      << " is larger than the largest texture (" << maxSize << "), scaled down to "
                      << picture.getWidth() << "x" << picture.getHeight() << std::endl;
        return true;
    }
    std::cerr << "[ERROR] " << cli::printable(fileName) << ": " << picture.getError() << std::endl;
    return false;
}

unsigned int ViewerRenderer::loadTexture(const char* fileName, bool wrap)
{
    Image::Picture picture;
    return readPicture(fileName, picture) ? makeTexture(fileName, picture, wrap) : 0;
}

std::vector<std::vector<unsigned char>> ViewerRenderer::mipmapLevels(const Image::Picture& picture)
{
    std::vector<std::vector<unsigned char>> levels;
    int width = picture.getWidth(), height = picture.getHeight();
    const unsigned char* above = picture.getPixels();
    while (above && (width > 1 || height > 1)) {
        const int w = std::max(1, width / 2), h = std::max(1, height / 2);
        levels.push_back(Image::boxFilter(above, width, height, picture.getChannels(), w, h));
        above = levels.back().data();
        width = w;
        height = h;
    }
    return levels;
}

unsigned int ViewerRenderer::makeTexture(const char* name, const Image::Picture& picture, bool wrap,
                                         bool textureSwizzle, const std::vector<std::vector<unsigned char>>* levels)
{
    if (picture.empty()) return 0;
    int width = picture.getWidth(), height = picture.getHeight();
    int channels = picture.getChannels();
    const unsigned char* pixels = picture.getPixels();
    // Without swizzles (WebGL) grey becomes red, green and blue here, its alpha kept.
    std::vector<unsigned char> widened;
    if (channels < 3 && !textureSwizzle) {
        levels = nullptr;   // of the picture's own channels
        const size_t count = size_t(width) * size_t(height);
        const int n = channels == 1 ? 3 : 4;
        widened.resize(count * size_t(n));
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* from = pixels + i * size_t(channels);
            unsigned char* to = widened.data() + i * size_t(n);
            to[0] = to[1] = to[2] = from[0];
            if (n == 4) to[3] = from[1];
        }
        channels = n;
        pixels = widened.data();
    }
    // The core profile has no luminance formats: grey (and alpha) are read from red (and green).
    static const GLenum FORMATS[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    const GLenum format = FORMATS[channels - 1];

    // A picture larger than the implementation takes would give no texture at all.
    std::vector<unsigned char> scaled;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    int fitWidth = width, fitHeight = height;
    if (Image::fitWithin(width, height, maxSize, fitWidth, fitHeight)) {
        scaled = Image::boxFilter(pixels, width, height, channels, fitWidth, fitHeight);
        std::cout << name << ": " << width << "x" << height << " is larger than the largest texture (" << maxSize
                  << "), scaled down to " << fitWidth << "x" << fitHeight << std::endl;
        width = fitWidth;
        height = fitHeight;
        pixels = scaled.data();
        levels = nullptr;   // of the picture's own size
    }

    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint wrapMode = wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    if (format == GL_RED || format == GL_RG) {
        const GLint alpha = format == GL_RG ? GL_GREEN : GL_ONE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_RED);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_RED);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, alpha);
    }

    clearGlErrors();
    {
        // The picture's rows are unpadded; any row size must upload without reading past the array.
        gl::PixelAlignment unpadded(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
        // Levels made ahead spare the context its own pass over the chain (in a software GL the
        // slowest step of the start).
        for (size_t i = 0; levels && i < levels->size(); ++i) {
            const int w = std::max(1, width >> (i + 1)), h = std::max(1, height >> (i + 1));
            glTexImage2D(GL_TEXTURE_2D, GLint(i + 1), GLint(format), w, h, 0, format, GL_UNSIGNED_BYTE,
                         (*levels)[i].data());
        }
    }
    if (!levels) glGenerateMipmap(GL_TEXTURE_2D);
    if (outOfMemory()) {
        std::cerr << "[ERROR] " << cli::printable(name) << ": not enough graphics memory for its texture" << std::endl;
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &id);
        return 0;
    }
    return id;
}

bool ViewerRenderer::replaceTexture(const char* name, const Image::Picture& replacement,
                                    const std::vector<std::vector<unsigned char>>* levels)
{
    const GLuint id = makeTexture(name, replacement, true, features.textureSwizzle, levels);
    if (!id) return false;
    // Longitude wraps around, latitude does not: the poles must not blend with each other.
    if (mapping == TextureMapping::Equirect) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (texId) glDeleteTextures(1, &texId);
    texId = id;
    return true;
}

// --- State -----------------------------------------------------------------------------------

void ViewerRenderer::applyDrawMode(DrawMode mode)
{
    // Filled with depth test and culling; wireframe and points both show the back too (drawMesh
    // draws them).
    if (mode == DrawMode::Filled) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
}

void ViewerRenderer::showTexture(bool shown)
{
    glUseProgram(progId);
    glUniform1i(uniformTextureUsed, shown);
    glUseProgram(0);
}

void ViewerRenderer::setViewport(int framebufferWidth, int framebufferHeight)
{
    glViewport(0, 0, framebufferWidth, framebufferHeight);
}

// --- Frames ----------------------------------------------------------------------------------

void ViewerRenderer::draw(const ViewerModel& model, const Icosphere& sphere, bool withRate)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    const Matrix4 matrixModelView = model.getCamera().modelView();
    glUseProgram(progId);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texId);

    const Matrix4 matrixModelViewProjection = model.getProjection() * matrixModelView;
    // No scaling in the model-view matrix, so its rotation part transforms normals as it is.
    Matrix4 matrixNormal = matrixModelView;
    matrixNormal[12] = matrixNormal[13] = matrixNormal[14] = 0;
    matrixNormal[15] = 1;
    glUniformMatrix4fv(uniformMatrixModelView, 1, GL_FALSE, matrixModelView.get());
    glUniformMatrix4fv(uniformMatrixModelViewProjection, 1, GL_FALSE, matrixModelViewProjection.get());
    glUniformMatrix4fv(uniformMatrixNormal, 1, GL_FALSE, matrixNormal.get());
    const int windowWidth = std::max(1, model.getWindowWidth());
    glUniform1f(uniformPointSize, POINT_SIZE * float(std::max(1, model.getFramebufferWidth())) / float(windowWidth));

    glBindVertexArray(vaoId);
    drawMesh(model.getDrawMode(), sphere);

    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);

    showInfo(model, withRate);
}

void ViewerRenderer::drawMesh(DrawMode mode, const Icosphere& sphere)
{
    if (mode != DrawMode::Wireframe) {
        glDrawElements(mode == DrawMode::Points ? GL_POINTS : GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_INT,
                       nullptr);
        return;
    }
    if (features.drawTriangleEdges) {
        features.drawTriangleEdges(int(indexCount));
        return;
    }
    // Triangle (a, b, c) gives the lines a-b, b-c and c-a, in the triangles' order: the edges that
    // a polygon mode of lines draws.
    if (!edgeIboId) glGenBuffers(1, &edgeIboId);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, edgeIboId);   // the vertex array's, until put back below
    if (edgesStale && indexCount == static_cast<long long>(sphere.getIndexCount())) {
        const unsigned int* triangles = sphere.getIndices();
        std::vector<unsigned int> edges(static_cast<size_t>(2 * indexCount));
        for (size_t t = 0, e = 0; t < size_t(indexCount); t += 3, e += 6) {
            const unsigned int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            const unsigned int line[6] = {a, b, b, c, c, a};
            std::copy(line, line + 6, edges.begin() + std::ptrdiff_t(e));
        }
        edgesStale = !uploadBuffer(GL_ELEMENT_ARRAY_BUFFER, 2 * indexCount * static_cast<long long>(sizeof(unsigned int)),
                                   edges.data(), edgeCapacity, 0, features.touchNewBuffers);
    }
    if (!edgesStale) glDrawElements(GL_LINES, GLsizei(2 * indexCount), GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, iboId);
}

void ViewerRenderer::showInfo(const ViewerModel& model, bool withRate)
{
    const int width = model.getWindowWidth(), height = model.getWindowHeight();
    bmFont.setWindowSize(width, height);
    bmFont.setColor(1, 1, 1, 1);
    // The lowest descender one row above the bottom edge, as the pen is one column from the left.
    const char* instruction = overlay.instruction ? overlay.instruction : INFO_TEXT;
    drawPanel(0, 0, bmFont.getTextWidth(instruction) + 3, bmFont.lineHeight + 1, width, height);
    bmFont.setColor(1, 1, 1, 1);
    bmFont.drawText(1, float(1 + bmFont.getTextDescent(instruction)), instruction);

    if (withRate) {
        const char* fps = model.getFrameRate().getText().c_str();
        bmFont.setColor(1, 1, 0, 1);
        bmFont.drawText(float(width - bmFont.getTextWidth(fps) - 1), float(height - bmFont.base), fps);
    }

    if (model.getHelpShown()) {
        // Every key, one a line down the left from below the frame rate's line; cyan, apart from
        // the white and yellow lines.
        if (helpLines.empty()) {
            const KeyHelp* help = overlay.help ? overlay.help : KEY_HELP;
            const int count = overlay.help ? overlay.helpCount : KEY_HELP_COUNT;
            for (int i = 0; i < count; ++i) helpLines.push_back(keyHelpLine(help[i]));
            helpWidth = 0;
            for (const std::string& line : helpLines) helpWidth = std::max(helpWidth, bmFont.getTextWidth(line.c_str()));
        }
        const int count = int(helpLines.size());
        // From below the last line's descenders to the frame rate's line.
        drawPanel(0, height - (count + 1) * bmFont.lineHeight - 2, helpWidth + 3, height - bmFont.lineHeight + 2, width,
                  height);
        bmFont.setColor(0.5f, 1, 1, 1);
        for (int i = 0; i < count; ++i)
            bmFont.drawText(1, float(height - bmFont.base - (i + 1) * bmFont.lineHeight), helpLines[size_t(i)].c_str());
    }
}

void ViewerRenderer::drawPanel(int left, int bottom, int right, int top, int windowWidth, int windowHeight)
{
    if (!panelProgId || !vaoId || windowWidth <= 0 || windowHeight <= 0) return;
    const auto x = [&](int px) { return 2.0f * float(px) / float(windowWidth) - 1.0f; };
    const auto y = [&](int px) { return 2.0f * float(px) / float(windowHeight) - 1.0f; };
    // Over the sphere whatever its depth, and writing none, so that the text after it is as before.
    const bool depthTest = glIsEnabled(GL_DEPTH_TEST);
    const bool culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(panelProgId);
    glUniform4f(uniformPanelRect, x(left), y(bottom), x(right), y(top));
    glUniform4f(uniformPanelColour, 0, 0, 0, PANEL_ALPHA);
    glBindVertexArray(vaoId);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    if (depthTest) glEnable(GL_DEPTH_TEST);
    if (culling) glEnable(GL_CULL_FACE);
}
