// A private X server for one test: Xvfb on a display number it picks for itself.
#pragma once

#include <string>
#include <sys/types.h>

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

    pid_t pid = -1;
    std::string name;
    std::string displayNumber;   // the server's, once it has said
};

// Kills a child and its process group, then reaps it; safe to call on -1.
void killAndReap(pid_t pid);

}  // namespace testsupport
