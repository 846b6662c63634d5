// A private X server for one test: Xvfb on a display number it picks for itself.
#pragma once

#include "tests/support/Process.h"

#include <memory>
#include <string>

namespace testsupport {

class XvfbServer {
public:
    // Starts Xvfb with one screen of the given size; ok() tells whether it came up.
    // The server ends with the test process even when the test crashes, and leaves nothing in
    // the system's temporary folder.
    explicit XvfbServer(int width = 1280, int height = 1024);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return !name.empty(); }
    const std::string& display() const { return name; }   // for example ":42"

private:
    // Asks the server to end (it then removes its socket), kills it if it does not.
    void stop();

    subprocess::Process server;
    std::string name;
    std::string displayNumber;   // the server's, once it has said
};

// A server for this whole program, DISPLAY pointing at it (for GLFW and every child); null, once
// standard error has said so, when it does not come up.
std::unique_ptr<XvfbServer> startDisplayForThisProgram();

}  // namespace testsupport
