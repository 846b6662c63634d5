// The icosphere viewer: window and context, the sphere's shader and buffers, frame rendering,
// input, texture loading, the text overlay, and the start-up and shut-down around the frame loop.
#include "app/Viewer.h"

#include "app/DataPath.h"
#include "app/Options.h"
#include "app/Screenshot.h"
#include "gl/GlLoader.h"
#include "gl/ShaderProgram.h"
#include "image/Picture.h"
#include "text/Courier20.h"
#include "timing/Timer.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace icosphere;

// --- Globals built before main ---------------------------------------------------------------

int subdivision = 3;

const char* vsSource = R"(#version 330
uniform mat4 matrixModelView;
uniform mat4 matrixNormal;
uniform mat4 matrixModelViewProjection;
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec3 vertexNormal;
layout(location = 2) in vec2 vertexTexCoord;
out vec3 esVertex;
out vec3 esNormal;
out vec2 texCoord0;
out vec3 osVertex;
void main()
{
    esVertex = vec3(matrixModelView * vec4(vertexPosition, 1.0));
    esNormal = vec3(matrixNormal * vec4(vertexNormal, 1.0));
    texCoord0 = vertexTexCoord;
    osVertex = vertexPosition;
    gl_Position = matrixModelViewProjection * vec4(vertexPosition, 1.0);
}
)";

// Phong per fragment in eye space; the texture modulates ambient and diffuse, not the highlight.
// The texture is read at the mesh's coordinates, or (textureMapping 1) at the longitude and
// latitude of the object-space point: longitude 0 faces the viewer at the start (object -y), east
// to the right (+x), north up (+z). Its gradients come from the motion of the surface point, so
// the mip level does not jump where the longitude wraps; the east-west step is measured along the
// parallel, so it does not grow without bound where the parallels shrink to the poles.
const char* fsSource = R"(#version 330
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
uniform int textureMapping;
in vec3 esVertex;
in vec3 esNormal;
in vec2 texCoord0;
in vec3 osVertex;
out vec4 fragColor;
const float PI = 3.14159265;
vec3 sampleEquirect()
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
        color *= textureMapping == 1 ? sampleEquirect() : texture(map0, texCoord0).rgb;
    color += pow(max(dot(view, reflectVec), 0.0), materialShininess) * lightSpecular.rgb * materialSpecular.rgb;
    fragColor = vec4(color, materialDiffuse.a);
}
)";

Matrix4 matrixModelView;
Matrix4 matrixProjection;
BitmapFontData bmFont;
Icosphere sphere(1.0f, subdivision, false);

// --- Globals given their working values by initSharedMem -------------------------------------

GLFWwindow* window = nullptr;
int windowWidth = 0, windowHeight = 0;
int fbWidth = 0, fbHeight = 0;
double runTime = 0.0;
double mouseX = 0.0, mouseY = 0.0;
bool mouseLeftDown = false, mouseRightDown = false, mouseMiddleDown = false;
float cameraAngleX = 0.0f, cameraAngleY = 0.0f, cameraDistance = 0.0f;
int drawMode = 0;
bool windowIconified = false;
GLuint vaoId = 0, vboId = 0, iboId = 0, texId = 0, progId = 0;

// What the command line and the keys beyond SPACE and D change.
int textureMapping = 0;
bool textureShown = true;
bool helpShown = false;
std::string screenshotFile;
bool lastScreenshotSaved = false;

GLint uniformMatrixModelView = 0, uniformMatrixModelViewProjection = 0, uniformMatrixNormal = 0;
GLint uniformLightPosition = 0, uniformLightAmbient = 0, uniformLightDiffuse = 0, uniformLightSpecular = 0;
GLint uniformMaterialAmbient = 0, uniformMaterialDiffuse = 0, uniformMaterialSpecular = 0;
GLint uniformMaterialShininess = 0, uniformMap0 = 0, uniformTextureUsed = 0, uniformTextureMapping = 0;
GLint attribVertexPosition = 0, attribVertexNormal = 0, attribVertexTexCoord = 0;

namespace {

const int SUBDIVISION_LEVELS = 7;             // SPACE steps through 0..6
const float ZOOM_PER_PIXEL = 0.2f;            // camera distance per screen unit of right-drag
const float START_CAMERA_DISTANCE = 4.0f;     // for radius 1; other radii keep to the drag's limits
const char* const INFO_TEXT = "Press SPACE to change the subdivision";
const GLenum POLYGON_MODES[] = {GL_FILL, GL_LINE, GL_POINT};   // by drawMode

// The projection's near and far planes.
const float NEAR_PLANE = 0.1f;
const float FAR_PLANE = 100.0f;
// From this many radii away the sphere still spans about 7 % of the window's height.
const float FARTHEST_IN_RADII = 40.0f;

// 0 fill with depth test and culling; 1 wireframe, 2 points, both showing the back too.
void applyDrawMode()
{
    glPolygonMode(GL_FRONT_AND_BACK, POLYGON_MODES[drawMode]);
    if (drawMode == 0) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
}

// Each size query is a round trip to the window system, and every frame reads the sizes twice.
// GLFW reports every change through the size callbacks, so until one arrives the sizes read last
// are still the window's.
bool sizesChanged = true;

void readSizes()
{
    if (sizesChanged) {
        glfwGetWindowSize(window, &windowWidth, &windowHeight);
        glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
        sizesChanged = false;
    }
    glViewport(0, 0, fbWidth, fbHeight);
}

// Rows that the text's glyphs reach below its baseline; 0 when none does. Spaces have no ink,
// whatever their rectangles say.
int descentOf(const BitmapFontData& font, const char* text)
{
    int descent = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') continue;
        auto it = font.characters.find(int16_t(static_cast<unsigned char>(*p)));
        if (it == font.characters.end() || it->second.height == 0) continue;
        const BitmapCharacter& c = it->second;
        descent = std::max(descent, c.height - (font.base - c.yoffset));
    }
    return descent;
}

// Box-filtered copy of a w x h picture of `channels` bytes per pixel at w2 x h2, no larger.
std::vector<unsigned char> scaleDown(const unsigned char* pixels, int w, int h, int channels, int w2, int h2)
{
    // Destination column x averages source columns [first[x], first[x + 1]), never an empty range.
    const size_t n = size_t(channels);
    std::vector<size_t> first(size_t(w2) + 1);
    for (int x = 0; x <= w2; ++x) first[size_t(x)] = size_t(int64_t(x) * w / w2);
    std::vector<unsigned char> out(size_t(w2) * size_t(h2) * n);
    std::vector<uint64_t> sums(size_t(w2) * n);
    for (int y2 = 0; y2 < h2; ++y2) {
        int fromRow = int(int64_t(y2) * h / h2), toRow = int(int64_t(y2 + 1) * h / h2);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = fromRow; y < toRow; ++y) {
            const unsigned char* row = pixels + size_t(y) * size_t(w) * n;
            for (size_t x2 = 0; x2 < size_t(w2); ++x2)
                for (size_t i = first[x2] * n; i < first[x2 + 1] * n; ++i) sums[x2 * n + i % n] += row[i];
        }
        unsigned char* outRow = out.data() + size_t(y2) * size_t(w2) * n;
        for (size_t i = 0; i < sums.size(); ++i) {
            uint64_t count = uint64_t(toRow - fromRow) * (first[i / n + 1] - first[i / n]);
            outRow[i] = static_cast<unsigned char>((sums[i] + count / 2) / count);
        }
    }
    return out;
}

}  // namespace

// --- Start-up and shut-down ------------------------------------------------------------------

bool initSharedMem()
{
    windowWidth = windowHeight = 500;
    fbWidth = fbHeight = 500;
    runTime = 0.0;
    mouseX = mouseY = 0.0;
    mouseLeftDown = mouseRightDown = mouseMiddleDown = false;
    cameraAngleX = cameraAngleY = 0.0f;
    cameraDistance = startCameraDistance();
    drawMode = 0;
    windowIconified = false;
    vaoId = vboId = iboId = texId = 0;
    sphere.printSelf();
    return true;
}

void clearSharedMem()
{
    if (vboId) { glDeleteBuffers(1, &vboId); vboId = 0; }
    if (iboId) { glDeleteBuffers(1, &iboId); iboId = 0; }
    if (vaoId) { glDeleteVertexArrays(1, &vaoId); vaoId = 0; }
    if (texId) { glDeleteTextures(1, &texId); texId = 0; }
}

void errorCallback(int, const char* description)
{
    std::cout << "[ERROR]: " << description << std::endl;
}

void initGL()
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
}

bool initGLSL()
{
    bool linked = false;
    progId = buildShaderProgram(vsSource, fsSource, linked);
    glUseProgram(progId);

    uniformMatrixModelView           = glGetUniformLocation(progId, "matrixModelView");
    uniformMatrixModelViewProjection = glGetUniformLocation(progId, "matrixModelViewProjection");
    uniformMatrixNormal              = glGetUniformLocation(progId, "matrixNormal");
    uniformLightPosition             = glGetUniformLocation(progId, "lightPosition");
    uniformLightAmbient              = glGetUniformLocation(progId, "lightAmbient");
    uniformLightDiffuse              = glGetUniformLocation(progId, "lightDiffuse");
    uniformLightSpecular             = glGetUniformLocation(progId, "lightSpecular");
    uniformMaterialAmbient           = glGetUniformLocation(progId, "materialAmbient");
    uniformMaterialDiffuse           = glGetUniformLocation(progId, "materialDiffuse");
    uniformMaterialSpecular          = glGetUniformLocation(progId, "materialSpecular");
    uniformMaterialShininess         = glGetUniformLocation(progId, "materialShininess");
    uniformMap0                      = glGetUniformLocation(progId, "map0");
    uniformTextureUsed               = glGetUniformLocation(progId, "textureUsed");
    uniformTextureMapping            = glGetUniformLocation(progId, "textureMapping");
    attribVertexPosition = glGetAttribLocation(progId, "vertexPosition");
    attribVertexNormal   = glGetAttribLocation(progId, "vertexNormal");
    attribVertexTexCoord = glGetAttribLocation(progId, "vertexTexCoord");

    // A directional light from the viewer's side, in eye space.
    const float lightPosition[]    = {0.0f, 0.0f, 1.0f, 0.0f};
    const float lightAmbient[]     = {0.3f, 0.3f, 0.3f, 1.0f};
    const float lightDiffuse[]     = {0.7f, 0.7f, 0.7f, 1.0f};
    const float lightSpecular[]    = {1.0f, 1.0f, 1.0f, 1.0f};
    const float materialAmbient[]  = {0.5f, 0.5f, 0.5f, 1.0f};
    const float materialDiffuse[]  = {0.7f, 0.7f, 0.7f, 1.0f};
    const float materialSpecular[] = {0.4f, 0.4f, 0.4f, 1.0f};
    glUniform4fv(uniformLightPosition, 1, lightPosition);
    glUniform4fv(uniformLightAmbient, 1, lightAmbient);
    glUniform4fv(uniformLightDiffuse, 1, lightDiffuse);
    glUniform4fv(uniformLightSpecular, 1, lightSpecular);
    glUniform4fv(uniformMaterialAmbient, 1, materialAmbient);
    glUniform4fv(uniformMaterialDiffuse, 1, materialDiffuse);
    glUniform4fv(uniformMaterialSpecular, 1, materialSpecular);
    glUniform1f(uniformMaterialShininess, 16.0f);
    glUniform1i(uniformMap0, 0);
    glUniform1i(uniformTextureUsed, 1);
    glUniform1i(uniformTextureMapping, textureMapping);

    glUseProgram(0);
    return linked;
}

void initVBO()
{
    if (!vaoId) glGenVertexArrays(1, &vaoId);
    glBindVertexArray(vaoId);

    if (!vboId) glGenBuffers(1, &vboId);
    glBindBuffer(GL_ARRAY_BUFFER, vboId);
    glBufferData(GL_ARRAY_BUFFER, sphere.getInterleavedVertexSize(), sphere.getInterleavedVertices(),
                 GL_STATIC_DRAW);

    if (!iboId) glGenBuffers(1, &iboId);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, iboId);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sphere.getIndexSize(), sphere.getIndices(), GL_STATIC_DRAW);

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

GLuint loadTexture(const char* fileName, bool wrap)
{
    Image::Picture picture;
    if (!picture.load(fileName)) {
        std::cout << "[ERROR] " << fileName << ": " << picture.getError() << std::endl;
        return 0;
    }

    // The core profile has no luminance formats: grey (and alpha) are read from red (and green).
    static const GLenum FORMATS[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    const int channels = picture.getChannels();
    const GLenum format = FORMATS[channels - 1];

    // A picture larger than the implementation takes would give no texture at all.
    int width = picture.getWidth(), height = picture.getHeight();
    const unsigned char* pixels = picture.getPixels();
    std::vector<unsigned char> scaled;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0 && (width > maxSize || height > maxSize)) {
        int larger = std::max(width, height);
        int fitWidth = std::max(1, int(int64_t(width) * maxSize / larger));
        int fitHeight = std::max(1, int(int64_t(height) * maxSize / larger));
        scaled = scaleDown(pixels, width, height, channels, fitWidth, fitHeight);
        std::cout << fileName << ": " << width << "x" << height << " is larger than the largest texture ("
                  << maxSize << "), scaled down to " << fitWidth << "x" << fitHeight << std::endl;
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
        const GLint grey[] = {GL_RED, GL_RED, GL_RED, format == GL_RG ? GL_GREEN : GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, grey);
    }

    // The picture's rows are unpadded; any row size must upload without reading past the array.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glGenerateMipmap(GL_TEXTURE_2D);
    return id;
}

// --- Frames ----------------------------------------------------------------------------------

void preFrame(double)
{
}

void postFrame(double frameTime)
{
    static int frameCount = 0;
    static double elapsedTime = 0.0;
    ++frameCount;
    elapsedTime += frameTime;
    if (elapsedTime > 1.0) {
        frameCount = 0;
        elapsedTime = 0.0;
    }
}

void drawScene()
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
    glDrawElements(GL_TRIANGLES, GLsizei(sphere.getIndexCount()), GL_UNSIGNED_INT, nullptr);

    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

void frame(double)
{
    drawScene();
    showInfo();
    if (!screenshotFile.empty()) saveScreenshot();
    glfwSwapBuffers(window);
}

void saveScreenshot()
{
    std::string error;
    const std::string name = screenshotFile;
    screenshotFile.clear();
    lastScreenshotSaved = saveFramebufferPng(name, fbWidth, fbHeight, error);
    if (!lastScreenshotSaved) {
        std::cout << "[ERROR] " << name << ": " << error << std::endl;
        return;
    }
    std::error_code ignored;
    std::cout << "Screenshot saved: " << std::filesystem::absolute(name, ignored).string() << std::endl;
}

bool perspectiveProjection(int width, int height, Matrix4& projection)
{
    // A minimised window has no aspect ratio: keep the last projection, nothing is drawn anyway.
    if (width <= 0 || height <= 0) return false;

    // Vertical field of view 40 degrees, NEAR_PLANE 0.1, FAR_PLANE 100; 0.036397025 is
    // 0.1 * tan(20 degrees).
    const float aspect = float(width) / float(height);
    float m[16] = {};
    m[0] = 0.1f / (aspect * 0.036397025f);
    m[5] = 2.7474773f;
    m[10] = -1.002002f;
    m[11] = -1.0f;
    m[14] = -0.2002002f;
    projection.set(m);
    return true;
}

void toPerspective()
{
    readSizes();
    perspectiveProjection(windowWidth, windowHeight, matrixProjection);
}

void toOrtho()
{
    readSizes();
    if (windowWidth <= 0 || windowHeight <= 0) return;

    matrixProjection = Matrix4::ortho(0, float(windowWidth), 0, float(windowHeight), -1, 1);
}

void showInfo()
{
    toOrtho();
    // The sphere's wireframe or points mode would draw the glyphs' quads as lines or dots.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    bmFont.setWindowSize(windowWidth, windowHeight);
    bmFont.setColor(1, 1, 1, 1);
    // The lowest descender one row above the bottom edge, as the pen is one column from the left.
    bmFont.drawText(1, float(1 + descentOf(bmFont, INFO_TEXT)), INFO_TEXT);
    showFPS();
    if (helpShown) showHelp();
    glPolygonMode(GL_FRONT_AND_BACK, POLYGON_MODES[drawMode]);
    toPerspective();
}

// The rate over periods of at least a second. The timer is not started before the first call,
// so that call already measures a period (the whole uptime) and starts the first real one.
void showFPS()
{
    static Timer timer;
    static std::string fps = "0.0 FPS";
    static int count = 0;

    ++count;
    double elapsed = timer.getElapsedTime();
    if (elapsed >= 1.0) {
        std::ostringstream text;
        text << std::fixed << std::setprecision(1) << (count / elapsed) << " FPS";
        fps = text.str();
        count = 0;
        timer.start();
    }

    int width = bmFont.getTextWidth(fps.c_str());
    bmFont.setColor(1, 1, 0, 1);
    bmFont.drawText(float(windowWidth - width - 1), float(windowHeight - bmFont.base), fps.c_str());
}

// Every key, one a line down the left from below the frame rate's line.
void showHelp()
{
    bmFont.setColor(0.5f, 1, 1, 1);   // cyan, apart from the white and yellow lines
    for (int i = 0; i < KEY_HELP_COUNT; ++i)
        bmFont.drawText(1, float(windowHeight - bmFont.base - (i + 1) * bmFont.lineHeight),
                        keyHelpLine(KEY_HELP[i]).c_str());
}

// --- Input -----------------------------------------------------------------------------------

void framebufferSizeCallback(GLFWwindow*, int, int)
{
    sizesChanged = true;
    toPerspective();
    std::cout << "Framebuffer resized: " << fbWidth << "x" << fbHeight << " (Window: " << windowWidth
              << "x" << windowHeight << ")" << std::endl;
}

void windowSizeCallback(GLFWwindow*, int, int)
{
    sizesChanged = true;
}

void windowIconifyCallback(GLFWwindow*, int iconified)
{
    windowIconified = iconified == GLFW_TRUE;
}

void cameraDistanceLimits(float radius, float& nearest, float& farthest)
{
    // Nearest: the front of the sphere stays beyond the near plane, and the sphere fills the
    // window (from 1.2 radii it spans 112 degrees, the view 40 high and, four times as wide, 111).
    nearest = std::max(radius * 1.2f, radius + 1.5f * NEAR_PLANE);
    // Farthest: still a few percent of the window, and the whole sphere before the far plane.
    farthest = std::max(nearest, std::min(radius * FARTHEST_IN_RADII, FAR_PLANE - radius));
}

float startCameraDistance()
{
    float nearest, farthest;
    cameraDistanceLimits(sphere.getRadius(), nearest, farthest);
    return std::clamp(START_CAMERA_DISTANCE, nearest, farthest);
}

void keyCallback(GLFWwindow* w, int key, int, int action, int)
{
    if (action != GLFW_PRESS) return;
    switch (key) {
    case GLFW_KEY_ESCAPE:
        clearSharedMem();
        glfwSetWindowShouldClose(w, GLFW_TRUE);
        break;
    case GLFW_KEY_SPACE:
        // Levels 7 and 8, reachable only from the command line, also go on to 0.
        subdivision = subdivision + 1 < SUBDIVISION_LEVELS ? subdivision + 1 : 0;
        sphere.setSubdivision(subdivision);
        initVBO();
        break;
    case GLFW_KEY_D:
        drawMode = (drawMode + 1) % 3;
        applyDrawMode();
        break;
    case GLFW_KEY_F:
        sphere.setSmooth(!sphere.getSmooth());
        initVBO();
        break;
    case GLFW_KEY_T:
        textureShown = !textureShown;
        glUseProgram(progId);
        glUniform1i(uniformTextureUsed, textureShown);
        glUseProgram(0);
        break;
    case GLFW_KEY_R:
        cameraAngleX = cameraAngleY = 0.0f;
        cameraDistance = startCameraDistance();
        break;
    case GLFW_KEY_S:
        screenshotFile = timestampedScreenshotName();
        break;
    case GLFW_KEY_H:
        helpShown = !helpShown;
        break;
    default:
        break;
    }
}

void mouseButtonCallback(GLFWwindow* w, int button, int action, int)
{
    // Taken at every press and release so that the first drag step starts from here.
    glfwGetCursorPos(w, &mouseX, &mouseY);
    bool down = action == GLFW_PRESS;
    if (button == GLFW_MOUSE_BUTTON_LEFT) mouseLeftDown = down;
    else if (button == GLFW_MOUSE_BUTTON_RIGHT) mouseRightDown = down;
    else if (button == GLFW_MOUSE_BUTTON_MIDDLE) mouseMiddleDown = down;
}

void cursorPosCallback(GLFWwindow*, double x, double y)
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
        cameraDistance = std::clamp(cameraDistance - float(y - mouseY) * ZOOM_PER_PIXEL, nearest, farthest);
        mouseY = y;
    }
}

// --- Entry -----------------------------------------------------------------------------------

void applyOptions(const ViewerOptions& options)
{
    subdivision = options.level;
    textureMapping = options.mapping == TextureMapping::Equirect ? 1 : 0;
    // One build for what the command line asks; the start mesh, built already, is kept.
    if (sphere.getSubdivision() != options.level || sphere.getSmooth() != options.smooth ||
        sphere.getRadius() != options.radius)
        sphere = Icosphere(options.radius, options.level, options.smooth);
}

bool startViewer(const char* title, int swapInterval, const ViewerOptions& options)
{
    applyOptions(options);
    initSharedMem();

    // In place first, so that GLFW's reason for a failed start is printed.
    glfwSetErrorCallback(errorCallback);
    // Without GLFW no window can be made; its reason has been printed.
    if (glfwInit()) {
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        if (options.msaa > 0) glfwWindowHint(GLFW_SAMPLES, options.msaa);
        // A hidden window's framebuffer is drawn all the same: a screenshot needs nothing on screen.
        if (!options.screenshot.empty()) glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(options.width, options.height, title, nullptr, nullptr);
    }
    if (!window) {
        std::cout << "[ERROR] Failed to create GLFW window" << std::endl;
        glfwTerminate();
        return false;
    }

    int w, h, fbw, fbh;
    glfwGetWindowSize(window, &w, &h);
    glfwGetFramebufferSize(window, &fbw, &fbh);
    std::cout << "GLFW window is created: " << w << "x" << h << " (Framebuffer: " << fbw << "x" << fbh
              << ")" << std::endl;

    glfwMakeContextCurrent(window);
    gl::load(glfwGetProcAddress);
    std::cout << "OpenGL Version: " << glGetString(GL_VERSION) << std::endl;
    std::cout << "GLSL Version: " << glGetString(GL_SHADING_LANGUAGE_VERSION) << std::endl;

    initGL();
    initGLSL();
    initVBO();
    bmFont.loadFont(fontCourier20, bitmapCourier20);

    glfwSetFramebufferSizeCallback(window, framebufferSizeCallback);
    glfwSetWindowSizeCallback(window, windowSizeCallback);
    glfwSetKeyCallback(window, keyCallback);
    glfwSetMouseButtonCallback(window, mouseButtonCallback);
    glfwSetCursorPosCallback(window, cursorPosCallback);
    glfwSetWindowIconifyCallback(window, windowIconifyCallback);

    // The template is looked up in the data folders; a picture named on the command line is not.
    texId = loadTexture(options.texture.empty() ? findDataFile("icosahedron_template1.bmp").c_str()
                                                : options.texture.c_str(),
                        true);
    if (texId && textureMapping == 1) {
        // Longitude wraps around, latitude does not: the poles must not blend with each other.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    toPerspective();
    glfwSwapInterval(swapInterval);
    return true;
}

void stopViewer()
{
    // The font's GPU objects go while their context still exists.
    bmFont.release();
    glfwTerminate();
}

#ifndef ICOSPHERE_NO_MAIN
int main(int argc, char** argv)
{
    ViewerOptions options;
    if (std::optional<int> exitCode = parseOptions(argc, argv, options, std::cout, std::cerr)) return *exitCode;
    // A picture named on the command line that cannot be read ends the run as a failure (exit 1),
    // as in the exporter; its content is judged when it is loaded.
    if (!options.texture.empty()) {
        std::error_code reason;
        const bool regular = std::filesystem::is_regular_file(options.texture, reason);
        if (!regular || !std::ifstream(options.texture, std::ios::binary)) {
            std::cerr << "icosphere: cannot read the texture '" << options.texture << "': "
                      << (reason ? reason.message() : regular ? std::strerror(errno) : "not a regular file") << std::endl;
            return 1;
        }
    }
    if (!startViewer(argv[0], 1, options)) return 1;

    // With --frames or --screenshot the run ends by itself; the screenshot is of the last frame.
    const int frameLimit = options.frames > 0 ? options.frames : options.screenshot.empty() ? 0 : 1;
    int framesDrawn = 0;
    const double loopStart = glfwGetTime();
    bool screenshotSaved = options.screenshot.empty();
    while (!glfwWindowShouldClose(window)) {
        // Nothing of a hidden window is seen: sleep until the event that may show it again.
        if (windowIconified || fbWidth == 0 || fbHeight == 0) {
            glfwWaitEvents();
            continue;
        }
        const bool last = frameLimit > 0 && framesDrawn + 1 == frameLimit;
        if (last && !options.screenshot.empty()) screenshotFile = options.screenshot;
        double t = glfwGetTime();
        double frameTime = t - runTime;
        runTime = t;
        preFrame(frameTime);
        frame(frameTime);
        if (last && !options.screenshot.empty()) screenshotSaved = lastScreenshotSaved;
        postFrame(frameTime);
        ++framesDrawn;
        glfwPollEvents();
        if (last) break;
    }
    const double loopTime = glfwGetTime() - loopStart;

    stopViewer();
    if (options.frames > 0 && framesDrawn > 0) {
        std::cout << "Average frame time: " << std::fixed << std::setprecision(3) << loopTime * 1000.0 / framesDrawn
                  << " ms over " << framesDrawn << " frames" << std::endl;
    }
    std::cout << "Terminate program" << std::endl;
    if (!screenshotSaved) {
        std::cerr << "icosphere: the screenshot " << options.screenshot << " was not saved" << std::endl;
        return 1;
    }
    return 0;
}
#endif
