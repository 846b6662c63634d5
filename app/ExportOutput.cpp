// The exporter's output files: a handler may run at any point, so the temporary paths are fixed
// before it is installed and live in plain globals it can read.
#include "app/ExportOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace icosphere {

namespace {

// Lets an export write several files and put them in place only when all are complete. The calls
// go in order: add() for each target, write() for each index, then commit(). The index given to
// write() is the order of the add() calls and links the global temporary paths with the object's
// own targets and existed lists. Since the paths are shared by the whole process, only one
// OutputFiles can be in use at a time.
const int MAX_FILES = 3;
std::string tempPaths[MAX_FILES];
volatile sig_atomic_t tempCount = 0;

void removeTempFiles()
{
    for (int i = 0; i < tempCount; ++i) unlink(tempPaths[i].c_str());
    tempCount = 0;
}

extern "C" void onTerminatingSignal(int signalNumber)
{
    removeTempFiles();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void removeOutputFilesOnSignals()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, onTerminatingSignal);
}

OutputFiles::~OutputFiles()
{
    removeTempFiles();
}

// For "out/a.obj" in process 42 the first name tried is "out/.a.obj.42-0.tmp". Staying in the
// target's folder keeps the later rename within one file system.
bool OutputFiles::add(const std::string& target)
{
    const std::string prefix = folderOf(target) + "/." + baseNameOf(target) + "." + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = prefix + "-" + std::to_string(attempt) + ".tmp";
        // O_EXCL makes open fail if the name is taken, so no existing file is overwritten. Only
        // that failure moves on to the next number; any other ends the loop.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            // The path is stored before the count goes up, so a signal between the two lines does
            // not make the handler read an unfinished entry.
            tempPaths[tempCount] = temp;
            tempCount = tempCount + 1;
            struct stat info;
            existed.push_back(lstat(target.c_str(), &info) == 0);
            targets.push_back(target);
            return true;
        }
        if (errno != EEXIST) break;
    }
    reason = "cannot create a file in '" + folderOf(target) + "': " + std::strerror(errno);
    return false;
}

void OutputFiles::open(int i, std::ofstream& out)
{
    errno = 0;
    out.open(tempPaths[i], std::ios::binary | std::ios::trunc);
}

bool OutputFiles::finish(int i, std::ofstream& out, bool written)
{
    // Closing flushes the last buffered bytes, so a full disk may show only here; the stream is
    // therefore tested after it.
    out.close();
    if (!written || !out) {
        reason = "cannot write '" + targets[size_t(i)] + "': " + (errno ? std::strerror(errno) : "write failed");
        return false;
    }
    return true;
}

bool OutputFiles::commit()
{
    // On a failed rename tempCount stays as it is, and the destructor removes the temporary files
    // that are left.
    for (int i = 0; i < tempCount; ++i) {
        if (std::rename(tempPaths[i].c_str(), targets[size_t(i)].c_str()) != 0) {
            reason = "cannot rename to '" + targets[size_t(i)] + "': " + std::strerror(errno);
            // Files this run made go again; one that replaced an older file stays, since
            // removing it would lose that file too.
            for (int done = 0; done < i; ++done)
                if (!existed[size_t(done)]) unlink(targets[size_t(done)].c_str());
            return false;
        }
    }
    tempCount = 0;
    return true;
}

}  // namespace icosphere
