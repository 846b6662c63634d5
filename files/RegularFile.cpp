// Opening an outside file for reading only when it is a regular file, never blocking on the way,
// and reading it in blocks.
#include "files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace icosphere {

namespace files {

namespace {

// Large enough that a picture file costs few reads, small enough to stay in cache.
const std::size_t BLOCK_BYTES = 64 * 1024;

const char* notRegularReason(mode_t mode)
{
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "It is a directory, not a regular file.";
    if (S_ISFIFO(mode)) return "It is a named pipe, not a regular file.";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a regular file.";
    return "It is not a regular file.";
}

}  // namespace

Descriptor::~Descriptor()
{
    if (fd >= 0) ::close(fd);
}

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

Reader::Reader(int descriptor, std::uint64_t size) : fd(descriptor), block(BLOCK_BYTES), total(size)
{
    base = block.data();
}

Reader::Reader(const unsigned char* bytes, std::size_t size) : fd(-1), base(bytes), end(size), total(size) {}

void Reader::fill(std::size_t wanted)
{
    if (fd < 0 || end - begin >= wanted) return;
    // What is left moves to the front; the block grows only for a larger single request.
    std::memmove(block.data(), block.data() + begin, end - begin);
    end -= begin;
    begin = 0;
    if (block.size() < wanted) block.resize(wanted);
    base = block.data();
    while (end < wanted) {
        const ssize_t n = ::pread(fd, block.data() + end, block.size() - end, off_t(offset + end));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) {
            total = offset + end;  // the file ends here, whatever its size was
            return;
        }
        end += std::size_t(n);
    }
}

int Reader::peek(std::size_t ahead)
{
    fill(ahead + 1);
    return end - begin > ahead ? base[begin + ahead] : -1;
}

int Reader::next()
{
    const int c = peek();
    if (c >= 0) consume(1);
    return c;
}

bool Reader::read(unsigned char* out, std::size_t n)
{
    while (n > 0) {
        std::size_t count = 0;
        const unsigned char* at = buffered(count);
        if (count == 0) return false;
        const std::size_t taken = std::min(count, n);
        std::memcpy(out, at, taken);
        consume(taken);
        out += taken;
        n -= taken;
    }
    return true;
}

bool Reader::skip(std::uint64_t n)
{
    if (n <= end - begin) {
        consume(std::size_t(n));
        return true;
    }
    return seek(offset + n);
}

bool Reader::seek(std::uint64_t position)
{
    if (fd < 0) {
        begin = std::size_t(std::min(position, total));
        offset = begin;
        return position <= total;
    }
    begin = end = 0;
    offset = std::min(position, total);
    return position <= total;
}

const unsigned char* Reader::buffered(std::size_t& count)
{
    if (begin == end) fill(BLOCK_BYTES);
    count = end - begin;
    return base + begin;
}

void Reader::consume(std::size_t n)
{
    n = std::min(n, end - begin);
    begin += n;
    offset += n;
}

}  // namespace files

}  // namespace icosphere
