// A buffered writer to a stream shared by the mesh writers: numbers as shortest round-trip text
// (std::to_chars) and as little-endian binary, in chunks of one buffer each.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>
#include <vector>

namespace icosphere {

namespace Export {

class ByteWriter {
public:
    explicit ByteWriter(std::ostream& stream) : out(stream), buffer(CHUNK) {}

    void text(std::string_view s)
    {
        if (s.size() > room()) flush();
        if (s.size() > room()) {
            out.write(s.data(), std::streamsize(s.size()));
            return;
        }
        std::memcpy(&buffer[used], s.data(), s.size());
        used += s.size();
    }
    void text(char c)
    {
        reserve(1);
        buffer[used++] = c;
    }
    // Shortest text that reads back as the same float.
    void text(float value)
    {
        reserve(MAX_NUMBER);
        used = size_t(std::to_chars(&buffer[used], &buffer[used] + MAX_NUMBER, value).ptr - buffer.data());
    }
    void text(unsigned int value) { text(std::uint64_t(value)); }
    void text(std::uint64_t value)
    {
        reserve(MAX_NUMBER);
        used = size_t(std::to_chars(&buffer[used], &buffer[used] + MAX_NUMBER, value).ptr - buffer.data());
    }

    // n bytes (n at most a chunk) in the buffer for the caller to fill, e.g. with storeUint32LE:
    // one check for a whole record instead of one a value.
    char* claim(size_t n)
    {
        reserve(n);
        char* p = &buffer[used];
        used += n;
        return p;
    }
    static void storeUint32LE(char* p, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
    }
    static void storeFloat32LE(char* p, float f)
    {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        storeUint32LE(p, v);
    }
    // count floats, little-endian: copied as they are where the host is little-endian.
    static void storeFloats32LE(char* p, const float* f, size_t count)
    {
        if (hostIsLittleEndian()) {
            std::memcpy(p, f, count * 4);
            return;
        }
        for (size_t i = 0; i < count; ++i) storeFloat32LE(p + 4 * i, f[i]);
    }
    static void storeUint16LE(char* p, std::uint16_t v)
    {
        p[0] = char(v & 0xFF);
        p[1] = char(v >> 8);
    }

    void byte(unsigned char b)
    {
        reserve(1);
        buffer[used++] = char(b);
    }
    void uint32LE(std::uint32_t v) { storeUint32LE(claim(4), v); }
    // count 32-bit words (floats or unsigned ints) from memory, little-endian in the stream:
    // handed to the stream as they are where the host is little-endian.
    void words32LE(const void* words, size_t count)
    {
        if (hostIsLittleEndian()) {
            flush();
            out.write(static_cast<const char*>(words), std::streamsize(count * 4));
            return;
        }
        const unsigned char* p = static_cast<const unsigned char*>(words);
        for (size_t i = 0; i < count; ++i, p += 4) {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            uint32LE(v);
        }
    }
    void zeros(size_t count)
    {
        for (size_t i = 0; i < count; ++i) byte(0);
    }

    // False once the stream has failed, e.g. on a full disk: a writer then stops reading its mesh.
    bool good() const { return bool(out); }

    // Hands the rest to the stream; false when the stream has failed at any point.
    bool finish()
    {
        flush();
        out.flush();
        return bool(out);
    }

    static bool hostIsLittleEndian()
    {
        const std::uint32_t one = 1;
        unsigned char first;
        std::memcpy(&first, &one, 1);
        return first == 1;
    }

private:
    static constexpr size_t CHUNK = size_t(1) << 20;  // large enough that a write costs little beside its bytes
    static constexpr size_t MAX_NUMBER = 32;          // the longest shortest-form double is 24 characters

    size_t room() const { return buffer.size() - used; }
    void reserve(size_t n)
    {
        if (room() < n) flush();
    }
    void flush()
    {
        if (used) out.write(buffer.data(), std::streamsize(used));
        used = 0;
    }

    std::ostream& out;
    std::vector<char> buffer;
    size_t used = 0;
};

}  // namespace Export

}  // namespace icosphere
