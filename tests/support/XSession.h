// Runs the real viewer under a private Xvfb and drives it as a user would: keys and mouse through
// XTEST, the close button through the window manager's delete message, screenshots from the server.
#pragma once

#include "tests/support/Screenshot.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// X11 types without its macros, which clash with GoogleTest.
struct _XDisplay;

namespace testsupport {

using XWindow = unsigned long;
using XKeySym = unsigned long;   // an X keysym, e.g. XK_space (0x20), XK_Escape (0xff1b)

// How the e2e tests start a program: in workDir, its environment changed by env ("NAME=value";
// "NAME=" removes NAME), in a process group of its own that ends with the test.
subprocess::Options inFolder(const std::string& workDir, const std::vector<std::string>& env = {});

// One Xvfb, one viewer in its own working folder, and an X connection to drive the viewer's window.
class ViewerSession {
public:
    struct Options {
        std::vector<std::string> extraArgs;
        bool withTemplate = true;           // copy the texture template into the working folder
        std::string templateBytes;          // when not empty, written as the template instead
        std::string workDir;                // run here instead of a fresh folder; nothing is copied
        std::string viewer;                 // when not empty, run this program instead of the built one
        bool templateIsFolder = false;      // a folder where the template would be
        bool windowManager = false;         // openbox manages the window, which can then be minimised
        std::vector<std::string> env;       // the viewer's environment beside DISPLAY ("NAME=value")
    };

    ViewerSession() : ViewerSession(Options()) {}
    explicit ViewerSession(const Options& options);
    ~ViewerSession();

    bool ok() const { return viewer.started(); }
    subprocess::Process& process() { return viewer; }
    const std::string& workDir() const { return dir; }
    const std::string& display() const { return xvfb.display(); }

    // Waits for the viewer's window (titled with the program's path) to be mapped; true when found.
    bool waitForWindow(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Asks the window manager to minimise the window; true once the window is iconic.
    bool iconify(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Maps a minimised window again; true once it is viewable.
    bool restore(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    XWindow window() const { return win; }
    void windowSize(int& w, int& h);

    Screenshot screenshot();
    // Takes screenshots until the predicate holds; the last picture is returned either way.
    Screenshot waitForPicture(const std::function<bool(const Screenshot&)>& predicate,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The frame-rate figure shows a measured value from the second second on: waits for the top
    // `rows` rows to change from what they show now, the first picture that differs.
    Screenshot waitForRateChange(int rows);

    // True once the viewer has handled every event sent to it so far (its callbacks have run):
    // GLFW answers a window manager's ping in the order of its events. False when it does not
    // answer in time or has ended.
    bool handled(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // True once the viewer has also drawn a frame after those events: a screenshot now shows them.
    bool drawn(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Press and release, handled by the viewer when this returns; the next press of the key
    // is stamped later, as a real one would be.
    void pressKey(XKeySym key);
    void moveMouse(int x, int y);       // window coordinates
    void mouseButton(int button, bool press);
    // Press at `from`, move in `steps` equal steps to `to`, release (button 1 left, 3 right);
    // handled by the viewer when this returns.
    void drag(int button, int fromX, int fromY, int toX, int toY, int steps = 10);
    void resize(int w, int h);
    void sendDeleteMessage();           // what a window manager sends for the close button
    void sync();

private:
    bool startWindowManager();
    // The X server's clock in its milliseconds.
    unsigned long serverTime();

    XvfbServer xvfb;
    TempDir work;
    std::string dir;
    std::string program;                // the viewer's path, its window's title
    subprocess::Process windowManager;
    subprocess::Process viewer;
    _XDisplay* dpy = nullptr;
    XWindow win = 0;
    XWindow clockWindow = 0;            // ours, unmapped: its property changes carry the time
    long pings = 0;
};

// Path of the built viewer and of the texture template the build draws.
std::string viewerPath();
std::string templatePath();

}  // namespace testsupport
