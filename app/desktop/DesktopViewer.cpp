// The desktop platform: GLFW's window and callbacks around the viewer's core, OpenGL 3.3 core
// through the gl library's entry points.
#include "app/desktop/DesktopViewer.h"

#include "app/viewer/Screenshot.h"
#include "gl/Gl.h"
#include "gl/GlLoader.h"
#include "timing/Timer.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

DesktopViewer* viewerOf(GLFWwindow* window)
{
    return static_cast<DesktopViewer*>(glfwGetWindowUserPointer(window));
}

// GLFW's errors, one line each on standard error; until the window exists, kept in `held`, so
// that a start that fails prints its reason in its own one line.
std::vector<std::string>* held = nullptr;

void errorCallback(int, const char* description)
{
    std::string line = description ? description : "";
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (held) held->push_back(line);
    else std::cerr << "[ERROR]: " << line << std::endl;
}

// A polygon mode of lines, only while the triangles are drawn.
void drawTriangleEdges(int indexCount)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// The frame rate's clock: a timer never started reads the counter from its origin, long past.
FrameRate::Clock frameClock()
{
    return [timer = icosphere::Timer()]() mutable { return timer.getElapsedTime(); };
}

}  // namespace

DesktopViewer::DesktopViewer(const ViewerOptions& options, const char* title) : viewer(options, frameClock())
{
    if (!viewer.ok()) {
        failureCode = viewer.exitCode();
        return;
    }
    // What needs no window runs beside GLFW's start and the window's making, which mostly wait
    // for the window system: the mesh's room, the texture's picture and its mipmaps, which a
    // software GL makes slowest of all. Nothing of the viewer is touched here until it is done.
    std::thread preparing([this] { viewer.prepare(nullptr, true); });
    struct Join {
        std::thread& thread;
        ~Join() { if (thread.joinable()) thread.join(); }
    } joined{preparing};

    // In place first, so that GLFW's reason for a failed start is known.
    std::vector<std::string> startErrors;
    held = &startErrors;
    glfwSetErrorCallback(errorCallback);
    // Without GLFW no window can be made; its reason is kept.
    glfwStarted = glfwInit() == GLFW_TRUE;
    if (glfwStarted) {
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        if (options.msaa > 0) glfwWindowHint(GLFW_SAMPLES, options.msaa);
        // A hidden window's framebuffer is drawn all the same: a screenshot needs nothing on screen.
        if (options.hidden || !options.screenshot.empty()) glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(options.width, options.height, title, nullptr, nullptr);
    }
    held = nullptr;
    if (!window) {
        std::cerr << "[ERROR] Failed to create GLFW window" << (startErrors.empty() ? "" : ": " + startErrors.front())
                  << std::endl;
        failureCode = 1;
        return;
    }
    for (const std::string& line : startErrors) errorCallback(0, line.c_str());

    int w, h, fbw, fbh;
    glfwGetWindowSize(window, &w, &h);
    glfwGetFramebufferSize(window, &fbw, &fbh);
    std::cout << "GLFW window is created: " << w << "x" << h << " (Framebuffer: " << fbw << "x" << fbh
              << ")" << std::endl;

    glfwMakeContextCurrent(window);
    const char* failure = nullptr;
    if (!icosphere::gl::load(glfwGetProcAddress)) failure = "[ERROR] Failed to load the OpenGL entry points";
    ViewerPlatform platform;
    platform.gl.textureSwizzle = true;
    platform.gl.drawTriangleEdges = drawTriangleEdges;
    platform.saveScreenshot = saveFramebufferPng;
    if (failure) std::cerr << failure << std::endl;
    preparing.join();
    if (failure || !viewer.start(platform, w, h, fbw, fbh)) {
        glfwDestroyWindow(window);
        window = nullptr;
        failureCode = 1;
        return;
    }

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
}

DesktopViewer::~DesktopViewer()
{
    if (window) {
        glfwMakeContextCurrent(window);
        viewer.stop();
        glfwDestroyWindow(window);
    }
    if (glfwStarted) glfwTerminate();
}

bool DesktopViewer::closing() const
{
    return !window || viewer.quitRequested() || glfwWindowShouldClose(window);
}

bool DesktopViewer::resting() const
{
    const ViewerModel& model = viewer.getModel();
    return iconified || model.getFramebufferWidth() == 0 || model.getFramebufferHeight() == 0;
}

void DesktopViewer::frame()
{
    if (closing()) return;
    viewer.frame();
    glfwSwapBuffers(window);
}

void DesktopViewer::readSizes(bool report)
{
    int w, h, fbw, fbh;
    glfwGetWindowSize(window, &w, &h);
    glfwGetFramebufferSize(window, &fbw, &fbh);
    viewer.resize(w, h, fbw, fbh, report);
}

void DesktopViewer::framebufferSizeCallback()
{
    readSizes(true);
}

void DesktopViewer::windowSizeCallback()
{
    readSizes(false);
}

void DesktopViewer::windowIconifyCallback(bool isIconified)
{
    iconified = isIconified;
}

void DesktopViewer::keyCallback(int key, int action)
{
    viewer.key(key, action);
    if (viewer.quitRequested()) glfwSetWindowShouldClose(window, GLFW_TRUE);
}

void DesktopViewer::mouseButtonCallback(int button, int action)
{
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    viewer.mouseButton(button, action, x, y);
}

void DesktopViewer::cursorPosCallback(double x, double y)
{
    viewer.cursor(x, y);
}
