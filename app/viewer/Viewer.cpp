// The viewer object: start-up and shut-down, the sphere's shader and buffers, frame rendering,
// input, texture loading and the text overlay.
#include "app/viewer/Viewer.h"

#include "app/viewer/DataPath.h"
#include "app/viewer/Platform.h"
#include "app/viewer/Screenshot.h"
#include "gl/Gl.h"
#include "gl/ShaderProgram.h"
#include "image/Picture.h"
#include "image/Resample.h"
#include "text/Courier20.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <utility>

using namespace icosphere;

// The shader bodies; the platform's GLSL_PROLOGUE and, for the equirectangular mapping, EQUIRECT
// go before them.
const char* const Viewer::VERTEX_SHADER = R"(
uniform mat4 matrixModelView;
uniform mat4 matrixNormal;
uniform mat4 matrixModelViewProjection;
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
    gl_PointSize = 1.0;   // the points of drawMode 2; GL ES leaves their size to the shader
}
)";

// Phong per fragment in eye space; the texture modulates ambient and diffuse, not the highlight.
// The texture is read at the mesh's coordinates, or (EQUIRECT) at the longitude and latitude of
// the object-space point: longitude 0 faces the viewer at the start (object -y), east to the right
// (+x), north up (+z). Its gradients come from the motion of the surface point, so the mip level
// does not jump where the longitude wraps; the east-west step is measured along the parallel, so
// it does not grow without bound where the parallels shrink to the poles. Each mapping is its own
// program: the net's pays nothing for the other.
const char* const Viewer::FRAGMENT_SHADER = R"(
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

const float ZOOM_PER_PIXEL = 0.2f;            // camera distance per screen unit of right-drag
const float FIELD_OF_VIEW = 40.0f;            // vertical, degrees
// From this many radii away the sphere still spans about 7 % of the window's height.
const float FARTHEST_IN_RADII = 40.0f;
const char* const INFO_TEXT = "Press SPACE to change the subdivision";

Viewer* viewerOf(GLFWwindow* window)
{
    return static_cast<Viewer*>(glfwGetWindowUserPointer(window));
}

// GLFW's errors, one line each on standard error.
void errorCallback(int, const char* description)
{
    std::string line = description ? description : "";
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::cerr << "[ERROR]: " << line << std::endl;
}

// Bytes of the flat mesh at a level (the smooth one has fewer vertices and as many indices).
void flatMeshBytes(int level, long long& vertexBytes, long long& indexBytes)
{
    const long long corners = 60LL << (2 * level);   // 20 x 4^level triangles of 3 corners
    vertexBytes = corners * 8 * static_cast<long long>(sizeof(float));
    indexBytes = corners * static_cast<long long>(sizeof(unsigned int));
}

// Replaces the bound buffer's contents by `size` bytes. Storage that is large enough is written
// in place. New storage has room for `keep` bytes (the largest mesh SPACE makes), all of its
// pages touched now, so that no press later waits for the system to supply them; storage larger
// than that, for a larger mesh, is not kept for a smaller one.
void uploadBuffer(GLenum target, long long size, const void* data, long long& capacity, long long keep)
{
    if (size <= capacity && capacity <= std::max(size, keep)) {
        glBufferSubData(target, 0, GLsizeiptr(size), data);
        return;
    }
    const long long storage = std::max(size, keep);
    glBufferData(target, GLsizeiptr(storage), nullptr, GL_STATIC_DRAW);
    glBufferSubData(target, 0, GLsizeiptr(size), data);
    static const unsigned char zeros[64 * 1024] = {};
    for (long long at = size; at < storage; at += static_cast<long long>(sizeof zeros))
        glBufferSubData(target, GLintptr(at), GLsizeiptr(std::min(storage - at, static_cast<long long>(sizeof zeros))), zeros);
    capacity = storage;
}

}  // namespace

// --- Start-up and shut-down ------------------------------------------------------------------

Viewer::Viewer(const ViewerOptions& options, const char* title, Image::Picture* drawnTemplate)
    : mapping(options.mapping), sphere(options.radius, options.level, options.smooth)
{
    cameraDistance = startCameraDistance(sphere.getRadius());
    // A picture the user names is read before anything else: without it there is nothing they
    // asked to see, and the run fails as the exporter's does. Only checked here: it is read once
    // the largest texture is known, no larger than that.
    Image::Picture picture;
    if (!options.texture.empty() && !picture.check(options.texture.c_str())) {
        std::cerr << VIEWER_PROGRAM << ": cannot read the texture '" << options.texture << "': " << picture.getError()
                  << std::endl;
        failureCode = 1;
        return;
    }
    sphere.printSelf();

    // In place first, so that GLFW's reason for a failed start is printed.
    glfwSetErrorCallback(errorCallback);
    // Without GLFW no window can be made; its reason has been printed.
    glfwStarted = glfwInit() == GLFW_TRUE;
    if (glfwStarted) {
        glfwDefaultWindowHints();
        requestGlContext();
        if (options.msaa > 0) glfwWindowHint(GLFW_SAMPLES, options.msaa);
        // A hidden window's framebuffer is drawn all the same: a screenshot needs nothing on screen.
        if (options.hidden || !options.screenshot.empty()) glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(options.width, options.height, title, nullptr, nullptr);
    }
    if (!window) {
        std::cerr << "[ERROR] Failed to create GLFW window" << std::endl;
        failureCode = 1;
        return;
    }

    int w, h, fbw, fbh;
    glfwGetWindowSize(window, &w, &h);
    glfwGetFramebufferSize(window, &fbw, &fbh);
    std::cout << "GLFW window is created: " << w << "x" << h << " (Framebuffer: " << fbw << "x" << fbh
              << ")" << std::endl;

    glfwMakeContextCurrent(window);
    if (!loadGlEntryPoints()) {
        std::cerr << "[ERROR] Failed to load the OpenGL entry points" << std::endl;
        glfwDestroyWindow(window);
        window = nullptr;
        failureCode = 1;
        return;
    }
    std::cout << "OpenGL Version: " << glGetString(GL_VERSION) << std::endl;
    std::cout << "GLSL Version: " << glGetString(GL_SHADING_LANGUAGE_VERSION) << std::endl;

    initGL();
    initGLSL();
    initVBO();
    // As the buffers, the mesh keeps room for SPACE's largest level, its pages in memory now, so
    // that the first presses up to it are as quick as later ones. Without the room a press
    // still works, only slower.
    try {
        sphere.reserve(ViewerOptions::MAX_SPACE_LEVEL);
    } catch (const std::bad_alloc&) {
    }
    bmFont.loadFont(fontCourier20, bitmapCourier20);

    glfwSetWindowUserPointer(window, this);
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow* win, int, int) { viewerOf(win)->framebufferSizeCallback(); });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* win, int, int) { viewerOf(win)->windowSizeCallback(); });
    glfwSetKeyCallback(window, [](GLFWwindow* win, int key, int, int action, int) {
        viewerOf(win)->keyCallback(key, action);
    });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* win, int button, int action, int) {
        viewerOf(win)->mouseButtonCallback(button, action);
    });
    glfwSetCursorPosCallback(window, [](GLFWwindow* win, double x, double y) { viewerOf(win)->cursorPosCallback(x, y); });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow* win, int state) {
        viewerOf(win)->windowIconifyCallback(state == GLFW_TRUE);
    });

    // The template file is looked up in the data folders; a picture named on the command line is not.
    std::string textureName = options.texture;
    if (textureName.empty() && drawnTemplate) {
        textureName = ViewerOptions::TEMPLATE_FILE;
        picture = std::move(*drawnTemplate);
    } else {
        if (textureName.empty()) textureName = findDataFile(ViewerOptions::TEMPLATE_FILE);
        readPicture(textureName, picture);
    }
    replaceTexture(textureName.c_str(), picture);
    toPerspective();
}

Viewer::~Viewer()
{
    if (window) {
        glfwMakeContextCurrent(window);
        clearSharedMem();
        if (progId) { glDeleteProgram(progId); progId = 0; }
        // The font's GPU objects go while their context still exists.
        bmFont.release();
        glfwDestroyWindow(window);
    }
    if (glfwStarted) glfwTerminate();
}

void Viewer::clearSharedMem()
{
    if (vboId) { glDeleteBuffers(1, &vboId); vboId = 0; }
    if (iboId) { glDeleteBuffers(1, &iboId); iboId = 0; }
    if (edgeIboId) { glDeleteBuffers(1, &edgeIboId); edgeIboId = 0; }
    if (vaoId) { glDeleteVertexArrays(1, &vaoId); vaoId = 0; }
    if (texId) { glDeleteTextures(1, &texId); texId = 0; }
    vboCapacity = iboCapacity = edgeCapacity = 0;
    edgesStale = true;
}

void Viewer::initGL()
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
}

unsigned int Viewer::buildProgram(const char* vertexBody, const char* fragmentBody, TextureMapping mapping,
                                  bool& linked)
{
    const std::string prologue =
        std::string(GLSL_PROLOGUE) + (mapping == TextureMapping::Equirect ? "#define EQUIRECT\n" : "");
    return buildShaderProgram((prologue + vertexBody).c_str(), (prologue + fragmentBody).c_str(), linked);
}

void Viewer::initGLSL()
{
    bool linked = false;
    progId = buildProgram(VERTEX_SHADER, FRAGMENT_SHADER, mapping, linked);
    glUseProgram(progId);

    uniformMatrixModelView           = glGetUniformLocation(progId, "matrixModelView");
    uniformMatrixModelViewProjection = glGetUniformLocation(progId, "matrixModelViewProjection");
    uniformMatrixNormal              = glGetUniformLocation(progId, "matrixNormal");
    uniformTextureUsed               = glGetUniformLocation(progId, "textureUsed");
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
    glUniform1i(uniformTextureUsed, textureShown);

    glUseProgram(0);
}

void Viewer::initVBO()
{
    // SPACE never needs more than its largest level: storage for a larger start mesh is not kept.
    long long keepVertexBytes, keepIndexBytes;
    flatMeshBytes(ViewerOptions::MAX_SPACE_LEVEL, keepVertexBytes, keepIndexBytes);

    if (!vaoId) glGenVertexArrays(1, &vaoId);
    glBindVertexArray(vaoId);

    if (!vboId) glGenBuffers(1, &vboId);
    glBindBuffer(GL_ARRAY_BUFFER, vboId);
    uploadBuffer(GL_ARRAY_BUFFER, sphere.getInterleavedVertexSize(), sphere.getInterleavedVertices(), vboCapacity,
                 keepVertexBytes);

    if (!iboId) glGenBuffers(1, &iboId);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, iboId);
    uploadBuffer(GL_ELEMENT_ARRAY_BUFFER, sphere.getIndexSize(), sphere.getIndices(), iboCapacity, keepIndexBytes);
    edgesStale = true;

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
}

// --- Textures --------------------------------------------------------------------------------

bool Viewer::readPicture(const std::string& fileName, Image::Picture& picture)
{
    // Decoded no larger than the largest texture, so that memory follows the texture, not the file.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    picture.setMaxSide(maxSize);
    if (picture.load(fileName.c_str())) {
        if (picture.getSourceWidth() != picture.getWidth() || picture.getSourceHeight() != picture.getHeight())
            std::cout << fileName << ": " << picture.getSourceWidth() << "x" << picture.getSourceHeight()
                      << " is larger than the largest texture (" << maxSize << "), scaled down to "
                      << picture.getWidth() << "x" << picture.getHeight() << std::endl;
        return true;
    }
    std::cerr << "[ERROR] " << fileName << ": " << picture.getError() << std::endl;
    return false;
}

unsigned int Viewer::loadTexture(const char* fileName, bool wrap)
{
    Image::Picture picture;
    return readPicture(fileName, picture) ? makeTexture(fileName, picture, wrap) : 0;
}

unsigned int Viewer::makeTexture(const char* name, const Image::Picture& picture, bool wrap)
{
    if (picture.empty()) return 0;
    int width = picture.getWidth(), height = picture.getHeight();
    int channels = picture.getChannels();
    const unsigned char* pixels = picture.getPixels();
    // Without swizzles (WebGL) grey becomes red, green and blue here, its alpha kept.
    std::vector<unsigned char> widened;
    if (channels < 3 && !TEXTURE_SWIZZLE) {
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

    {
        // The picture's rows are unpadded; any row size must upload without reading past the array.
        gl::PixelAlignment unpadded(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    return id;
}

bool Viewer::replaceTexture(const char* name, const Image::Picture& replacement)
{
    const GLuint id = makeTexture(name, replacement, true);
    if (!id) return false;
    // Longitude wraps around, latitude does not: the poles must not blend with each other.
    if (mapping == TextureMapping::Equirect) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (texId) glDeleteTextures(1, &texId);
    texId = id;
    return true;
}

// --- Frames ----------------------------------------------------------------------------------

bool Viewer::closing() const
{
    return !window || glfwWindowShouldClose(window);
}

bool Viewer::resting() const
{
    return iconified || fbWidth == 0 || fbHeight == 0;
}

void Viewer::frame()
{
    if (closing()) return;
    drawScene();
    updateFPS();
    showInfo();
    if (!screenshotFile.empty()) saveScreenshot();
    glfwSwapBuffers(window);
}

void Viewer::drawScene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    Matrix4 matrixView;
    matrixView.rotateY(cameraAngleY).rotateX(cameraAngleX).translate(0, 0, -cameraDistance);
    // The sphere's poles lie on its z axis; turned -90 degrees about x they point up the screen.
    Matrix4 matrixModel;
    matrixModel.rotateX(-90);
    matrixModelView = matrixView * matrixModel;

    glUseProgram(progId);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texId);

    Matrix4 matrixModelViewProjection = matrixProjection * matrixModelView;
    // No scaling in the model-view matrix, so its rotation part transforms normals as it is.
    Matrix4 matrixNormal = matrixModelView;
    matrixNormal[12] = matrixNormal[13] = matrixNormal[14] = 0;
    matrixNormal[15] = 1;
    glUniformMatrix4fv(uniformMatrixModelView, 1, GL_FALSE, matrixModelView.get());
    glUniformMatrix4fv(uniformMatrixModelViewProjection, 1, GL_FALSE, matrixModelViewProjection.get());
    glUniformMatrix4fv(uniformMatrixNormal, 1, GL_FALSE, matrixNormal.get());

    glBindVertexArray(vaoId);
    drawMesh();

    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

void Viewer::drawMesh()
{
    if (drawMode != 1) {
        glDrawElements(drawMode == 2 ? GL_POINTS : GL_TRIANGLES, GLsizei(sphere.getIndexCount()), GL_UNSIGNED_INT,
                       nullptr);
        return;
    }
    if (drawTriangleEdges(int(sphere.getIndexCount()))) return;
    // Triangle (a, b, c) gives the lines a-b, b-c and c-a, in the triangles' order: the edges that
    // a polygon mode of lines draws.
    if (!edgeIboId) glGenBuffers(1, &edgeIboId);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, edgeIboId);   // the vertex array's, until put back below
    const long long edgeIndices = 2LL * sphere.getIndexCount();
    if (edgesStale) {
        const unsigned int* triangles = sphere.getIndices();
        std::vector<unsigned int> edges(static_cast<size_t>(edgeIndices));
        for (size_t t = 0, e = 0; t < sphere.getIndexCount(); t += 3, e += 6) {
            const unsigned int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            const unsigned int line[6] = {a, b, b, c, c, a};
            std::copy(line, line + 6, edges.begin() + std::ptrdiff_t(e));
        }
        uploadBuffer(GL_ELEMENT_ARRAY_BUFFER, edgeIndices * static_cast<long long>(sizeof(unsigned int)), edges.data(),
                     edgeCapacity, 0);
        edgesStale = false;
    }
    glDrawElements(GL_LINES, GLsizei(edgeIndices), GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, iboId);
}

void Viewer::requestScreenshot(const std::string& fileName)
{
    screenshotFile = fileName;
}

void Viewer::saveScreenshot()
{
    std::string error;
    const std::string name = screenshotFile;
    screenshotFile.clear();
    lastScreenshotSaved = saveFramebufferPng(name, fbWidth, fbHeight, error);
    if (!lastScreenshotSaved) {
        std::cerr << "[ERROR] " << name << ": " << error << std::endl;
        return;
    }
    std::error_code ignored;
    std::cout << "Screenshot saved: " << std::filesystem::absolute(name, ignored).string() << std::endl;
}

bool Viewer::perspectiveProjection(int width, int height, float radius, Matrix4& projection)
{
    // A minimised window has no aspect ratio: keep the last projection, nothing is drawn anyway.
    if (width <= 0 || height <= 0) return false;
    projection = Matrix4::perspective(FIELD_OF_VIEW, float(width) / float(height), NEAR_PLANE * radius,
                                      FAR_PLANE * radius);
    return true;
}

void Viewer::readSizes()
{
    if (sizesChanged) {
        glfwGetWindowSize(window, &windowWidth, &windowHeight);
        glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
        sizesChanged = false;
    }
    glViewport(0, 0, fbWidth, fbHeight);
}

void Viewer::toPerspective()
{
    readSizes();
    perspectiveProjection(windowWidth, windowHeight, sphere.getRadius(), matrixProjection);
}

void Viewer::toOrtho()
{
    readSizes();
    if (windowWidth <= 0 || windowHeight <= 0) return;
    matrixProjection = Matrix4::ortho(0, float(windowWidth), 0, float(windowHeight), -1, 1);
}

void Viewer::showInfo()
{
    toOrtho();
    bmFont.setWindowSize(windowWidth, windowHeight);
    bmFont.setColor(1, 1, 1, 1);
    // The lowest descender one row above the bottom edge, as the pen is one column from the left.
    bmFont.drawText(1, float(1 + bmFont.getTextDescent(INFO_TEXT)), INFO_TEXT);
    // A picture taken before any rate was measured shows no figure rather than a made-up one.
    if (fpsPeriods > 1 || screenshotFile.empty()) showFPS();
    if (helpShown) showHelp();
    toPerspective();
}

void Viewer::updateFPS()
{
    ++fpsCount;
    double elapsed = fpsTimer.getElapsedTime();
    if (elapsed >= 1.0) {
        std::ostringstream text;
        text << std::fixed << std::setprecision(1) << (fpsCount / elapsed) << " FPS";
        fps = text.str();
        fpsCount = 0;
        ++fpsPeriods;
        fpsTimer.start();
    }
}

void Viewer::showFPS()
{
    int width = bmFont.getTextWidth(fps.c_str());
    bmFont.setColor(1, 1, 0, 1);
    bmFont.drawText(float(windowWidth - width - 1), float(windowHeight - bmFont.base), fps.c_str());
}

// Every key, one a line down the left from below the frame rate's line.
void Viewer::showHelp()
{
    bmFont.setColor(0.5f, 1, 1, 1);   // cyan, apart from the white and yellow lines
    for (int i = 0; i < KEY_HELP_COUNT; ++i)
        bmFont.drawText(1, float(windowHeight - bmFont.base - (i + 1) * bmFont.lineHeight),
                        keyHelpLine(KEY_HELP[i]).c_str());
}

// --- Input -----------------------------------------------------------------------------------

void Viewer::framebufferSizeCallback()
{
    sizesChanged = true;
    toPerspective();
    std::cout << "Framebuffer resized: " << fbWidth << "x" << fbHeight << " (Window: " << windowWidth << "x"
              << windowHeight << ")" << std::endl;
}

void Viewer::windowSizeCallback()
{
    sizesChanged = true;
}

void Viewer::windowIconifyCallback(bool isIconified)
{
    iconified = isIconified;
}

void Viewer::cameraDistanceLimits(float radius, float& nearest, float& farthest)
{
    // Nearest: the front of the sphere stays beyond the near plane, and the sphere fills the
    // window (from 1.2 radii it spans 112 degrees, the view 40 high and, four times as wide, 111).
    nearest = std::max(radius * 1.2f, radius + 1.5f * NEAR_PLANE * radius);
    // Farthest: still a few percent of the window, and the whole sphere before the far plane.
    farthest = std::max(nearest, std::min(radius * FARTHEST_IN_RADII, (FAR_PLANE - 1.0f) * radius));
}

float Viewer::startCameraDistance(float radius)
{
    float nearest, farthest;
    cameraDistanceLimits(radius, nearest, farthest);
    return std::clamp(START_CAMERA_DISTANCE, nearest, farthest);
}

void Viewer::applyDrawMode()
{
    // 0 fill with depth test and culling; 1 wireframe, 2 points, both showing the back too
    // (drawMesh draws them).
    if (drawMode == 0) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
}

void Viewer::rebuild(int level, bool smooth)
{
    try {
        if (smooth != sphere.getSmooth()) sphere.setSmooth(smooth);
        else sphere.setSubdivision(level);
    } catch (const std::bad_alloc&) {
        // The mesh offers the strong guarantee: the old one is still whole, and still uploaded.
        std::cerr << "[ERROR] Not enough memory for the " << (smooth ? "smooth" : "flat") << " sphere of level "
                  << level << "; the sphere stays as it was" << std::endl;
        return;
    }
    initVBO();
}

void Viewer::keyCallback(int key, int action)
{
    if (action != GLFW_PRESS) return;
    switch (key) {
    case GLFW_KEY_ESCAPE:
        clearSharedMem();
        glfwSetWindowShouldClose(window, GLFW_TRUE);
        break;
    case GLFW_KEY_SPACE: {
        // Levels above, reachable only from the command line, also go on to 0.
        const int level = sphere.getSubdivision();
        rebuild(level < ViewerOptions::MAX_SPACE_LEVEL ? level + 1 : 0, sphere.getSmooth());
        break;
    }
    case GLFW_KEY_D:
        drawMode = (drawMode + 1) % 3;
        applyDrawMode();
        break;
    case GLFW_KEY_F:
        rebuild(sphere.getSubdivision(), !sphere.getSmooth());
        break;
    case GLFW_KEY_T:
        textureShown = !textureShown;
        glUseProgram(progId);
        glUniform1i(uniformTextureUsed, textureShown);
        glUseProgram(0);
        break;
    case GLFW_KEY_R:
        cameraAngleX = cameraAngleY = 0.0f;
        cameraDistance = startCameraDistance(sphere.getRadius());
        break;
    case GLFW_KEY_S:
        requestScreenshot(timestampedScreenshotName());
        break;
    case GLFW_KEY_H:
        helpShown = !helpShown;
        break;
    default:
        break;
    }
}

void Viewer::mouseButtonCallback(int button, int action)
{
    // Taken at every press and release so that the first drag step starts from here.
    glfwGetCursorPos(window, &mouseX, &mouseY);
    bool down = action == GLFW_PRESS;
    if (button == GLFW_MOUSE_BUTTON_LEFT) mouseLeftDown = down;
    else if (button == GLFW_MOUSE_BUTTON_RIGHT) mouseRightDown = down;
}

void Viewer::cursorPosCallback(double x, double y)
{
    // One screen unit turns the view one degree.
    if (mouseLeftDown) {
        cameraAngleY += float(x - mouseX);
        cameraAngleX += float(y - mouseY);
        mouseX = x;
        mouseY = y;
    }
    // Runs after the turn, which already took the new y: both buttons together only turn.
    if (mouseRightDown) {
        float nearest, farthest;
        cameraDistanceLimits(sphere.getRadius(), nearest, farthest);
        cameraDistance = std::clamp(cameraDistance - float(y - mouseY) * ZOOM_PER_PIXEL * sphere.getRadius(),
                                    nearest, farthest);
        mouseY = y;
    }
}
