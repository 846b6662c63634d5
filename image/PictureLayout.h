// The structure of PNG and JPEG files, walked before they are decoded: the picture's size, the
// bytes that carry its image data, its EXIF orientation, and every fault of a header with a
// reason a user understands. The walks read headers and seek over the rest, so they cost a
// block of memory whatever the file's size.
#pragma once

#include "files/RegularFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace icosphere {

namespace files {

struct PngLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool truncated = false;  // a chunk runs past the end of the file, or there is no end chunk
    bool interlaced = false; // Adam7: rows come in seven passes
    std::uint64_t end = 0;   // the file's bytes up to its end chunk, or all of them
};

// Walks a PNG from the reader's position (its signature) to its end chunk. Returns "" when the
// header is sound, the picture within pixelLimit and the image data present could inflate to
// its rows; else the reason, starting "PNG: ".
std::string readPngLayout(Reader& in, std::uint64_t pixelLimit, PngLayout& layout);

// The checksum of every chunk of a PNG's bytes in memory, from its signature to the end of the
// bytes: "" when each is right, else the reason, starting "PNG: ".
std::string checkPngChunks(const unsigned char* bytes, std::uint64_t size);

struct JpegLayout {
    // What the decoder needs, as one JPEG stream: start of image, tables, frame header, scans
    // and end of image; application and comment segments are left out, but Adobe's (it tells
    // how the colours are coded).
    std::vector<unsigned char> stream;
    int width = 0;
    int height = 0;
    int components = 0;
    int orientation = 1;      // EXIF's, 1 to 8; 1 without one
    std::uint64_t end = 0;    // the file's bytes up to its end-of-image marker, or all of them
    bool truncated = false;   // the file ends inside its image data
};

// Walks a JPEG from the reader's position (its start-of-image marker) to its end-of-image
// marker. Returns "" when the header is sound, the picture within pixelLimit and its image data
// enough for its size; else the reason, starting "JPEG: ".
std::string readJpegLayout(Reader& in, std::uint64_t pixelLimit, JpegLayout& layout);

}  // namespace files

}  // namespace icosphere
