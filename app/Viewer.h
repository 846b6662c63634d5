// The viewer's shell as the tests see it: the globals and functions defined in app/main.cpp.
#pragma once

#include "app/Options.h"
#include "geometry/Icosphere.h"
#include "math/Matrices.h"
#include "text/BitmapFontData.h"

#include "gl/Gl.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <string>

extern int subdivision;
extern const char* vsSource;
extern const char* fsSource;
extern icosphere::Matrix4 matrixModelView;
extern icosphere::Matrix4 matrixProjection;
extern icosphere::BitmapFontData bmFont;
extern icosphere::Icosphere sphere;

extern GLFWwindow* window;
extern int windowWidth, windowHeight;
extern int fbWidth, fbHeight;
extern double runTime;
extern double mouseX, mouseY;
extern bool mouseLeftDown, mouseRightDown, mouseMiddleDown;
extern float cameraAngleX, cameraAngleY, cameraDistance;
extern int drawMode;
extern bool windowIconified;   // set by windowIconifyCallback
extern GLuint vaoId, vboId, iboId, texId, progId;

extern int textureMapping;          // the shader's: 0 the mesh's coordinates, 1 equirectangular
extern bool textureShown;           // T turns the texture off and on
extern bool helpShown;              // H shows and hides the list of keys
extern std::string screenshotFile;  // when set, saved at the end of the next frame, then cleared
extern bool lastScreenshotSaved;

// Start-up and shut-down.
// The sphere and the texture mapping as the command line asks; before initSharedMem prints them.
void applyOptions(const ViewerOptions& options);
// Everything before the frame loop, in order: the options applied to the sphere, the globals and
// the sphere's summary, the error callback, GLFW, a window of the options' size titled title with
// a 3.3 core context made current, the loader, the GL state, the sphere's program and buffers,
// the font, the window's callbacks, the texture, the projection and the swap interval. False,
// after GLFW's reason and "[ERROR] Failed to create GLFW window" and glfwTerminate, when no
// window could be made.
bool startViewer(const char* title, int swapInterval, const ViewerOptions& options = ViewerOptions());
// Releases the font's GPU objects while the context exists, then terminates GLFW.
void stopViewer();
bool initSharedMem();
void clearSharedMem();
void initGL();
bool initGLSL();
void initVBO();
// The name of a new mipmapped texture made from a BMP, PNG or JPEG file, or 0 when none was made
// (after "[ERROR] <file>: <reason>").
GLuint loadTexture(const char* fileName, bool wrap);

// Per frame.
void preFrame(double frameTime);
void frame(double frameTime);      // drawScene, showInfo, swap
void drawScene();                 // clear, then the sphere from the camera
void postFrame(double frameTime);
void toPerspective();
// The perspective projection for a window of width x height; false, and the projection left as
// it was, when a side is 0.
bool perspectiveProjection(int width, int height, icosphere::Matrix4& projection);
void toOrtho();
void showInfo();
void showFPS();
void showHelp();
// Saves the frame drawn so far as the PNG screenshotFile names, prints the outcome, clears it.
void saveScreenshot();

// GLFW callbacks.
void errorCallback(int error, const char* description);
void framebufferSizeCallback(GLFWwindow* window, int width, int height);
// Only marks the sizes for the next read; the framebuffer callback prints the change.
void windowSizeCallback(GLFWwindow* window, int width, int height);
void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
void cursorPosCallback(GLFWwindow* window, double x, double y);
void windowIconifyCallback(GLFWwindow* window, int iconified);

// The camera distances a right drag stays between for a sphere of the given radius: nearest,
// the sphere fills the window and none of it is cut by the near plane; farthest, it still spans
// a few percent of the window's height.
void cameraDistanceLimits(float radius, float& nearest, float& farthest);
// Where the camera starts and R puts it back: 4, or the nearer limit for a sphere too large to see
// from there, or the farther one for a sphere too small.
float startCameraDistance();
