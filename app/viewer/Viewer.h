// The icosphere viewer as one object: its window and GL objects, the sphere, the camera, the
// input and the overlay. Construction is the start-up, frame() one frame, destruction the
// shut-down; the loop around frame() (events, waiting, pacing) belongs to the platform's shell.
#pragma once

#include "app/viewer/Options.h"
#include "geometry/Icosphere.h"
#include "math/Matrices.h"
#include "text/BitmapFontData.h"
#include "timing/Timer.h"

#include <string>

struct GLFWwindow;

namespace icosphere {
namespace Image {
class Picture;
}
}  // namespace icosphere

class Viewer {
public:
    // The projection's near and far planes for a sphere of radius 1; they scale with the radius.
    static constexpr float NEAR_PLANE = 0.1f;
    static constexpr float FAR_PLANE = 100.0f;
    // Where the camera starts and R puts it back, for radius 1 (other radii keep to the limits of
    // cameraDistanceLimits).
    static constexpr float START_CAMERA_DISTANCE = 4.0f;

    // Everything up to the first frame, printing as it goes: the picture --texture names, read
    // before anything else; the sphere's summary; GLFW, the window (hidden for --screenshot)
    // with its context current, the GL entry points, the versions; the GL state, the sphere's
    // program and buffers, the font, the window's callbacks, the texture, the projection. ok()
    // tells whether it got there; if not, the reason is on standard error and exitCode() is the
    // code to end the program with. The window's title is `title`. Without --texture the sphere
    // shows the template: `drawnTemplate` where one is given (its pixels are taken), else the file
    // from the data folders. Construction initialises GLFW and destruction terminates it: one
    // viewer at a time.
    Viewer(const ViewerOptions& options, const char* title, icosphere::Image::Picture* drawnTemplate = nullptr);
    // Releases every GL object of the sphere and the font while the context exists, then
    // destroys the window and terminates GLFW.
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    bool ok() const { return window != nullptr; }
    int exitCode() const { return failureCode; }

    // Draws the sphere and the overlay, saves a requested screenshot, swaps the buffers. Handles
    // no events and never waits; does nothing once the window is flagged to close.
    void frame();
    // The window's close flag: set by Escape or the window's close button.
    bool closing() const;
    // Minimised, or a framebuffer without pixels: no frame is worth drawing until an event.
    bool resting() const;
    // The end of the next frame is saved as a PNG file of that name, its outcome printed.
    void requestScreenshot(const std::string& fileName);
    // Whether the last screenshot saved was written; false before any.
    bool screenshotSaved() const { return lastScreenshotSaved; }

    // The window's input, as GLFW delivers it (the callbacks registered on the window call
    // these): tests and benchmarks drive the same handlers.
    void keyCallback(int key, int action);
    void mouseButtonCallback(int button, int action);
    void cursorPosCallback(double x, double y);
    void framebufferSizeCallback();
    // Only marks the sizes for the next read; the framebuffer callback prints the change.
    void windowSizeCallback();
    void windowIconifyCallback(bool iconified);

    GLFWwindow* getWindow() const { return window; }
    const icosphere::Icosphere& getSphere() const { return sphere; }
    TextureMapping getMapping() const { return mapping; }
    int getDrawMode() const { return drawMode; }
    bool getTextureShown() const { return textureShown; }
    float getCameraAngleX() const { return cameraAngleX; }
    float getCameraAngleY() const { return cameraAngleY; }
    float getCameraDistance() const { return cameraDistance; }
    const icosphere::Matrix4& getProjection() const { return matrixProjection; }
    const icosphere::Matrix4& getModelView() const { return matrixModelView; }
    int getWindowWidth() const { return windowWidth; }
    int getWindowHeight() const { return windowHeight; }
    int getFramebufferWidth() const { return fbWidth; }
    int getFramebufferHeight() const { return fbHeight; }
    unsigned int getVertexArrayId() const { return vaoId; }
    unsigned int getVertexBufferId() const { return vboId; }
    unsigned int getIndexBufferId() const { return iboId; }
    unsigned int getTextureId() const { return texId; }
    unsigned int getProgramId() const { return progId; }

    // The perspective projection of a window of width x height for a sphere of the given
    // radius; false, and the projection left as it was, when a side is 0.
    static bool perspectiveProjection(int width, int height, float radius, icosphere::Matrix4& projection);
    // The camera distances a right drag stays between for a sphere of the given radius: nearest,
    // the sphere fills the window and none of it is cut by the near plane; farthest, it still spans
    // a few percent of the window's height and lies whole before the far plane.
    static void cameraDistanceLimits(float radius, float& nearest, float& farthest);
    // START_CAMERA_DISTANCE within those limits.
    static float startCameraDistance(float radius);

    // Reads a BMP, PNG or JPEG file no larger than the largest texture the current context takes
    // (saying so, as makeTexture does); false after "[ERROR] <file>: <reason>" on standard error.
    static bool readPicture(const std::string& fileName, icosphere::Image::Picture& picture);
    // The name of a new mipmapped texture made from the picture, scaled down to the largest
    // texture the context takes (saying so, under the picture's name), or 0 when the picture has
    // no pixels. Left bound to unit 0.
    static unsigned int makeTexture(const char* name, const icosphere::Image::Picture& picture, bool wrap);
    // Both: the texture of a file, or 0 after its reason.
    static unsigned int loadTexture(const char* fileName, bool wrap);
    // The sphere's texture from now on, made from the picture (under its name, as makeTexture
    // says); false, and the texture kept, when none could be made.
    bool replaceTexture(const char* name, const icosphere::Image::Picture& replacement);
    // The sphere's program for a mapping, built from shader bodies that the platform's prologue
    // and the mapping's switch go before; logs as buildShaderProgram prints them.
    static unsigned int buildProgram(const char* vertexBody, const char* fragmentBody, TextureMapping mapping,
                                     bool& linked);
    static const char* const VERTEX_SHADER;
    static const char* const FRAGMENT_SHADER;

private:
    void initGL();
    void initGLSL();
    // Creates the names still 0 and uploads the sphere's current mesh.
    void initVBO();
    // Releases the sphere's buffers, vertex array and texture, each name back to 0.
    void clearSharedMem();
    // SPACE and F: the new mesh, uploaded; on exhausted memory the old one stays, with a message.
    void rebuild(int level, bool smooth);

    void drawScene();
    // The mesh as drawMode asks: its triangles, every triangle's three edges as lines, or every
    // triangle's corners as points.
    void drawMesh();
    void showInfo();
    // Counts the frame and refreshes the figure once a period of a second or more has passed.
    void updateFPS();
    void showFPS();
    void showHelp();
    void saveScreenshot();
    void applyDrawMode();
    // Refreshes the sizes after a change and sets the viewport.
    void readSizes();
    void toPerspective();
    void toOrtho();

    const TextureMapping mapping;
    icosphere::Icosphere sphere;
    icosphere::BitmapFontData bmFont;
    icosphere::Matrix4 matrixModelView;
    icosphere::Matrix4 matrixProjection;

    GLFWwindow* window = nullptr;
    int failureCode = 0;
    bool glfwStarted = false;
    int windowWidth = 0, windowHeight = 0;
    int fbWidth = 0, fbHeight = 0;
    // Each size query is a round trip to the window system, and every frame reads the sizes
    // twice. GLFW reports every change through the size callbacks, so until one arrives the sizes
    // read last are still the window's.
    bool sizesChanged = true;
    bool iconified = false;

    double mouseX = 0.0, mouseY = 0.0;
    bool mouseLeftDown = false, mouseRightDown = false;
    float cameraAngleX = 0.0f, cameraAngleY = 0.0f, cameraDistance = 0.0f;
    int drawMode = 0;             // 0 fill, 1 wireframe, 2 points
    bool textureShown = true;
    bool helpShown = false;

    unsigned int vaoId = 0, vboId = 0, iboId = 0, texId = 0, progId = 0;
    // Bytes of storage the buffers have; a smaller mesh is written into it, not into new storage.
    long long vboCapacity = 0, iboCapacity = 0;
    // The wireframe's lines, two indices an edge, made from the triangles when it is first drawn
    // after a change of the mesh.
    unsigned int edgeIboId = 0;
    long long edgeCapacity = 0;
    bool edgesStale = true;
    int uniformMatrixModelView = -1, uniformMatrixModelViewProjection = -1, uniformMatrixNormal = -1;
    int uniformTextureUsed = -1;
    int attribVertexPosition = -1, attribVertexNormal = -1, attribVertexTexCoord = -1;

    // The frame rate over periods of at least a second. The timer is not started before the first
    // frame, so that frame already ends a period (the whole uptime) and starts the first real one.
    icosphere::Timer fpsTimer;
    std::string fps = "0.0 FPS";
    int fpsCount = 0;
    int fpsPeriods = 0;           // periods ended; from the second one on the figure is measured

    std::string screenshotFile;   // when set, saved at the end of the next frame, then cleared
    bool lastScreenshotSaved = false;
};
