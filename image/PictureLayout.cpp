// Walks of PNG chunks and JPEG markers: sizes, image data bytes and orientation, every header
// value checked before it is trusted.
#include "image/PictureLayout.h"

#include <algorithm>
#include <cstring>

namespace icosphere {

namespace files {

namespace {

std::uint32_t bigEndian16(const unsigned char* p) { return std::uint32_t(p[0]) << 8 | p[1]; }

std::uint32_t bigEndian32(const unsigned char* p) { return bigEndian16(p) << 16 | bigEndian16(p + 2); }

// --- PNG ---------------------------------------------------------------------------------------

const char* const PNG_CUT = "PNG: the file ends inside its header.";
const char* const PNG_NO_DATA_YET = "PNG: the file ends before its image data.";
// Deflate turns one byte into at most 1032: image data that could not inflate to the rows even
// at that ratio is refused before the decoder sizes its buffers by the header.
const std::uint64_t DEFLATE_MAX_EXPANSION = 1032;
const std::uint32_t PNG_MAX_DIMENSION = 0x7FFFFFFF;
const std::uint32_t PNG_MAX_CHUNK = 0x7FFFFFFF;

// PNG's CRC-32, bit by bit: it checks only the 17 bytes of the header.
std::uint32_t crc32(const unsigned char* p, std::size_t n)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Samples a pixel by colour type, 0 for a type that does not exist; and whether the depth is one
// the type allows.
unsigned pngSamples(unsigned colourType)
{
    static const unsigned SAMPLES[7] = {1, 0, 3, 1, 2, 0, 4};
    return colourType < 7 ? SAMPLES[colourType] : 0;
}

bool pngDepthAllowed(unsigned colourType, unsigned depth)
{
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default: return depth == 8 || depth == 16;
    }
}

// --- JPEG --------------------------------------------------------------------------------------

const char* const JPEG_CUT = "JPEG: the file ends inside its header.";
const char* const JPEG_NO_DATA_YET = "JPEG: the file ends before its image data.";
// A Huffman-coded JPEG spends at least one bit on every 8 x 8 block of its first component.
const std::uint64_t JPEG_MAX_PIXELS_PER_BYTE = 8 * 64;
// A Huffman-coded block is at most 64 codes of 16 bits and 64 values of 11 (216 bytes), at most
// twice that once 0xFF bytes are stuffed; progressive scans send some of it again. Image data
// past that for every block of the frame is not kept, so that no file's size sets the memory.
const std::uint64_t JPEG_MAX_BYTES_PER_BLOCK = 4 * 216;
// Tables (quantisation, Huffman, restart) are kilobytes in any real file.
const std::uint64_t JPEG_MAX_TABLE_BYTES = 1 << 20;

const int SOI = 0xD8, EOI = 0xD9, SOS = 0xDA, DQT = 0xDB, DRI = 0xDD, DHT = 0xC4, DAC = 0xCC, JPG = 0xC8;
const int RST0 = 0xD0, RST7 = 0xD7, TEM = 0x01, APP1 = 0xE1, APP14 = 0xEE;

bool isFrameHeader(int marker) { return marker >= 0xC0 && marker <= 0xCF && marker != DHT && marker != JPG && marker != DAC; }

// Baseline, extended and progressive frames, Huffman or arithmetic coded: the processes
// libjpeg-turbo decodes. The lossless and hierarchical ones are the other frame headers.
bool isDecodedFrame(int marker) { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA; }

bool startsWith(const std::vector<unsigned char>& segment, const char* prefix, std::size_t size)
{
    return segment.size() >= size && std::memcmp(segment.data(), prefix, size) == 0;
}

// The orientation tag (0x0112) of IFD0 of an APP1 segment that starts "Exif\0\0"; 0 where there is
// none or the structure does not hold it within the segment.
int exifOrientation(const std::vector<unsigned char>& segment)
{
    const unsigned char* tiff = segment.data() + 6;
    const std::size_t size = segment.size() - 6;
    if (size < 8) return 0;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
    const auto u16 = [&](std::size_t at) { return little ? std::uint32_t(tiff[at] | tiff[at + 1] << 8) : bigEndian16(tiff + at); };
    const auto u32 = [&](std::size_t at) { return little ? u16(at) | u16(at + 2) << 16 : bigEndian32(tiff + at); };
    if (u16(2) != 42) return 0;
    const std::uint64_t ifd = u32(4);
    if (ifd + 2 > size) return 0;
    const std::uint64_t entries = u16(std::size_t(ifd));
    for (std::uint64_t i = 0; i < entries && ifd + 2 + 12 * (i + 1) <= size; ++i) {
        const std::size_t entry = std::size_t(ifd + 2 + 12 * i);
        const std::uint32_t SHORT = 3;
        if (u16(entry) == 0x0112 && u16(entry + 2) == SHORT && u32(entry + 4) >= 1) {
            const std::uint32_t value = u16(entry + 8);
            return value >= 1 && value <= 8 ? int(value) : 0;
        }
    }
    return 0;
}

// Moves on to the next 0xFF byte, or to the end.
void skipToMarker(Reader& in)
{
    for (;;) {
        std::size_t count = 0;
        const unsigned char* at = in.buffered(count);
        if (count == 0) return;
        const void* found = std::memchr(at, 0xFF, count);
        in.consume(found ? std::size_t(static_cast<const unsigned char*>(found) - at) : count);
        if (found) return;
    }
}

enum class ScanEnd { Marker, EndOfFile, TooLong };

// Copies one scan's entropy-coded bytes (stuffed zeros and restart markers included) to
// `stream`, up to the marker that ends it, which is left to be read; `scanBytes` counts them, and
// no more than `limit` are copied.
ScanEnd copyScan(Reader& in, std::vector<unsigned char>& stream, std::uint64_t& scanBytes, std::uint64_t limit)
{
    for (;;) {
        std::size_t count = 0;
        const unsigned char* at = in.buffered(count);
        if (count == 0) return ScanEnd::EndOfFile;
        const void* found = std::memchr(at, 0xFF, count);
        const std::size_t plain = found ? std::size_t(static_cast<const unsigned char*>(found) - at) : count;
        if ((scanBytes += plain) > limit) return ScanEnd::TooLong;
        stream.insert(stream.end(), at, at + plain);
        in.consume(plain);
        if (!found) continue;
        const int after = in.peek(1);
        if (after < 0) {
            in.consume(1);
            return ScanEnd::EndOfFile;
        }
        if (after == 0xFF) {  // fill byte before a marker
            in.consume(1);
        } else if (after == 0x00 || (after >= RST0 && after <= RST7)) {
            stream.push_back(0xFF);
            stream.push_back(std::uint8_t(after));
            scanBytes += 2;
            in.consume(2);
        } else {
            return ScanEnd::Marker;
        }
    }
}

// The refusal of a size above the pixel limit, for both kinds of picture.
std::string pixelLimitMessage(const char* kind, std::uint64_t width, std::uint64_t height, std::uint64_t limit)
{
    return std::string(kind) + ": " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels are more than the limit of " + std::to_string(limit) + ".";
}

}  // namespace

std::string readPngLayout(Reader& in, std::uint64_t pixelLimit, PngLayout& layout)
{
    layout = PngLayout();
    // Signature, the header chunk's length and name, its 13 bytes and its checksum.
    unsigned char head[8 + 8 + 13 + 4];
    if (!in.read(head, 16)) return PNG_CUT;
    if (std::memcmp(head + 12, "IHDR", 4) != 0) return "PNG: the file does not start with a header chunk (IHDR).";
    if (bigEndian32(head + 8) != 13) return "PNG: the header chunk has the wrong length.";
    if (!in.read(head + 16, 17)) return PNG_CUT;
    if (crc32(head + 12, 17) != bigEndian32(head + 29)) return "PNG: the header chunk is corrupt (its checksum is wrong).";

    const std::uint32_t width = bigEndian32(head + 16), height = bigEndian32(head + 20);
    const unsigned depth = head[24], colourType = head[25];
    if (width == 0 || height == 0) return "PNG: the header gives a width or height of 0.";
    if (width > PNG_MAX_DIMENSION || height > PNG_MAX_DIMENSION)
        return "PNG: the header gives a width or height beyond the format's limit.";
    const unsigned samples = pngSamples(colourType);
    if (samples == 0) return "PNG: the header gives an unknown colour type (" + std::to_string(colourType) + ").";
    if (!pngDepthAllowed(colourType, depth))
        return "PNG: the header gives a bit depth (" + std::to_string(depth) + ") that its colour type does not allow.";
    if (head[26] != 0 || head[27] != 0) return "PNG: the header names an unknown compression or filter method.";
    if (head[28] > 1) return "PNG: the header names an unknown interlace method.";
    if (std::uint64_t(width) * height > pixelLimit) return pixelLimitMessage("PNG", width, height, pixelLimit);
    layout.width = width;
    layout.height = height;
    layout.interlaced = head[28] == 1;

    // The chunks' data is sought over; only what the file really holds of the image data counts.
    std::uint64_t imageData = 0;
    bool imageDataChunk = false;
    for (;;) {
        unsigned char chunk[8];
        if (!in.read(chunk, 8)) {
            layout.truncated = true;
            if (!imageDataChunk) return PNG_CUT;
            break;
        }
        const std::uint32_t length = bigEndian32(chunk);
        if (length > PNG_MAX_CHUNK) return "PNG: a chunk claims a length beyond the format's limit.";
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            layout.end = std::min(in.position() + std::uint64_t(length) + 4, in.size());
            break;
        }
        const bool idat = std::memcmp(chunk + 4, "IDAT", 4) == 0;
        imageDataChunk = imageDataChunk || idat;
        if (idat) imageData += std::min<std::uint64_t>(length, in.remaining());
        if (!in.skip(std::uint64_t(length) + 4)) {
            layout.truncated = true;
            // Everything before the image data, such as the palette, belongs to the header.
            if (!imageDataChunk) return PNG_CUT;
            break;
        }
    }
    if (layout.truncated) layout.end = in.size();
    if (imageData == 0) return layout.truncated ? PNG_NO_DATA_YET : "PNG: the file has no image data.";
    const std::uint64_t rowBytes = (std::uint64_t(width) * samples * depth + 7) / 8;
    if (imageData * DEFLATE_MAX_EXPANSION < height * (1 + rowBytes))
        return "PNG: image data is too short for the picture size.";
    return "";
}

std::string checkPngChunks(const unsigned char* bytes, std::uint64_t size)
{
    for (std::uint64_t at = 8; at + 12 <= size;) {
        const std::uint64_t length = bigEndian32(bytes + at);
        if (length > size - at - 12) return PNG_CUT;
        if (crc32(bytes + at + 4, std::size_t(length) + 4) != bigEndian32(bytes + at + 8 + length))
            return "PNG: the " + std::string(reinterpret_cast<const char*>(bytes + at + 4), 4) +
                   " chunk is corrupt (its checksum is wrong).";
        at += length + 12;
    }
    return "";
}

std::string readJpegLayout(Reader& in, std::uint64_t pixelLimit, JpegLayout& layout)
{
    layout = JpegLayout();
    std::vector<unsigned char>& stream = layout.stream;
    if (in.next() != 0xFF || in.next() != SOI) return JPEG_CUT;
    stream = {0xFF, SOI};

    bool frame = false, scanned = false, exif = false;
    std::uint64_t tableBytes = 0, scanBytes = 0, scanLimit = 0;
    std::vector<unsigned char> segment;
    for (;;) {
        // Bytes that are no marker where one belongs are passed over, as libjpeg does (with a
        // warning); so are fill bytes.
        skipToMarker(in);
        int c = in.next();
        while (c == 0xFF) c = in.next();
        if (c < 0) {
            if (!scanned) return JPEG_CUT;
            layout.truncated = true;
            break;
        }
        const int marker = c;
        if (marker == EOI) {
            if (!scanned) return "JPEG: the file has no image data.";
            break;
        }
        if (marker == 0x00 || marker == TEM || (marker >= RST0 && marker <= RST7)) continue;
        if (marker == SOI) return "JPEG: the header is corrupt (a second start-of-image marker).";

        unsigned char lengthBytes[2];
        const bool lengthRead = in.read(lengthBytes, 2);
        const std::uint32_t length = lengthRead ? bigEndian16(lengthBytes) : 0;
        if (lengthRead && length < 2) return "JPEG: a header segment has an impossible length.";
        const bool kept = isFrameHeader(marker) || marker == SOS || marker == DHT || marker == DQT || marker == DRI ||
                          marker == DAC || marker == APP1 || marker == APP14;
        bool whole = lengthRead;
        if (whole && kept) {
            segment.resize(length - 2);
            whole = in.read(segment.data(), segment.size());
        } else if (whole) {
            whole = in.skip(length - 2);
        }
        if (!whole) {
            if (!scanned) return JPEG_CUT;
            layout.truncated = true;
            break;
        }
        if (!kept) continue;

        if (marker == APP1) {
            // The first EXIF segment holds the picture's own tags.
            if (!exif && startsWith(segment, "Exif\0\0", 6)) {
                exif = true;
                layout.orientation = std::max(1, exifOrientation(segment));
            }
            continue;
        }
        if (marker == APP14 && !startsWith(segment, "Adobe", 5)) continue;
        if (isFrameHeader(marker)) {
            if (frame) return "JPEG: the file has two frame headers.";
            if (!isDecodedFrame(marker)) return "JPEG: lossless and hierarchical JPEG files are not supported.";
            if (segment.size() < 6 || segment.size() != 6 + 3 * std::size_t(segment[5]))
                return "JPEG: the frame header is corrupt.";
            const int precision = segment[0], components = segment[5];
            const std::uint32_t height = bigEndian16(&segment[1]), width = bigEndian16(&segment[3]);
            if (precision != 8) return "JPEG: " + std::to_string(precision) + "-bit samples are not supported, only 8-bit.";
            if (width == 0 || height == 0) return "JPEG: the frame header gives a width or height of 0.";
            if (components == 4) return "JPEG: CMYK pictures are not supported.";
            if (components != 1 && components != 3)
                return "JPEG: pictures of " + std::to_string(components) + " colour components are not supported.";
            for (int i = 0; i < components; ++i) {
                const int sampling = segment[6 + 3 * std::size_t(i) + 1];
                if ((sampling >> 4) < 1 || (sampling >> 4) > 4 || (sampling & 15) < 1 || (sampling & 15) > 4)
                    return "JPEG: the frame header is corrupt.";
            }
            if (std::uint64_t(width) * height > pixelLimit) return pixelLimitMessage("JPEG", width, height, pixelLimit);
            layout.width = int(width);
            layout.height = int(height);
            layout.components = components;
            const std::uint64_t blocks = std::uint64_t(components) * ((width + 7) / 8) * ((height + 7) / 8);
            scanLimit = blocks * JPEG_MAX_BYTES_PER_BLOCK;
            frame = true;
        } else if (marker == SOS && !frame) {
            return "JPEG: the image data starts before the frame header.";
        }
        if (marker != SOS && (tableBytes += 4 + segment.size()) > JPEG_MAX_TABLE_BYTES)
            return "JPEG: the header holds more tables than any picture needs.";
        stream.insert(stream.end(), {0xFF, std::uint8_t(marker), lengthBytes[0], lengthBytes[1]});
        stream.insert(stream.end(), segment.begin(), segment.end());
        if (marker != SOS) continue;

        scanned = true;
        const ScanEnd scanEnd = copyScan(in, stream, scanBytes, scanLimit);
        if (scanEnd == ScanEnd::TooLong) return "JPEG: the file holds more image data than a picture of its size can.";
        if (scanEnd == ScanEnd::EndOfFile) {
            layout.truncated = true;
            break;
        }
    }
    layout.end = in.position();
    stream.insert(stream.end(), {0xFF, EOI});
    if (scanBytes == 0) return JPEG_NO_DATA_YET;
    if (std::uint64_t(layout.width) * std::uint64_t(layout.height) > scanBytes * JPEG_MAX_PIXELS_PER_BYTE)
        return "JPEG: image data is too short for the picture size.";
    return "";
}

}  // namespace files

}  // namespace icosphere
