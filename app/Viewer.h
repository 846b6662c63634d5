// The viewer's shell as the tests see it: the globals and functions defined in app/main.cpp.
#pragma once

#include "geometry/Icosphere.h"
#include "math/Matrices.h"
#include "text/BitmapFontData.h"

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

extern int subdivision;
extern const char* vsSource;
extern const char* fsSource;
extern Matrix4 matrixModelView;
extern Matrix4 matrixProjection;
extern BitmapFontData bmFont;
extern Icosphere sphere;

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

// Start-up and shut-down.
// Everything before the frame loop, in order: the globals and the sphere's summary, the error
// callback, GLFW, a 500 x 500 window titled title with a 3.3 core context made current, the
// loader, the GL state, the sphere's program and buffers, the font, the window's callbacks, the
// texture, the projection and the swap interval. False, after GLFW's reason and "[ERROR] Failed
// to create GLFW window" and glfwTerminate, when no window could be made.
bool startViewer(const char* title, int swapInterval);
// Releases the font's GPU objects while the context exists, then terminates GLFW.
void stopViewer();
bool initSharedMem();
void clearSharedMem();
void initGL();
bool initGLSL();
void initVBO();
// The name of a new mipmapped texture made from a BMP file, or 0 when none was made.
GLuint loadTexture(const char* fileName, bool wrap);

// Per frame.
void preFrame(double frameTime);
void frame(double frameTime);      // drawScene, showInfo, swap
void drawScene();                 // clear, then the sphere from the camera
void postFrame(double frameTime);
void toPerspective();
// The perspective projection for a window of width x height; false, and the projection left as
// it was, when a side is 0.
bool perspectiveProjection(int width, int height, Matrix4& projection);
void toOrtho();
void showInfo();
void showFPS();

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
