// Small picture files built in memory (BMP files, a JPEG's EXIF orientation), a private folder for
// them, and outside programs as judges.
#pragma once

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace bmptest {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, size_t offset, uint32_t v)
{
    b[offset] = uint8_t(v);
    b[offset + 1] = uint8_t(v >> 8);
}

inline void put32(Bytes& b, size_t offset, uint32_t v)
{
    put16(b, offset, v);
    put16(b, offset + 2, v >> 16);
}

inline uint32_t get32(const Bytes& b, size_t offset)
{
    return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
           uint32_t(b[offset + 3]) << 24;
}

// What goes between the info header and the pixels.
struct Layout {
    Layout(int32_t w, int32_t h, int bits, uint32_t comp = 0, std::vector<uint32_t> m = {}, int palette = 0,
           uint32_t info = 40)
        : width(w), height(h), bitCount(bits), compression(comp), masks(std::move(m)), paletteEntries(palette),
          infoSize(info)
    {
    }
    int32_t width;
    int32_t height;
    int bitCount;
    uint32_t compression;
    std::vector<uint32_t> masks;  // bit-field masks from offset 54: after a 40-byte header, else in it
    int paletteEntries;           // grey entries (i, i, i, 0) after the header and masks
    uint32_t infoSize;            // 40; more (zero past the masks); or 16 to 36 (fields cut off)
};

// A whole file: 14-byte file header, info header, masks, palette, then `pixels` as stored.
inline Bytes makeBmp(const Layout& l, const Bytes& pixels)
{
    const size_t infoEnd = 14 + l.infoSize;
    const size_t headers = l.masks.empty() ? infoEnd : std::max<size_t>(infoEnd, 54 + 4 * l.masks.size());
    const size_t offset = headers + 4 * size_t(l.paletteEntries);
    Bytes b(offset, 0);
    // Fields past a short header's end are left out.
    auto field = [&](size_t at, uint32_t v) {
        if (at + 4 <= infoEnd) put32(b, at, v);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(offset + pixels.size()));
    put32(b, 10, uint32_t(offset));
    put32(b, 14, l.infoSize);
    put32(b, 18, uint32_t(l.width));
    put32(b, 22, uint32_t(l.height));
    put16(b, 26, 1);
    put16(b, 28, uint32_t(l.bitCount));
    field(30, l.compression);
    field(34, uint32_t(pixels.size()));
    field(46, uint32_t(l.paletteEntries));
    for (size_t i = 0; i < l.masks.size(); ++i) put32(b, 54 + 4 * i, l.masks[i]);
    for (int i = 0; i < l.paletteEntries; ++i) {
        const size_t p = headers + 4 * size_t(i);
        b[p] = b[p + 1] = b[p + 2] = uint8_t(i);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// An OS/2 1.x file: 14-byte file header, 12-byte BITMAPCOREHEADER (16-bit width and height),
// `paletteEntries` 3-byte entries (b, g, r) = (i + 1, i + 2, i + 3), then `pixels` as stored.
inline Bytes makeOs2Bmp(uint16_t width, uint16_t height, int bitCount, int paletteEntries, const Bytes& pixels)
{
    const size_t offset = 26 + 3 * size_t(paletteEntries);
    Bytes b(offset + pixels.size(), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(offset + pixels.size()));
    put32(b, 10, uint32_t(offset));
    put32(b, 14, 12);
    put16(b, 18, width);
    put16(b, 20, height);
    put16(b, 22, 1);
    put16(b, 24, uint32_t(bitCount));
    for (int i = 0; i < paletteEntries; ++i)
        for (int c = 0; c < 3; ++c) b[26 + 3 * size_t(i) + size_t(c)] = uint8_t(i + 1 + c);
    std::copy(pixels.begin(), pixels.end(), b.begin() + long(offset));
    return b;
}

// Rows given top-down, stored bottom-up (or as given) with each row padded to 4 bytes.
inline Bytes storeRows(const std::vector<Bytes>& topDownRows, bool bottomUp)
{
    Bytes out;
    for (size_t i = 0; i < topDownRows.size(); ++i) {
        const Bytes& row = topDownRows[bottomUp ? topDownRows.size() - 1 - i : i];
        out.insert(out.end(), row.begin(), row.end());
        out.resize(out.size() + (4 - row.size() % 4) % 4, 0);
    }
    return out;
}

inline Bytes concat(const std::vector<Bytes>& rows)
{
    Bytes out;
    for (const Bytes& r : rows) out.insert(out.end(), r.begin(), r.end());
    return out;
}

inline Bytes bytesOf(const unsigned char* p, int n) { return p ? Bytes(p, p + n) : Bytes(); }

// b with bytes 0 and 2 exchanged in every pixel of pixelBytes, over `count` bytes from `from`.
inline Bytes redBlueSwapped(Bytes b, size_t pixelBytes, size_t from = 0, size_t count = SIZE_MAX)
{
    const size_t end = std::min(b.size(), count == SIZE_MAX ? b.size() : from + count);
    for (size_t i = from; i < end; i += pixelBytes) std::swap(b[i], b[i + 2]);
    return b;
}

// A JPEG file with an APP1 segment after its start marker holding EXIF's IFD0 with one orientation
// tag, in either byte order.
inline Bytes withOrientation(const Bytes& jpeg, int orientation, bool bigEndian = false)
{
    auto u16 = [&](unsigned v) { return bigEndian ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)}; };
    auto u32 = [&](uint32_t v) {
        Bytes high = u16(v >> 16), low = u16(v & 0xFFFF);
        Bytes out = bigEndian ? high : low;
        const Bytes& rest = bigEndian ? low : high;
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    };
    Bytes tiff = {uint8_t(bigEndian ? 'M' : 'I'), uint8_t(bigEndian ? 'M' : 'I')};
    for (const Bytes& part : {u16(42), u32(8), u16(1), u16(0x0112), u16(3), u32(1), u16(unsigned(orientation)), u16(0), u32(0)})
        tiff.insert(tiff.end(), part.begin(), part.end());
    Bytes segment = {0xFF, 0xE1, 0, uint8_t(2 + 6 + tiff.size()), 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The file's bytes, empty when it cannot be read.
inline Bytes readFile(const std::string& path)
{
    const std::string bytes = testsupport::fileBytes(path);
    return Bytes(bytes.begin(), bytes.end());
}

inline bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The path of a program found on PATH, or "" when there is none.
inline std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Runs the program with the arguments, collecting its standard output (its errors are this
// program's); true when it exits 0.
inline bool runProgram(const std::string& program, const std::vector<std::string>& args, Bytes& output)
{
    subprocess::Args argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    const subprocess::Result r = subprocess::run(argv, subprocess::Stream::Caught, subprocess::Stream::Shared);
    output.assign(r.out.begin(), r.out.end());
    return r.ok();
}

// A folder of its own for each test, and files of bytes in it.
class TempDir : public testsupport::TempDir {
public:
    std::string write(const std::string& name, const Bytes& bytes) const
    {
        const std::string p = path(name);
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
};

}  // namespace bmptest
