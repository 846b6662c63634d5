// Opening an outside file for reading only when it is a regular file, never blocking on the way.
#include "image/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace icosphere {

namespace imagefiles {

namespace {

const char* notRegularReason(mode_t mode)
{
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "It is a directory, not a regular file.";
    if (S_ISFIFO(mode)) return "It is a named pipe, not a regular file.";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a regular file.";
    return "It is not a regular file.";
}

}  // namespace

OpenedFile openRegularFile(const char* fileName)
{
    OpenedFile opened;
    // A FIFO opened without O_NONBLOCK waits for a writer; a regular file, the only kind kept,
    // goes back to blocking reads.
    const int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return opened;
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return opened;
    }
    opened.notRegular = notRegularReason(status.st_mode);
    if (opened.notRegular) {
        ::close(fd);
        return opened;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.fd = fd;
    opened.size = std::uint64_t(status.st_size);
    return opened;
}

}  // namespace imagefiles

}  // namespace icosphere
