// icosphere-export (or any program) run as a process by the export tests: its exit, its output,
// and the files of a folder by content hash, to tell what a run changed.
#pragma once

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace exporttest {

using Args = std::vector<std::string>;

struct Result {
    int code = -1;     // the exit code, or 128 + the signal that ended the process
    int signal = 0;    // the signal that ended it, 0 if it exited
    std::string out, err;
};

// A program (looked up on PATH) running with stdout and stderr caught in files of a folder of
// its own, or stdout on a descriptor the caller gives.
class Process {
public:
    explicit Process(const Args& args, int stdoutFd = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        else posix_spawn_file_actions_addopen(&actions, 1, outPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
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
        if (pid > 0 && waitpid(pid, &status, 0) == pid) {
            r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + r.signal;
        }
        pid = -1;
        r.out = testsupport::fileBytes(outPath());
        r.err = testsupport::fileBytes(errPath());
        return r;
    }

private:
    std::string outPath() const { return capture.path("stdout"); }
    std::string errPath() const { return capture.path("stderr"); }

    testsupport::TempDir capture;
    pid_t pid = -1;
};

inline Result run(const Args& args) { return Process(args).wait(); }

inline Args exportCommand(const Args& options)
{
    Args args = {ICOSPHERE_EXPORT};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

inline Result exportSphere(const Args& options) { return run(exportCommand(options)); }

inline std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

inline size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// Every entry of a folder by name: the hash of a regular file's bytes, or what else it is.
using Snapshot = std::map<std::string, std::string>;
inline Snapshot snapshot(const std::string& dir)
{
    Snapshot s;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (entry.is_symlink()) s[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) s[name] = std::to_string(std::hash<std::string>()(testsupport::fileBytes(entry.path())));
        else s[name] = "not a regular file";
    }
    return s;
}

}  // namespace exporttest
