// Starts and stops private Xvfb servers for the gl and e2e tests and the benchmarks.
#include "tests/support/Xvfb.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace testsupport {

XvfbServer::XvfbServer(int width, int height)
{
    // The server writes to the descriptor it is named; the reading end stays ours.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    fcntl(fds[1], F_SETFD, 0);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    subprocess::Options options;
    options.out = options.err = subprocess::Stream::Dropped;
    options.ownGroup = true;
    // A server told to stop removes its lock file and socket in /tmp; one killed leaves them.
    options.deathSignal = SIGTERM;
    server = subprocess::Process({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                  "tcp", "-noreset"},
                                 options);
    close(fds[1]);
    if (!server.started()) {
        close(fds[0]);
        return;
    }

    // Xvfb writes the display number it chose, then a line feed, once it accepts clients.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) { stop(); return; }
    displayNumber = number;

    std::string candidate = ":" + number;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Display* d = XOpenDisplay(candidate.c_str())) {
            XCloseDisplay(d);
            name = candidate;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
}

XvfbServer::~XvfbServer()
{
    stop();
}

void XvfbServer::stop()
{
    if (!server.started()) return;
    server.kill(SIGTERM);
    if (server.wait(std::chrono::seconds(10)).code == -1 && !displayNumber.empty()) {
        // Killed: a server that chose its display through -displayfd keeps no lock file; the
        // socket it bound was still its own until it was reaped, so no other server owns it yet.
        std::remove(("/tmp/.X11-unix/X" + displayNumber).c_str());
    }
    server = subprocess::Process();
    name.clear();
}

std::unique_ptr<XvfbServer> startDisplayForThisProgram()
{
    auto server = std::make_unique<XvfbServer>();
    if (!server->ok()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return nullptr;
    }
    setenv("DISPLAY", server->display().c_str(), 1);
    return server;
}

}  // namespace testsupport
