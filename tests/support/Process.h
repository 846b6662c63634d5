// The one way the tests and the benchmarks run a program: as a fresh process, with how it ended,
// what it printed, how long it ran and the memory it peaked at.
//
// How a child ended, everywhere: Result::code is its exit code, or 128 + the signal when a signal
// ended it (as a shell says it; Result::signal then names the signal, 0 otherwise), or -1 when it
// never ran or did not end in the time it was given (it is then killed).
#pragma once

#include "tests/support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace subprocess {

using Args = std::vector<std::string>;

// Where one of the child's standard streams goes: caught in a file of the process's own (read
// into the Result, so a child that prints much never waits on a pipe), shared with this program,
// or thrown away. Its standard input is always /dev/null.
enum class Stream { Caught, Shared, Dropped };

struct Options {
    std::string workDir;            // where it runs; this program's folder when empty
    std::vector<std::string> env;   // "NAME=value" sets NAME, "NAME=" removes it; the rest is ours
    Stream out = Stream::Caught, err = Stream::Caught;
    int stdoutFd = -1;              // when not -1, standard output goes to this descriptor
    bool ownGroup = false;          // a process group of its own, killed with it
    int deathSignal = 0;            // when not 0, sent to the child should this program end first
};

struct Result {
    int code = -1;        // see the top of this file
    int signal = 0;       // the signal that ended it, 0 if it exited
    std::string out, err; // what it printed on a caught stream
    double seconds = 0;   // from the spawn to its end
    double peakMB = 0;    // its peak resident memory (ru_maxrss)
    bool ok() const { return code == 0; }
};

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// wait4 for the child; once it has ended, how (see the top of this file), its time since `spawned`
// and its peak memory.
inline pid_t reapChild(pid_t pid, int flags, std::chrono::steady_clock::time_point spawned, Result& result)
{
    int status = 0;
    struct rusage usage;
    const pid_t r = wait4(pid, &status, flags, &usage);
    if (r != pid) return r;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - spawned).count();
    result.peakMB = double(usage.ru_maxrss) / 1024;   // kilobytes on Linux
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + result.signal;
    return r;
}

// args[0], looked up on PATH, running until it is waited for or this object ends (which kills it).
class Process {
public:
    Process() = default;   // no process
    explicit Process(const Args& args, Stream out = Stream::Caught, Stream err = Stream::Caught)
    {
        Options o;
        o.out = out;
        o.err = err;
        start(args, o);
    }
    // Standard output to a descriptor the caller holds; standard error caught.
    Process(const Args& args, int stdoutFd)
    {
        Options o;
        o.stdoutFd = stdoutFd;
        start(args, o);
    }
    Process(const Args& args, const Options& options) { start(args, options); }
    ~Process() { end(); }
    Process(Process&& o) noexcept { *this = std::move(o); }
    Process& operator=(Process&& o) noexcept
    {
        if (this == &o) return *this;
        end();
        capture = std::move(o.capture);
        spawned = o.spawned;
        pid = std::exchange(o.pid, -1);
        group = o.group;
        finished = std::exchange(o.finished, false);
        result = std::move(o.result);
        for (int i = 0; i < 2; ++i) caught[i] = std::move(o.caught[i]);
        return *this;
    }

    // False when the program could not be run.
    bool started() const { return pid > 0; }
    pid_t id() const { return pid; }
    void kill(int signalNumber)
    {
        if (pid <= 0 || finished) return;
        if (group) ::kill(-pid, signalNumber);
        ::kill(pid, signalNumber);
    }

    // Whether it still runs; once it has ended, wait() returns at once.
    bool running() { return pid > 0 && !finished && !reap(WNOHANG); }

    // Waits for the end.
    Result wait()
    {
        while (pid > 0 && !finished && !reap(0)) {}
        return collect();
    }
    // Waits at most `timeout`, then kills it (code -1).
    Result wait(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (running()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(SIGKILL);
                wait();
                result.code = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return collect();
    }

    // What came so far on a caught standard output, and standard error.
    const std::string& output() { return read(0); }
    const std::string& errors() { return read(1); }
    std::vector<std::string> outputLines() { return linesOf(output()); }
    std::vector<std::string> errorLines() { return linesOf(errors()); }
    // True once a caught stream holds the text, false when it has not come in time or the child
    // has ended without it.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout) { return waitFor(0, text, timeout); }
    bool waitForError(const std::string& text, std::chrono::milliseconds timeout) { return waitFor(1, text, timeout); }

    // Processor time the child has used so far, user and system, all its threads; -1 when gone.
    double cpuSeconds() const
    {
        if (pid <= 0 || finished) return -1;
        // Fields 14 and 15 of /proc/<pid>/stat, after the command name in parentheses, in clock ticks.
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const size_t close = text.rfind(')');
        if (close == std::string::npos) return -1;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        for (int i = 3; i < 14 && fields >> field; ++i) {}
        long long user = 0, system = 0;
        if (!(fields >> user >> system)) return -1;
        return double(user + system) / double(sysconf(_SC_CLK_TCK));
    }

private:
    void start(const Args& args, const Options& o)
    {
        const bool catchOut = o.out == Stream::Caught && o.stdoutFd < 0, catchErr = o.err == Stream::Caught;
        if (catchOut || catchErr) capture = std::make_unique<testsupport::TempDir>();
        // Everything the child needs is made here: after a fork only async-signal-safe calls.
        const std::string outPath = catchOut ? capture->path("stdout") : std::string("/dev/null");
        const std::string errPath = catchErr ? capture->path("stderr") : std::string("/dev/null");
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) envStrings.push_back(*e);
        for (const std::string& entry : o.env) {
            const std::string key = entry.substr(0, entry.find('=') + 1);
            for (size_t i = 0; i < envStrings.size();) {
                if (envStrings[i].compare(0, key.size(), key) == 0) envStrings.erase(envStrings.begin() + long(i));
                else ++i;
            }
            if (entry.size() > key.size()) envStrings.push_back(entry);
        }
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        group = o.ownGroup;
        spawned = std::chrono::steady_clock::now();
        if (o.deathSignal) forkChild(argv, envp, o, outPath, errPath);
        else spawnChild(argv, envp, o, outPath, errPath);
    }

    // posix_spawn costs the same for a parent of any size, which the benchmarks' figures rely on.
    void spawnChild(std::vector<char*>& argv, std::vector<char*>& envp, const Options& o, const std::string& outPath,
                    const std::string& errPath)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (o.ownGroup) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (o.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, o.stdoutFd, 1);
        else if (o.out != Stream::Shared) posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o.err != Stream::Shared) posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!o.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, o.workDir.c_str());
        if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    // A death signal needs prctl in the child, which posix_spawn cannot do.
    void forkChild(std::vector<char*>& argv, std::vector<char*>& envp, const Options& o, const std::string& outPath,
                   const std::string& errPath)
    {
        // Closed by a successful exec; an errno on it says the program did not start.
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) return;
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            close(report[0]);
            if (o.ownGroup) setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, o.deathSignal);
            if (getppid() != parent) _exit(127);   // the parent ended before the death signal was set
            const auto redirect = [](int fd, const char* path, int flags) {
                const int opened = open(path, flags, 0644);
                if (opened >= 0 && opened != fd) {
                    dup2(opened, fd);
                    close(opened);
                }
            };
            redirect(0, "/dev/null", O_RDONLY);
            if (o.stdoutFd >= 0) dup2(o.stdoutFd, 1);
            else if (o.out != Stream::Shared) redirect(1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
            if (o.err != Stream::Shared) redirect(2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
            if (o.workDir.empty() || chdir(o.workDir.c_str()) == 0) execvpe(argv[0], argv.data(), envp.data());
            const int error = errno;
            (void)!write(report[1], &error, sizeof error);
            _exit(127);
        }
        close(report[1]);
        int error = 0;
        ssize_t got;
        while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
        close(report[0]);
        if (pid > 0 && got > 0) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
            pid = -1;
        }
        if (pid < 0) pid = -1;
    }

    // True once the child has ended (and is reaped), its code and figures in `result`.
    bool reap(int flags)
    {
        const pid_t r = reapChild(pid, flags, spawned, result);
        if (r == 0 || (r < 0 && errno == EINTR)) return false;
        finished = true;
        return true;
    }

    Result collect()
    {
        result.out = output();
        result.err = errors();
        return result;
    }

    const std::string& read(int stream)
    {
        if (capture) {
            std::ifstream in(capture->path(stream ? "stderr" : "stdout"), std::ios::binary);
            in.seekg(std::streamoff(caught[stream].size()));
            if (in) caught[stream].append(std::istreambuf_iterator<char>(in), {});
        }
        return caught[stream];
    }

    bool waitFor(int stream, const std::string& text, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const bool alive = running();
            if (read(stream).find(text) != std::string::npos) return true;
            // Once the child has ended nothing more will come.
            if (!alive || std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void end()
    {
        if (pid > 0 && !finished) {
            kill(SIGKILL);
            wait();
        }
        capture.reset();
    }

    std::unique_ptr<testsupport::TempDir> capture;   // the caught streams' files
    std::chrono::steady_clock::time_point spawned;
    pid_t pid = -1;
    bool group = false;
    bool finished = false;
    Result result;
    std::string caught[2];   // what was read of the caught files so far
};

inline Result run(const Args& args, Stream out = Stream::Caught, Stream err = Stream::Caught)
{
    return Process(args, out, err).wait();
}

// Runs body() in a copy of this process made by fork, for a test whose child must give up its
// user or die of a signal; the child ends with what body returns.
template <typename Body>
Result runForked(Body body)
{
    Result result;
    const auto spawned = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    if (pid > 0)
        while (reapChild(pid, 0, spawned, result) < 0 && errno == EINTR) {}
    return result;
}

}  // namespace subprocess
