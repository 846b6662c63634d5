// Programs run as fresh processes by the tests and the benchmarks: how they ended, what they
// printed, how long they ran and the memory they peaked at.
#pragma once

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace subprocess {

using Args = std::vector<std::string>;

// Where one of the child's standard streams goes: caught in a file of the process's own (read
// into the Result, so a child that prints much never waits on a pipe), shared with this program,
// or thrown away.
enum class Stream { Caught, Shared, Dropped };

struct Result {
    int code = -1;        // the exit code, or 128 + the signal that ended the process; -1 if it never ran
    int signal = 0;       // the signal that ended it, 0 if it exited
    std::string out, err; // what it printed on a caught stream
    double seconds = 0;   // from the spawn to its end
    double peakMB = 0;    // its peak resident memory (ru_maxrss)
    bool ok() const { return code == 0; }
};

// args[0], looked up on PATH, running until wait() or the end of this object (which kills it).
class Process {
public:
    explicit Process(const Args& args, Stream out = Stream::Caught, Stream err = Stream::Caught)
    {
        start(args, out, err, -1);
    }
    // Standard output to a descriptor the caller holds; standard error caught.
    Process(const Args& args, int stdoutFd) { start(args, Stream::Caught, Stream::Caught, stdoutFd); }
    ~Process()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid > 0; }
    void kill(int signalNumber) { ::kill(pid, signalNumber); }

    Result wait()
    {
        Result r;
        int status = 0;
        struct rusage usage;
        if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
            r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - spawned).count();
            r.peakMB = double(usage.ru_maxrss) / 1024;   // kilobytes on Linux
            r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + r.signal;
        }
        pid = -1;
        if (capture) {
            r.out = testsupport::fileBytes(capture->path("stdout"));
            r.err = testsupport::fileBytes(capture->path("stderr"));
        }
        return r;
    }

private:
    void start(const Args& args, Stream out, Stream err, int stdoutFd)
    {
        if ((out == Stream::Caught && stdoutFd < 0) || err == Stream::Caught)
            capture = std::make_unique<testsupport::TempDir>();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const auto direct = [&](int fd, Stream stream, const char* name) {
            if (stream == Stream::Caught)
                posix_spawn_file_actions_addopen(&actions, fd, capture->path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            else if (stream == Stream::Dropped)
                posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
        };
        if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        else direct(1, out, "stdout");
        direct(2, err, "stderr");
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        spawned = std::chrono::steady_clock::now();
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    std::unique_ptr<testsupport::TempDir> capture;   // the caught streams' files
    std::chrono::steady_clock::time_point spawned;
    pid_t pid = -1;
};

inline Result run(const Args& args, Stream out = Stream::Caught, Stream err = Stream::Caught)
{
    return Process(args, out, err).wait();
}

}  // namespace subprocess
