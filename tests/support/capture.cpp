// viewer_capture OUT.png: runs the viewer from the current folder on a private Xvfb, saves a
// screenshot of its window, then closes it through its close button as a window manager would.
#include "tests/support/XSession.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace std::chrono_literals;
    if (argc != 2) {
        std::cerr << "usage: viewer_capture OUT.png\n";
        return 2;
    }
    testsupport::ViewerSession::Options options;
    options.workDir = std::filesystem::current_path().string();
    testsupport::ViewerSession session(options);
    if (!session.ok() || !session.waitForWindow()) {
        std::cerr << "viewer_capture: the viewer's window did not appear\n"
                  << session.process().output() << session.process().errors();
        return 1;
    }
    // The saved picture shows a measured frame rate, not the figure of the first second.
    session.drawn();
    testsupport::Screenshot shot = session.waitForRateChange(20);
    bool saved = shot.writePng(argv[1]);
    session.sendDeleteMessage();
    int code = session.process().wait(20s).code;
    std::cout << session.process().output();
    std::cerr << session.process().errors();
    if (!saved) {
        std::cerr << "viewer_capture: could not write " << argv[1] << "\n";
        return 1;
    }
    return code;
}
