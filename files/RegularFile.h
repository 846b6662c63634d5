// Opening an outside file for reading only when it is a regular file, never blocking on the way,
// and reading it in blocks, so that memory follows what is kept, not the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace icosphere {

namespace files {

struct OpenedFile {
    int fd = -1;                      // -1 when the file was not opened
    const char* notRegular = nullptr; // why a file that exists is refused, as a sentence
    std::uint64_t size = 0;
};

// A descriptor closed when it goes out of scope; -1 for none.
struct Descriptor {
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

// Opens fileName with blocking reads once it is known to be a regular file. A directory, FIFO or
// device is refused at once (the open itself never waits for a FIFO's writer) with `notRegular`
// set; a failed open or stat leaves errno as the call set it. The caller closes `fd`.
OpenedFile openRegularFile(const char* fileName);

// Reads an open file (from its start, through pread, so the descriptor's offset is never used)
// or bytes in memory, front to back through one block. The file is not owned. A file that
// shrinks ends early; a read error ends it too and is kept in error().
class Reader {
public:
    Reader(int fd, std::uint64_t size);
    Reader(const unsigned char* bytes, std::size_t size);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The size given at construction: a file's size when it was opened.
    std::uint64_t size() const { return total; }
    std::uint64_t position() const { return offset; }
    std::uint64_t remaining() const { return offset < total ? total - offset : 0; }
    // The byte at the position `ahead` bytes on, without moving; -1 past the end.
    int peek(std::size_t ahead = 0);
    // The next byte, -1 at the end.
    int next();
    // Exactly n bytes, or false (what there was is consumed).
    bool read(unsigned char* out, std::size_t n);
    // Moves on n bytes without reading them; false, at the end, when fewer remain.
    bool skip(std::uint64_t n);
    // Moves to a position from the start; false past the end.
    bool seek(std::uint64_t position);
    // The bytes from the position on that are at hand without another read: at least one unless
    // at the end. consume(n) moves on over n of them.
    const unsigned char* buffered(std::size_t& count);
    void consume(std::size_t n);
    // The errno of a failed read, 0 when none failed.
    int error() const { return readError; }

private:
    // Makes `wanted` bytes from the position available, as far as the file has them.
    void fill(std::size_t wanted);

    int fd;
    const unsigned char* base;  // the block (a file) or the bytes (memory)
    std::vector<unsigned char> block;
    std::size_t begin = 0, end = 0;  // the position's bytes are base[begin, end)
    std::uint64_t offset = 0;        // the position, from the start
    std::uint64_t total;
    int readError = 0;
};

}  // namespace files

}  // namespace icosphere
