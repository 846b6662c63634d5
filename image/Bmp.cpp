// Reading and writing of Windows bitmap files; every header value is checked before it is trusted.
#include "image/Bmp.h"

#include "files/AtomicWriter.h"
#include "files/RegularFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <utility>

namespace icosphere {

namespace Image {

namespace {

// The reader always takes these many bytes: file header, 40-byte info header, four bit-field masks.
const int HEADER_BYTES = 70;
// Runs reach at most 127.5 pixels per byte of codes; twice that leaves room for skipped pixels
// while a header still cannot claim an image that no file of its size could describe.
const uint64_t RLE_MAX_EXPANSION = 256;
// No encoder spends more than 2 bytes of codes on a pixel (runs of one) and 2 on a row (its end of
// line); codes past twice that are not read, so that a file's size cannot set the memory spent.
const uint64_t RLE_MAX_BYTES_PER_PIXEL = 4;
const uint64_t RLE_MAX_BYTES_PER_ROW = 4;

const uint32_t BI_RGB = 0;
const uint32_t BI_RLE8 = 1;
const uint32_t BI_BITFIELDS = 3;
// What OS/2 2.x headers mean by compressions 3 and 4.
const uint32_t OS2_HUFFMAN1D = 3;
const uint32_t OS2_RLE24 = 4;

const int FILE_HEADER_BYTES = 14;
const int INFO_HEADER_BYTES = 40;
// OS/2 1.x BITMAPCOREHEADER: 16-bit width and height, no compression field.
const uint32_t CORE_HEADER_BYTES = 12;
// OS/2 2.x headers run from 16 to 64 bytes; the fields they leave out count as 0.
const uint32_t OS2_V2_MIN_BYTES = 16;
const uint32_t OS2_V2_MAX_BYTES = 64;
// Windows headers of at least this size hold an alpha mask after the three colour masks.
const uint32_t ALPHA_MASK_HEADER_BYTES = 56;
const int PALETTE_BYTES = 256 * 4;
const int MAX_PALETTE_ENTRIES = 256;
const uint32_t PIXELS_PER_METRE = 2835;  // 72 dots per inch

const char* const OPEN_FAILED = "Failed to open a BMP file to read.";

uint16_t readU16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

uint32_t readU32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void writeU16(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void writeU32(unsigned char* p, uint32_t v)
{
    writeU16(p, v);
    writeU16(p + 2, v >> 16);
}

int bitsSet(uint32_t v)
{
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

// True when a * b does not exceed limit.
bool fitsIn(uint64_t a, uint64_t b, uint64_t limit) { return b == 0 || a <= limit / b; }

enum class HeaderKind { Windows, Os2Core, Os2V2 };

// Windows headers are 40 (BITMAPINFOHEADER), 52, 56 (its V2 and V3 forms), 108 or 124 bytes;
// other sizes from 16 to 64 are OS/2 2.x headers, whole (64) or cut short.
HeaderKind headerKind(uint32_t infoSize)
{
    if (infoSize == CORE_HEADER_BYTES) return HeaderKind::Os2Core;
    const bool windows = infoSize == 40 || infoSize == 52 || infoSize == ALPHA_MASK_HEADER_BYTES;
    if (infoSize >= OS2_V2_MIN_BYTES && infoSize <= OS2_V2_MAX_BYTES && !windows) return HeaderKind::Os2V2;
    return HeaderKind::Windows;
}

// The header fields the reader uses, wherever the file's kind of header keeps them.
struct Header {
    HeaderKind kind;
    uint32_t dataOffset;
    int64_t width;
    int64_t height;  // positive: rows stored bottom-up
    int bitCount;
    uint32_t compression;
    uint32_t masks[4];
    int maskCount;  // masks the file really holds, for BI_BITFIELDS
    uint64_t minFileBytes;  // the headers up to the last field used
    uint64_t paletteOffset;  // where a colour table would start
    int paletteEntryBytes;   // 3 (b, g, r) in OS/2 1.x files, else 4 (b, g, r, reserved)
    uint32_t coloursUsed;    // the header's count of table entries; 0 means all 2^bitCount
};

Header parseHeader(const unsigned char* h)
{
    Header r = {};
    const uint32_t infoSize = readU32(h + 14);
    r.kind = headerKind(infoSize);
    r.dataOffset = readU32(h + 10);
    if (r.kind == HeaderKind::Os2Core) {
        r.width = readU16(h + 18);
        r.height = readU16(h + 20);
        r.bitCount = int16_t(readU16(h + 24));
        r.compression = BI_RGB;
        r.minFileBytes = FILE_HEADER_BYTES + CORE_HEADER_BYTES;
        r.paletteOffset = FILE_HEADER_BYTES + CORE_HEADER_BYTES;
        r.paletteEntryBytes = 3;
        return r;
    }
    r.width = int32_t(readU32(h + 18));
    r.height = int32_t(readU32(h + 22));
    r.bitCount = int16_t(readU16(h + 28));
    // A 16-byte OS/2 2.x header ends before the compression field.
    r.compression = r.kind == HeaderKind::Os2V2 && infoSize < 20 ? BI_RGB : readU32(h + 30);
    r.minFileBytes = FILE_HEADER_BYTES + (r.kind == HeaderKind::Os2V2 ? std::min<uint32_t>(infoSize, INFO_HEADER_BYTES)
                                                                       : INFO_HEADER_BYTES);
    // The three colour masks follow a 40-byte header or fill its V2 and V3 forms' extra fields;
    // only headers of 56 bytes or more hold an alpha mask.
    r.maskCount = infoSize >= ALPHA_MASK_HEADER_BYTES ? 4 : 3;
    for (int i = 0; i < r.maskCount; ++i) r.masks[i] = readU32(h + 54 + 4 * i);
    // The table follows the info header, and the masks where a 40-byte header leaves them outside.
    const bool masksOutside = r.compression == BI_BITFIELDS && infoSize == INFO_HEADER_BYTES;
    r.paletteOffset = FILE_HEADER_BYTES + uint64_t(infoSize) + (masksOutside ? 12 : 0);
    r.paletteEntryBytes = 4;
    // A header cut short before the count (OS/2 2.x) counts as 0.
    r.coloursUsed = infoSize >= 36 ? readU32(h + 46) : 0;
    return r;
}

// The colour table's entries a file holds: as many as the header counts (all 256 for a count of 0
// or one too large to be meant) and the bytes before the pixels have room for.
int paletteEntries(const Header& header, uint64_t fileSize)
{
    const uint64_t counted = header.coloursUsed == 0 || header.coloursUsed > MAX_PALETTE_ENTRIES
                                 ? MAX_PALETTE_ENTRIES : header.coloursUsed;
    const uint64_t end = std::min<uint64_t>(header.dataOffset, fileSize);
    const uint64_t room = end > header.paletteOffset ? (end - header.paletteOffset) / uint64_t(header.paletteEntryBytes) : 0;
    return int(std::min(counted, room));
}

// Copies `size` bytes, exchanging bytes 0 and 2 of every whole pixel of pixelBytes bytes when
// there are at least 3; a partial pixel at the end is left out. Source and target may be the
// same array (each pixel is read before it is written).
void copyPixels(const unsigned char* source, unsigned char* target, size_t size, int pixelBytes)
{
    size_t i = 0;
    if (pixelBytes == 3) {
        // Eight pixels as three little-endian 64-bit words at a time: blue bytes move up two
        // places, red bytes down two, green stays; A, B and C select bytes 0, 3, 6 / 1, 4, 7 / 2, 5.
        const uint64_t A = 0x00FF0000FF0000FFull, B = 0xFF0000FF0000FF00ull, C = 0x0000FF0000FF0000ull;
        for (; i + 24 <= size; i += 24) {
            uint64_t w0, w1, w2;
            std::memcpy(&w0, source + i, 8);
            std::memcpy(&w1, source + i + 8, 8);
            std::memcpy(&w2, source + i + 16, 8);
            const uint64_t blue0 = w0 & A, blue1 = w1 & B, blue2 = w2 & C;
            const uint64_t red0 = w0 & C, red1 = w1 & A, red2 = w2 & B;
            const uint64_t o0 = (w0 & B) | blue0 << 16 | red0 >> 16 | red1 << 48;
            const uint64_t o1 = (w1 & C) | blue1 << 16 | blue0 >> 48 | red1 >> 16 | red2 << 48;
            const uint64_t o2 = (w2 & A) | blue2 << 16 | blue1 >> 48 | red2 >> 16;
            std::memcpy(target + i, &o0, 8);
            std::memcpy(target + i + 8, &o1, 8);
            std::memcpy(target + i + 16, &o2, 8);
        }
    } else if (pixelBytes == 4) {
        for (; i + 4 <= size; i += 4) {
            uint32_t v;
            std::memcpy(&v, source + i, 4);
            v = (v & 0xFF00FF00) | (v >> 16 & 0xFF) | (v & 0xFF) << 16;
            std::memcpy(target + i, &v, 4);
        }
    } else if (pixelBytes < 3) {
        if (source != target) std::memcpy(target, source, size);
        return;
    }
    // The pixels the word loops leave, and pixels of more than 4 bytes.
    for (const size_t step = size_t(pixelBytes); i + step <= size; i += step) {
        const unsigned char first = source[i];
        if (source != target) std::memcpy(target + i, source + i, step);
        target[i] = source[i + 2];
        target[i + 2] = first;
    }
}

// Reads `rows` stored rows of rowBytes pixel bytes and `padding` bytes each, from where the
// reader is, into `target` without padding, the first stored row last when bottomUp; each row
// also goes to the same place in `converted` through copyPixels while it is in cache.
bool readRows(files::Reader& in, uint64_t rows, uint64_t rowBytes, uint64_t padding, bool bottomUp,
              int pixelBytes, unsigned char* target, unsigned char* converted)
{
    for (uint64_t stored = 0; stored < rows; ++stored) {
        const uint64_t offset = (bottomUp ? rows - 1 - stored : stored) * rowBytes;
        if (!in.read(target + offset, size_t(rowBytes))) return false;
        if (padding && !in.skip(padding)) return false;
        copyPixels(target + offset, converted + offset, size_t(rowBytes), pixelBytes);
    }
    return true;
}

}  // namespace

Bmp::Bmp()
    : width(0),
      height(0),
      bitCount(0),
      dataSize(0),
      data(nullptr),
      dataRGB(nullptr),
      errorMessage("No error."),
      pixelLimit(DEFAULT_PIXEL_LIMIT),
      paletteColours(),
      paletteSize(0),
      bitMasks(),
      compression(0)
{
}

Bmp::Bmp(const Bmp& rhs)
    : width(rhs.width),
      height(rhs.height),
      bitCount(rhs.bitCount),
      dataSize(rhs.dataSize),
      data(nullptr),
      dataRGB(nullptr),
      errorMessage(rhs.errorMessage),
      pixelLimit(rhs.pixelLimit),
      paletteSize(rhs.paletteSize),
      compression(rhs.compression)
{
    std::memcpy(paletteColours, rhs.paletteColours, sizeof paletteColours);
    std::memcpy(bitMasks, rhs.bitMasks, sizeof bitMasks);
    if (rhs.data) {
        allocate(dataSize);
        std::memcpy(data, rhs.data, size_t(dataSize));
        std::memcpy(dataRGB, rhs.dataRGB, size_t(dataSize));
    }
}

Bmp::~Bmp() = default;

Bmp& Bmp::operator=(const Bmp& rhs)
{
    if (this == &rhs) return *this;
    Bmp copy(rhs);
    width = copy.width;
    height = copy.height;
    bitCount = copy.bitCount;
    dataSize = copy.dataSize;
    storage = std::move(copy.storage);
    data = copy.data;
    dataRGB = copy.dataRGB;
    errorMessage = std::move(copy.errorMessage);
    pixelLimit = copy.pixelLimit;
    std::memcpy(paletteColours, copy.paletteColours, sizeof paletteColours);
    paletteSize = copy.paletteSize;
    std::memcpy(bitMasks, copy.bitMasks, sizeof bitMasks);
    compression = copy.compression;
    return *this;
}

void Bmp::init()
{
    width = height = bitCount = dataSize = paletteSize = compression = 0;
    errorMessage = "No error.";
    storage.reset();
    data = dataRGB = nullptr;
    std::memset(bitMasks, 0, sizeof bitMasks);
}

void Bmp::allocate(int size)
{
    storage.reset(new unsigned char[2 * size_t(size)]);
    data = storage.get();
    dataRGB = data + size;
}

bool Bmp::fail(const std::string& message)
{
    init();
    errorMessage = message;
    return false;
}

bool Bmp::read(const char* fileName)
{
    init();
    if (!fileName) return fail("File name is not defined (NULL pointer).");

    const files::OpenedFile opened = files::openRegularFile(fileName);
    if (opened.notRegular) return fail(std::string(OPEN_FAILED) + " " + opened.notRegular);
    if (opened.fd < 0) return fail(OPEN_FAILED);
    const files::Descriptor file(opened.fd);
    files::Reader in(file.fd, opened.size);
    return readFrom(in);
}

bool Bmp::read(const unsigned char* bytes, std::size_t size)
{
    init();
    if (!bytes) return fail("BMP data is not defined (NULL pointer).");
    files::Reader in(bytes, size);
    return readFrom(in);
}

bool Bmp::readFrom(files::Reader& in)
{
    init();
    in.seek(0);
    const uint64_t fileSize = in.size();
    const auto failedRead = [&] { return fail("Failed to read the BMP file."); };

    // A tiny image can end inside these bytes; what lies past the end counts as 0, which can
    // only reach fields that the size checks below show to be missing, or bit-field masks.
    unsigned char bytes[HEADER_BYTES] = {};
    in.read(bytes, size_t(std::min<uint64_t>(HEADER_BYTES, in.remaining())));
    if (in.error()) return failedRead();

    if (bytes[0] != 'B' || bytes[1] != 'M') return fail("Magic ID is invalid.");
    const Header header = parseHeader(bytes);
    if (header.bitCount < 8) return fail("Unsupported format.");
    if (header.kind == HeaderKind::Os2V2 &&
        (header.compression == OS2_HUFFMAN1D || header.compression == OS2_RLE24))
        return fail("Unsupported OS/2 bitmap compression.");
    if (header.compression == BI_BITFIELDS) {
        for (int i = 0; i < header.maskCount; ++i)
            if (bitsSet(header.masks[i]) > 8) return fail("Unsupported BI_BITFILEDS mode.");
    } else if (header.compression != BI_RGB && header.compression != BI_RLE8) {
        return fail("Unsupported compression mode.");
    }

    // The file is outside input: nothing below is allocated or read before it is known to fit.
    if (fileSize < header.minFileBytes) return fail("File is shorter than a BMP header.");
    if (header.dataOffset > fileSize) return fail("Pixel data offset is past the end of the file.");
    if (header.width <= 0 || header.height == 0) return fail("Image width or height is invalid.");

    const uint64_t columns = uint64_t(header.width);
    const uint64_t rows = uint64_t(header.height < 0 ? -header.height : header.height);
    const uint64_t pixels = columns * rows;  // below 2^62
    if (pixels > pixelLimit) return fail("Image has more pixels than the pixel limit.");
    // The image's byte count must fit the int that holds it (this also bounds the height).
    if (pixels > (uint64_t(INT_MAX) * 8 + 7) / uint64_t(header.bitCount)) return fail("Image size is too large.");
    const uint64_t imageBytes = pixels * uint64_t(header.bitCount) / 8;
    const uint64_t rowBytes = columns * uint64_t(header.bitCount) / 8;
    const uint64_t padding = (4 - rowBytes % 4) % 4;
    const uint64_t pixelSpan = fileSize - header.dataOffset;
    const bool runLength = header.compression == BI_RLE8;
    if (!runLength && pixelSpan < std::max((rowBytes + padding) * rows, imageBytes))
        return fail("Pixel data is truncated.");
    if (runLength && (imageBytes + RLE_MAX_EXPANSION - 1) / RLE_MAX_EXPANSION > pixelSpan)
        return fail("Run-length data is too short for the image size.");

    width = int(columns);
    height = int(rows);
    bitCount = header.bitCount;
    dataSize = int(imageBytes);
    compression = int(header.compression);

    if (bitCount == 8) {
        const int entries = paletteEntries(header, fileSize);
        unsigned char table[MAX_PALETTE_ENTRIES * 4];
        const size_t tableBytes = size_t(entries) * size_t(header.paletteEntryBytes);
        if (entries > 0 && (!in.seek(header.paletteOffset) || !in.read(table, tableBytes))) return failedRead();
        for (int i = 0; i < entries; ++i) {
            const unsigned char* entry = table + size_t(i) * size_t(header.paletteEntryBytes);
            paletteColours[3 * i] = entry[2];
            paletteColours[3 * i + 1] = entry[1];
            paletteColours[3 * i + 2] = entry[0];
        }
        paletteSize = entries;
    } else if (bitCount == 16 || bitCount == 24 || bitCount == 32) {
        static const uint32_t RGB555[4] = {0x7C00, 0x03E0, 0x001F, 0};
        static const uint32_t RGB888[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0};
        const uint32_t* masks = header.compression == BI_BITFIELDS ? header.masks : bitCount == 16 ? RGB555 : RGB888;
        std::memcpy(bitMasks, masks, sizeof bitMasks);
    }

    if (!in.seek(header.dataOffset)) return failedRead();
    allocate(dataSize);
    const bool bottomUp = header.height > 0;
    const int pixelBytes = bitCount == 24 || bitCount == 32 ? bitCount / 8 : 1;
    if (!runLength) {
        if (!readRows(in, rows, rowBytes, padding, bottomUp, pixelBytes, data, dataRGB)) return failedRead();
        // Bit counts that are not whole bytes leave a few bytes after the last row.
        const size_t rest = size_t(imageBytes - rows * rowBytes);
        std::memset(data + rows * rowBytes, 0, rest);
        std::memset(dataRGB + rows * rowBytes, 0, rest);
    } else {
        // Codes past INT_MAX bytes could not change an image that size anyway.
        const uint64_t codeLimit = imageBytes * RLE_MAX_BYTES_PER_PIXEL + rows * RLE_MAX_BYTES_PER_ROW + 2;
        const int encSize = int(std::min<uint64_t>(std::min(pixelSpan, codeLimit), INT_MAX));
        // Bytes in memory are decoded where they are; a file's codes are read into one array.
        size_t available = 0;
        const unsigned char* codes = in.buffered(available);
        std::unique_ptr<unsigned char[]> encoded;
        if (available < size_t(encSize)) {
            encoded.reset(new unsigned char[encSize]);
            if (!in.read(encoded.get(), size_t(encSize))) return failedRead();
            codes = encoded.get();
        }
        if (!decodeRLE8(codes, encSize, data, dataSize, int(rowBytes)))
            return fail("Run-length data is truncated or corrupt.");
        if (bottomUp) flipImage(data, int(rowBytes), height, 1);
        copyPixels(data, dataRGB, size_t(dataSize), pixelBytes);
    }
    return true;
}

bool Bmp::save(const char* fileName, int imageWidth, int imageHeight, int channelCount,
               const unsigned char* pixels)
{
    errorMessage = "No error.";
    if (!fileName || !pixels) {
        errorMessage = "File name is not specified (NULL pointer).";
        return false;
    }
    if (imageWidth == 0 || imageHeight == 0) {
        errorMessage = "Zero width or height.";
        return false;
    }
    if (imageWidth < 0) {
        errorMessage = "Negative width.";
        return false;
    }
    if (channelCount != 1 && channelCount != 3 && channelCount != 4) {
        errorMessage = "Channel count must be 1, 3 or 4.";
        return false;
    }

    const uint64_t rows = imageHeight < 0 ? uint64_t(-int64_t(imageHeight)) : uint64_t(imageHeight);
    const uint64_t rowBytes = uint64_t(imageWidth) * uint64_t(channelCount);
    const uint64_t padding = (4 - rowBytes % 4) % 4;
    const uint32_t dataOffset = FILE_HEADER_BYTES + INFO_HEADER_BYTES + (channelCount == 1 ? PALETTE_BYTES : 0);
    // The file's size and the image's size are 32-bit fields.
    if (!fitsIn(rowBytes + padding, rows, UINT32_MAX - dataOffset)) {
        errorMessage = "Image is too large for a BMP file.";
        return false;
    }
    const uint64_t imageSize = (rowBytes + padding) * rows;
    const uint32_t fileSize = uint32_t(dataOffset + imageSize);

    unsigned char header[FILE_HEADER_BYTES + INFO_HEADER_BYTES] = {};
    header[0] = 'B';
    header[1] = 'M';
    writeU32(header + 2, fileSize);
    writeU32(header + 10, dataOffset);
    writeU32(header + 14, INFO_HEADER_BYTES);
    writeU32(header + 18, uint32_t(imageWidth));
    writeU32(header + 22, uint32_t(imageHeight));
    writeU16(header + 26, 1);
    writeU16(header + 28, uint32_t(channelCount * 8));
    writeU32(header + 30, BI_RGB);
    writeU32(header + 34, uint32_t(imageSize));
    writeU32(header + 38, PIXELS_PER_METRE);
    writeU32(header + 42, PIXELS_PER_METRE);
    writeU32(header + 46, channelCount == 1 ? 256 : 0);

    // Rows as stored: blue before red, zero padding to 4 bytes.
    std::unique_ptr<unsigned char[]> stored(new unsigned char[imageSize]());
    for (uint64_t row = 0; row < rows; ++row) {
        const unsigned char* source = pixels + row * rowBytes;
        unsigned char* target = stored.get() + row * (rowBytes + padding);
        copyPixels(source, target, rowBytes, channelCount);
    }

    // Written whole or not at all: a failed save leaves an existing file as it was.
    AtomicWriter file;
    const int index = file.add(fileName);
    if (index < 0) {
        errorMessage = "Failed to open an optput file.";
        return false;
    }
    bool written = file.write(index, header, sizeof header);
    if (channelCount == 1) {
        unsigned char palette[PALETTE_BYTES];
        buildGrayScalePalette(palette, PALETTE_BYTES);
        written = written && file.write(index, palette, PALETTE_BYTES);
    }
    written = written && file.write(index, stored.get(), imageSize) && file.commit();
    if (!written) {
        errorMessage = "Failed to write the output file.";
        return false;
    }
    return true;
}

void Bmp::printSelf() const
{
    std::cout << "===== Bmp =====\n"
              << "Width: " << width << " pixels\n"
              << "Height: " << height << " pixels\n"
              << "Bit Count: " << bitCount << " bits\n"
              << "Data Size: " << dataSize << " bytes\n"
              << "\n"
              << std::flush;
}

bool Bmp::decodeRLE8(const unsigned char* encData, int encSize, unsigned char* outData, int outSize, int width)
{
    if (!encData || !outData || encSize < 0 || outSize < 0 || width < 1) return false;
    std::memset(outData, 0, size_t(outSize));

    const int rows = outSize / width;
    int x = 0;  // stays within 0..width
    int y = 0;  // stays within 0..rows
    int in = 0;
    bool lastRowWritten = false;  // pixels reached the end of the last row
    while (encSize - in >= 2) {
        const int count = encData[in];
        const int value = encData[in + 1];
        in += 2;
        if (count == 0 && value == 1) return true;  // end of bitmap
        if (y >= rows) return false;                 // codes go on past the last row

        unsigned char* rowStart = outData + size_t(y) * size_t(width);
        if (count > 0) {
            const int n = std::min(count, width - x);
            std::memset(rowStart + x, value, size_t(n));
            x += n;
            lastRowWritten = lastRowWritten || (y == rows - 1 && x == width);
        } else if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 2) {  // delta: right by dx, on by dy rows
            if (encSize - in < 2) return false;
            x += std::min<int>(encData[in], width - x);
            y += std::min<int>(encData[in + 1], rows - y);
            in += 2;
        } else {  // absolute run of `value` bytes, padded to an even length
            const int available = std::min(value, encSize - in);
            const int n = std::min(available, width - x);
            std::memcpy(rowStart + x, encData + in, size_t(n));
            x += n;
            if (available < value) return false;
            lastRowWritten = lastRowWritten || (y == rows - 1 && x == width);
            in += value;
            if (value & 1) {
                if (in >= encSize) return false;
                ++in;
            }
        }
    }
    // Encoders that leave out the end-of-bitmap code stop once the last pixel is written.
    return in == encSize && lastRowWritten;
}

void Bmp::flipImage(unsigned char* data, int width, int height, int channelCount)
{
    if (!data || height <= 1 || width <= 0 || channelCount <= 0) return;
    const size_t rowSize = size_t(width) * size_t(channelCount);
    std::unique_ptr<unsigned char[]> temp(new unsigned char[rowSize]);
    for (int i = 0; i < height / 2; ++i) {
        unsigned char* top = data + size_t(i) * rowSize;
        unsigned char* bottom = data + size_t(height - 1 - i) * rowSize;
        std::memcpy(temp.get(), top, rowSize);
        std::memcpy(top, bottom, rowSize);
        std::memcpy(bottom, temp.get(), rowSize);
    }
}

void Bmp::swapRedBlue(unsigned char* data, int dataSize, int channelCount)
{
    if (!data || channelCount < 3 || dataSize <= 0 || dataSize % channelCount != 0) return;
    copyPixels(data, data, size_t(dataSize), channelCount);
}

int Bmp::getColorCount(const unsigned char* data, int dataSize)
{
    if (!data) return 0;
    bool seen[256] = {};
    int count = 0;
    for (int i = 0; i < dataSize; ++i) {
        if (!seen[data[i]]) {
            seen[data[i]] = true;
            ++count;
        }
    }
    return count;
}

void Bmp::buildGrayScalePalette(unsigned char* palette, int paletteSize)
{
    if (!palette || paletteSize < 1) return;
    for (int i = 0; i < paletteSize / 4; ++i) {
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = uint8_t(i);
        palette[4 * i + 3] = 0;
    }
}

std::string Bmp::orderBitMasks(unsigned int redMask, unsigned int greenMask, unsigned int blueMask,
                               unsigned int alphaMask)
{
    std::string letters = "RGBA";
    unsigned int values[4] = {redMask, greenMask, blueMask, alphaMask};
    // A five-comparator sorting network, largest first.
    static const int pairs[5][2] = {{0, 2}, {1, 3}, {0, 1}, {2, 3}, {1, 2}};
    for (const auto& p : pairs) {
        if (values[p[0]] < values[p[1]]) {
            std::swap(values[p[0]], values[p[1]]);
            std::swap(letters[p[0]], letters[p[1]]);
        }
    }
    return letters;
}

}  // namespace Image

}  // namespace icosphere
