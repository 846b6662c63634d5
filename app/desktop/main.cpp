// The viewer on the desktop: the command line, the viewer object, and the frame loop around it.
#include "app/desktop/DesktopViewer.h"
#include "app/cli/CommandLine.h"
#include "app/viewer/Options.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <exception>
#include <iostream>
#include <new>
#include <thread>

namespace {

// When the monitor does not say (a virtual screen may report 0).
const int DEFAULT_REFRESH_RATE = 60;

// The visible viewer draws no faster than the monitor shows, also where the swap interval does not
// throttle (Xvfb has no vertical blank): a frame the monitor never shows only costs processor time.
double refreshPeriod()
{
    const GLFWvidmode* mode = nullptr;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) mode = glfwGetVideoMode(monitor);
    return 1.0 / (mode && mode->refreshRate > 0 ? mode->refreshRate : DEFAULT_REFRESH_RATE);
}

int run(const ViewerOptions& options, const char* title)
{
    // With --frames or --screenshot the run ends by itself; the screenshot is of the last frame.
    const bool hidden = !options.screenshot.empty();
    const int frameLimit = options.frames > 0 ? options.frames : hidden ? 1 : 0;
    int framesDrawn = 0;
    // What --frames reports: each frame from its start to its swap, without the pacing between.
    double frameTime = 0;
    bool screenshotSaved = !hidden;
    {
        DesktopViewer viewer(options, title);
        if (!viewer.ok()) return viewer.exitCode();
        glfwSwapInterval(1);
        const double period = refreshPeriod();
        double nextFrame = glfwGetTime();
        while (!viewer.closing()) {
            // Nothing of a hidden window is seen: sleep until the event that may show it again.
            if (viewer.resting()) {
                glfwWaitEvents();
                continue;
            }
            const bool last = frameLimit > 0 && framesDrawn + 1 == frameLimit;
            if (last && hidden) viewer.core().requestScreenshot(options.screenshot);
            const double frameStart = glfwGetTime();
            viewer.frame();
            frameTime += glfwGetTime() - frameStart;
            ++framesDrawn;
            if (last) {
                screenshotSaved = !hidden || viewer.core().screenshotSaved();
                break;
            }
            if (!hidden) {
                // A late frame is followed by the next at once, never by a burst of catching up.
                // Events that come meanwhile wait for the poll just before the frame that shows them.
                nextFrame = std::max(nextFrame + period, glfwGetTime());
                std::this_thread::sleep_for(std::chrono::duration<double>(nextFrame - glfwGetTime()));
            }
            glfwPollEvents();
        }
    }
    if (options.frames > 0 && framesDrawn > 0) {
        std::cout << "Average frame time: " << std::fixed << std::setprecision(3) << frameTime * 1000.0 / framesDrawn
                  << " ms over " << framesDrawn << " frames" << std::endl;
    }
    std::cout << "Terminate program" << std::endl;
    return screenshotSaved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    ViewerOptions options;
    if (std::optional<int> exitCode = parseOptions(argc, argv, options, std::cout, std::cerr)) return *exitCode;
    // What the viewer does not handle where it happens (the sphere's own allocations are handled
    // there) ends the run with one line, the window and GL objects released on the way out.
    try {
        return run(options, argv[0]);
    } catch (const std::bad_alloc&) {
        std::cerr << "[ERROR] Not enough memory" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "[ERROR] " << icosphere::cli::printable(e.what()) << std::endl;
    } catch (...) {
        std::cerr << "[ERROR] The viewer failed" << std::endl;
    }
    return 1;
}
