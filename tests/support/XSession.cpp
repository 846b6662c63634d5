// Process, folder and X11 plumbing for the end-to-end tests.
#include "tests/support/XSession.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string viewerPath() { return ICOSPHERE_VIEWER; }
std::string templatePath() { return ICOSPHERE_TEMPLATE; }

subprocess::Options inFolder(const std::string& workDir, const std::vector<std::string>& env)
{
    subprocess::Options options;
    options.workDir = workDir;
    options.env = env;
    options.ownGroup = true;
    options.deathSignal = SIGKILL;
    return options;
}

// --- ViewerSession --------------------------------------------------------------------------

namespace {

// Xlib's default handler ends the process. A request can fail for a moment, a screenshot while a
// window manager maps the window again for one: the call then returns nothing and is retried.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The first viewable window named title at or below w, depth first: a window manager puts the
// viewer's window inside a frame of its own.
Window findViewable(Display* dpy, Window w, const std::string& title)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return 0;
    char* name = nullptr;
    bool match = XFetchName(dpy, w, &name) && name && title == name;
    if (name) XFree(name);
    if (match) return w;
    Window root, parent, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) found = findViewable(dpy, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

ViewerSession::ViewerSession(const Options& options)
    : dir(options.workDir.empty() ? work.path() : options.workDir)
{
    if (!xvfb.ok() || dir.empty()) return;
    if (options.workDir.empty()) {
        fs::path texture = fs::path(dir) / "icosahedron_template1.bmp";
        if (options.templateIsFolder) {
            if (!fs::create_directory(texture)) return;
        } else if (!options.templateBytes.empty()) {
            std::ofstream(texture, std::ios::binary) << options.templateBytes;
        } else if (options.withTemplate) {
            std::error_code ec;
            fs::copy_file(templatePath(), texture, ec);
            if (ec) return;
        }
    }
    XSetErrorHandler(ignoreXError);
    dpy = XOpenDisplay(xvfb.display().c_str());
    if (!dpy) return;
    // Answers to pings come to the root window.
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    clockWindow = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(dpy, clockWindow, PropertyChangeMask);
    if (options.windowManager && !startWindowManager()) return;
    program = options.viewer.empty() ? viewerPath() : options.viewer;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), options.extraArgs.begin(), options.extraArgs.end());
    std::vector<std::string> env = options.env;
    env.push_back("DISPLAY=" + xvfb.display());
    viewer = subprocess::Process(argv, inFolder(dir, env));
}

bool ViewerSession::startWindowManager()
{
    // Openbox manages no window before its start-up is over, and that start-up reads every font
    // of the system through fontconfig: on a machine whose font cache was never built (a fresh
    // root) it scans them all before the viewer's window can appear. Its fonts here are the one
    // family the set-up installs, cached in the test's folder, and the viewer starts only once
    // openbox runs its start-up command, after the start-up is over.
    const fs::path fonts = fs::path(dir) / "openbox-fonts.conf";
    std::ofstream(fonts) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                            "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                            "  <cachedir>" << (fs::path(dir) / "fontconfig").string() << "</cachedir>\n</fontconfig>\n";
    const fs::path ready = fs::path(dir) / "openbox-started";
    // Its settings and caches go to the test's folder, not to the user's.
    windowManager = subprocess::Process({"/usr/bin/openbox", "--sm-disable", "--startup", "/usr/bin/touch " + ready.string()},
                                        inFolder(dir, {"DISPLAY=" + xvfb.display(), "HOME=" + dir, "XDG_CONFIG_HOME=" + dir,
                                                       "XDG_CACHE_HOME=" + dir, "FONTCONFIG_FILE=" + fonts.string()}));
    if (!windowManager.started()) return false;
    // A window manager announces itself on the root window once it manages windows.
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline && windowManager.running()) {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        bool announced = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type,
                                            &format, &count, &after, &data) == Success && count == 1;
        if (data) XFree(data);
        std::error_code ignored;
        if (announced && fs::exists(ready, ignored)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

ViewerSession::~ViewerSession()
{
    if (dpy) XCloseDisplay(dpy);
    // The viewer goes first (its Process's destructor), then the server.
}

bool ViewerSession::waitForWindow(std::chrono::milliseconds timeout)
{
    if (!dpy) return false;
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        win = findViewable(dpy, DefaultRootWindow(dpy), program);
        if (win) return true;
        if (!viewer.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool ViewerSession::iconify(std::chrono::milliseconds timeout)
{
    XIconifyWindow(dpy, win, DefaultScreen(dpy));
    sync();
    // The window manager says so in WM_STATE, the property GLFW watches for the same news.
    Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        bool iconic = XGetWindowProperty(dpy, win, wmState, 0, 1, False, wmState, &type, &format, &count, &after,
                                         &data) == Success &&
                      count == 1 && format == 32 && *reinterpret_cast<long*>(data) == IconicState;
        if (data) XFree(data);
        if (iconic) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool ViewerSession::restore(std::chrono::milliseconds timeout)
{
    XMapRaised(dpy, win);
    sync();
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, win, &a) && a.map_state == IsViewable) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void ViewerSession::windowSize(int& w, int& h)
{
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, win, &a);
    w = a.width;
    h = a.height;
}

Screenshot ViewerSession::screenshot()
{
    Screenshot p;
    if (!dpy || !win) return p;
    int w, h;
    windowSize(w, h);
    XImage* image = XGetImage(dpy, win, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return p;
    p.width = w;
    p.height = h;
    p.rgb.resize(size_t(w) * h * 3);
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) { mask >>= 1; ++shift; }
        return uint8_t(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned long px = XGetPixel(image, x, y);
            uint8_t* out = &p.rgb[(size_t(y) * w + x) * 3];
            out[0] = channel(px, image->red_mask);
            out[1] = channel(px, image->green_mask);
            out[2] = channel(px, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return p;
}

Screenshot ViewerSession::waitForPicture(const std::function<bool(const Screenshot&)>& predicate,
                                      std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    Screenshot p = screenshot();
    while (!predicate(p) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // between looks
        p = screenshot();
    }
    return p;
}

Screenshot ViewerSession::waitForRateChange(int rows)
{
    auto topRows = [rows](const Screenshot& p) {
        const long end = std::min<long>(long(p.rgb.size()), long(rows) * p.width * 3);
        return std::vector<uint8_t>(p.rgb.begin(), p.rgb.begin() + end);
    };
    const std::vector<uint8_t> first = topRows(screenshot());
    return waitForPicture([&](const Screenshot& p) { return topRows(p) != first; });
}

bool ViewerSession::handled(std::chrono::milliseconds timeout)
{
    if (!dpy || !win) return false;
    // GLFW sends a _NET_WM_PING back to the root window as it handles it, after every event
    // queued before it.
    const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    const long token = ++pings;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(ping);
    e.xclient.data.l[1] = token;   // in the time stamp's place, which comes back unchanged
    e.xclient.data.l[2] = long(win);
    XSendEvent(dpy, win, False, NoEventMask, &e);
    XFlush(dpy);

    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        while (XPending(dpy)) {
            XEvent reply;
            XNextEvent(dpy, &reply);   // everything else that comes to the root is of no interest
            if (reply.type == ClientMessage && reply.xclient.data.l[0] == long(ping) &&
                reply.xclient.data.l[1] == token)
                return true;
        }
        if (!viewer.running()) return false;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 20);
    }
    return false;
}

bool ViewerSession::drawn(std::chrono::milliseconds timeout)
{
    // The frame loop draws between two rounds of events: the second answer comes after a frame.
    return handled(timeout) && handled(timeout);
}

unsigned long ViewerSession::serverTime()
{
    XChangeProperty(dpy, clockWindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent e;
    XWindowEvent(dpy, clockWindow, PropertyChangeMask, &e);
    return e.xproperty.time;
}

void ViewerSession::sync()
{
    XSync(dpy, False);
}

void ViewerSession::pressKey(XKeySym key)
{
    // Without a window manager the focus must be given explicitly.
    XSetInputFocus(dpy, win, RevertToPointerRoot, CurrentTime);
    KeyCode code = XKeysymToKeycode(dpy, key);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    const unsigned long pressed = serverTime();   // no earlier than the press's stamp
    handled();
    // GLFW drops a press stamped no later than the key's last press, as a duplicate.
    while (serverTime() <= pressed) std::this_thread::yield();
}

void ViewerSession::moveMouse(int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(dpy, win, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rootX, rootY, CurrentTime);
    sync();
}

void ViewerSession::mouseButton(int button, bool press)
{
    XTestFakeButtonEvent(dpy, unsigned(button), press ? True : False, CurrentTime);
    sync();
}

void ViewerSession::drag(int button, int fromX, int fromY, int toX, int toY, int steps)
{
    moveMouse(fromX, fromY);
    mouseButton(button, true);
    // The viewer reads the cursor's position as it handles the press: no motion before that.
    handled();
    for (int i = 1; i <= steps; ++i)
        moveMouse(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    mouseButton(button, false);
    handled();
}

void ViewerSession::resize(int w, int h)
{
    XResizeWindow(dpy, win, unsigned(w), unsigned(h));
    sync();
}

void ViewerSession::sendDeleteMessage()
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, win, False, NoEventMask, &e);
    sync();
}

}  // namespace testsupport
