// A buffered writer to a stream shared by the mesh writers: numbers as shortest round-trip text
// (export/FloatText.h) and as little-endian binary, collected in chunks. Chunks go to the stream from a
// thread of the writer's own, in order, while the next ones are made; a section of many like items
// (a mesh's vertices, its triangles) is made in several threads at once, each writing what it made
// in its turn. So a file is written at about the speed of the stream's writing alone (the system
// copying into the page cache).
#pragma once

#include "export/FloatText.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string_view>
#include <thread>
#include <vector>

namespace icosphere {

namespace Export {

class ByteWriter {
public:
    explicit ByteWriter(std::ostream& stream);
    // Ends the thread; what finish() did not hand over is dropped.
    ~ByteWriter();
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    void text(std::string_view s)
    {
        while (!s.empty()) {
            if (room() == 0) handOver();
            const size_t n = s.size() < room() ? s.size() : room();
            std::memcpy(current + used, s.data(), n);
            used += n;
            s.remove_prefix(n);
        }
    }
    void text(char c) { *claim(1) = c; }
    void text(float value) { number(value); }
    void text(unsigned int value) { number(std::uint64_t(value)); }
    void text(std::uint64_t value) { number(value); }

    // n bytes (n at most a chunk) in the buffer for the caller to fill, e.g. with storeUint32LE.
    char* claim(size_t n)
    {
        if (room() < n) handOver();
        char* p = current + used;
        used += n;
        return p;
    }

    void uint32LE(std::uint32_t v) { storeUint32LE(claim(4), v); }
    // count 32-bit words (floats or unsigned ints) from memory, little-endian in the stream.
    void words32LE(const void* words, size_t count);
    void zeros(size_t count)
    {
        for (size_t i = 0; i < count; ++i) text('\0');
    }

    // Items 0 .. count - 1 in order after what was written so far, made by `make` in several
    // threads: make(first, n, out) writes items first .. first + n - 1 (each at most `itemBytes`
    // long) to out and returns the number of bytes written. It runs in any thread and any order of
    // batches. An exception it throws is thrown here once the other threads have stopped.
    // A batch holds at most batchBytes (TEXT_BATCH_BYTES for text). Returns good().
    using MakeBatch = std::function<size_t(std::uint64_t first, size_t n, char* out)>;
    bool section(std::uint64_t count, size_t itemBytes, const MakeBatch& make, size_t batchBytes = BATCH_BYTES);

    // False once the stream has failed, e.g. on a full disk: nothing more is made then.
    bool good() const;

    // Hands the rest to the stream and waits until it is written; false when the stream has
    // failed at any point.
    bool finish();

    // Little-endian values into memory the caller claimed.
    static void storeUint32LE(char* p, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
    }
    static void storeUint16LE(char* p, std::uint16_t v)
    {
        p[0] = char(v & 0xFF);
        p[1] = char(v >> 8);
    }
    // count floats, copied as they are where the host is little-endian.
    static void storeFloats32LE(char* p, const float* f, size_t count)
    {
        if (hostIsLittleEndian()) {
            std::memcpy(p, f, count * 4);
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            std::uint32_t v;
            std::memcpy(&v, &f[i], 4);
            storeUint32LE(p + 4 * i, v);
        }
    }
    // A section's batches hold a multiple of this many items: the records of 1024 flat triangles,
    // a whole subtree of the subdivision, so that each batch of a flat mesh starts on one.
    static constexpr size_t BATCH_ITEMS = 3072;
    // A section's batch at most: large enough that handing it between threads costs little beside
    // its bytes (waking a thread is dear on a virtual machine).
    static constexpr size_t BATCH_BYTES = size_t(1) << 20;
    // A text section's batch at most: text items take about half the bytes they may, so batches of
    // this bound write about a mebibyte at a time (a third of one at BATCH_BYTES), which the
    // system takes for about a fifth less a byte.
    static constexpr size_t TEXT_BATCH_BYTES = size_t(1) << 21;

    // Shortest text that reads back as the same number; returns the end of what was written.
    // MAX_NUMBER bytes at most.
    static char* storeText(char* p, float value) { return storeShortest(p, value); }
    static char* storeText(char* p, std::uint64_t value) { return storeDecimal(p, value); }
    static constexpr size_t MAX_NUMBER = 24;   // a 64-bit integer's 20 digits; a float's room
    static_assert(FLOAT_TEXT_ROOM <= MAX_NUMBER, "a float's text and scratch fit a number's room");

    static bool hostIsLittleEndian()
    {
        const std::uint32_t one = 1;
        unsigned char first;
        std::memcpy(&first, &one, 1);
        return first == 1;
    }

private:
    // Large enough that a write costs little beside its bytes; a few in turn keep both sides busy.
    static constexpr size_t CHUNK = size_t(1) << 20;
    static constexpr int CHUNKS = 4;

    template <typename T> void number(T value)
    {
        char* p = claim(MAX_NUMBER);
        used = size_t(storeText(p, value) - current);
    }
    size_t room() const { return CHUNK - used; }
    // Queues the current chunk for the stream and takes a free one, waiting for it if need be.
    void handOver();
    // Queues bytes for the stream; `done` runs under the lock once they are written or dropped.
    // Needs the lock held.
    void queue(const char* bytes, size_t length, std::function<void()> done);
    void writeChunks();
    // Bytes to the stream; false when the stream failed.
    bool writeOut(const char* bytes, size_t length);

    std::ostream& out;
    // CHUNKS chunks, left unset: only the pages a file's bytes reach are ever touched.
    std::unique_ptr<char[]> storage;
    char* current;
    size_t used = 0;

    // Shared with the threads, under the lock: pieces waiting for the stream, free chunks, and
    // whether the stream failed or the writing thread is to end.
    struct Piece {
        const char* bytes;
        size_t length;
        std::function<void()> done;
    };
    mutable std::mutex lock;
    std::condition_variable toWrite;    // the stream's thread: a piece queued, or the end
    std::condition_variable written;    // a piece written: a chunk free again
    std::deque<Piece> pieces;
    std::vector<char*> free;
    bool failed = false;
    bool ending = false;
    std::thread thread;
};

}  // namespace Export

}  // namespace icosphere
