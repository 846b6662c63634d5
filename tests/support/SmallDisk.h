// A small file system of a test's own, for full disks: a tmpfs mounted in a private mount
// namespace that a child process holds, reached through /proc/<pid>/root. Nothing outside the
// test sees it, and it goes with the child.
#pragma once

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(int kilobytes)
    {
        const std::string script = "mount -t tmpfs -o size=" + std::to_string(kilobytes) +
                                   "k tmpfs \"$0\" && echo ready && exec sleep 1000000";
        // A user namespace where one may be made; root without one where the system forbids it.
        for (bool ownUsers : {true, false}) {
            std::vector<std::string> args = {"unshare", "--mount"};
            if (ownUsers) args.push_back("--map-root-user");
            args.insert(args.end(), {"sh", "-c", script, mountPoint.path()});
            if (start(args)) return;
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // False where no namespace could be made (no unshare, or neither user namespaces nor root).
    bool ready() const { return child.started(); }

    // A path in the small file system, as any process sees it.
    std::string path(const std::string& name = "") const
    {
        return "/proc/" + std::to_string(child.id()) + "/root" + mountPoint.path() + (name.empty() ? "" : "/" + name);
    }

    // Fills what is left of the disk with the file "filler", to the last byte.
    void fill() const
    {
        const int fd = open(path("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        static const char block[4096] = {};
        for (size_t size = sizeof block; size > 0; size /= 2)
            while (write(fd, block, size) == ssize_t(size)) {
            }
        close(fd);
    }

private:
    bool start(const std::vector<std::string>& args)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        subprocess::Options options;
        options.stdoutFd = ends[1];
        options.err = subprocess::Stream::Dropped;
        child = subprocess::Process(args, options);
        close(ends[1]);
        // The child says "ready" once the disk is mounted, or ends without a word.
        std::string said;
        char c;
        while (child.started() && said != "ready\n" && read(ends[0], &c, 1) == 1) said += c;
        close(ends[0]);
        if (said != "ready\n") child = subprocess::Process();
        return child.started();
    }

    TempDir mountPoint;
    subprocess::Process child;   // ends (killed) with this object
};

}  // namespace testsupport
