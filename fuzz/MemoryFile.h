// A file that lives in memory, for fuzz targets whose entry point takes a file name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzzing {

// One memory-backed file for the whole run, rewritten for each input, so that nothing lands on
// disk; the entry point opens it by its /proc path like any other file.
struct MemoryFile {
    explicit MemoryFile(const char* name) : fd(memfd_create(name, 0))
    {
        if (fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    void write(const uint8_t* data, size_t size) const
    {
        if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    }
    int fd;
    std::string path;
};

inline void check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace fuzzing
