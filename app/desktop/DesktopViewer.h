// The viewer on the desktop: GLFW, the window with its OpenGL 3.3 core context, the callbacks that
// feed the viewer's core, the sizes and the clock. Construction is the start-up, destruction the
// shut-down; the loop around frame() (events, waiting, pacing) is main()'s.
#pragma once

#include "app/viewer/Options.h"
#include "app/viewer/Viewer.h"

struct GLFWwindow;

class DesktopViewer {
public:
    // Everything up to the first frame, printing as it goes: the core's lines before a window
    // (the --texture picture, the sphere's summary); GLFW, the window (hidden for --screenshot or
    // options.hidden) titled `title`, its context current, the GL entry points; the core's GL
    // start; the callbacks. ok() tells whether it got there; if not, the reason is on standard
    // error and exitCode() is the code to end the program with. Construction initialises GLFW
    // and destruction terminates it: one viewer at a time.
    DesktopViewer(const ViewerOptions& options, const char* title);
    // Releases every GL object while the context exists, then destroys the window and ends GLFW.
    ~DesktopViewer();
    DesktopViewer(const DesktopViewer&) = delete;
    DesktopViewer& operator=(const DesktopViewer&) = delete;

    bool ok() const { return window != nullptr; }
    int exitCode() const { return failureCode; }

    // The core's frame, then the buffer swap; nothing once the window is flagged to close.
    void frame();
    // The window's close flag: set by Escape or the window's close button.
    bool closing() const;
    // Minimised, or a framebuffer without pixels: no frame is worth drawing until an event.
    bool resting() const;

    // The window's input as GLFW delivers it (the callbacks call these): tests and benchmarks
    // drive the same handlers. The cursor of a button's press or release is read from GLFW.
    void keyCallback(int key, int action);
    void mouseButtonCallback(int button, int action);
    void cursorPosCallback(double x, double y);
    // Reads the sizes and prints the change.
    void framebufferSizeCallback();
    // Reads the sizes; the framebuffer callback prints a change.
    void windowSizeCallback();
    void windowIconifyCallback(bool iconified);

    Viewer& core() { return viewer; }
    const Viewer& core() const { return viewer; }
    GLFWwindow* getWindow() const { return window; }

private:
    void readSizes(bool report);

    Viewer viewer;
    GLFWwindow* window = nullptr;
    int failureCode = 0;
    bool glfwStarted = false;
    bool iconified = false;
};
