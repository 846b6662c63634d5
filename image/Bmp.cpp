// Reading and writing of Windows bitmap files; every header value is checked before it is trusted.
#include "image/Bmp.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

// Linux has preadv; elsewhere the rows come through a buffer with stdio.
#ifdef __linux__
#include <cerrno>

#include <sys/uio.h>
#include <unistd.h>
#define BMP_HAS_PREADV 1
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BMP_HAS_SSSE3 1
#endif

namespace Image {

namespace {

// The reader always takes these many bytes: file header, 40-byte info header, four bit-field masks.
const int HEADER_BYTES = 70;
// The fields the reader uses end within the file header and the 40-byte info header.
const uint64_t MIN_FILE_BYTES = 54;
// Runs reach at most 127.5 pixels per byte of codes; twice that leaves room for skipped pixels
// while a header still cannot claim an image that no file of its size could describe.
const uint64_t RLE_MAX_EXPANSION = 256;
// Pixel arrays at least this large are written around the cache: they would push the rest of
// the caller's data out of it anyway, and plain stores would first read every target line
// (measured: below about 3 MiB plain stores are faster, at 6 MiB streaming is).
const size_t STREAM_BYTES = 4 << 20;

#ifdef BMP_HAS_PREADV
// Rows given to one preadv call: two iovecs a row (pixels, then padding), within Linux's IOV_MAX
// of 1024.
const uint64_t ROWS_PER_READ = 512;
#else
// Stored rows are read through a buffer of about this size, small enough to stay in cache.
const uint64_t READ_CHUNK_BYTES = 64 * 1024;
#endif

const uint32_t BI_RGB = 0;
const uint32_t BI_RLE8 = 1;
const uint32_t BI_BITFIELDS = 3;

const int FILE_HEADER_BYTES = 14;
const int INFO_HEADER_BYTES = 40;
const int PALETTE_BYTES = 256 * 4;
const uint32_t PIXELS_PER_METRE = 2835;  // 72 dots per inch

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

#ifdef BMP_HAS_SSSE3
// The pshufb code is built for SSSE3 whatever the target, and taken only where the CPU has it.
bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Exchanges red and blue in the whole 48-byte (24-bit) or 16-byte (32-bit) groups of `size`
// bytes, each group read before it is written; returns the number of bytes done. `stream` takes
// non-temporal stores, for a 16-byte aligned target.
__attribute__((target("ssse3"))) size_t swapGroupsSsse3(const unsigned char* source, unsigned char* target,
                                                          size_t size, int bitCount, bool stream)
{
    const auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const auto store = [stream](unsigned char* p, __m128i v) {
        if (stream)
            _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    };
    size_t i = 0;
    if (bitCount == 32) {
        const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        for (; i + 16 <= size; i += 16) store(target + i, _mm_shuffle_epi8(load(source + i), order));
        if (stream) _mm_sfence();
        return i;
    }
    // Sixteen pixels in three vectors v0, v1, v2. Pixels 5 and 10 straddle two vectors, so each
    // output vector also takes a byte or two from its neighbours; -1 selects zero to OR with.
    const __m128i o0v0 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
    const __m128i o0v1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
    const __m128i o1v0 = _mm_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i o1v1 = _mm_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
    const __m128i o1v2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1);
    const __m128i o2v1 = _mm_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i o2v2 = _mm_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    for (; i + 48 <= size; i += 48) {
        const __m128i v0 = load(source + i), v1 = load(source + i + 16), v2 = load(source + i + 32);
        store(target + i, _mm_or_si128(_mm_shuffle_epi8(v0, o0v0), _mm_shuffle_epi8(v1, o0v1)));
        store(target + i + 16, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, o1v0), _mm_shuffle_epi8(v1, o1v1)),
                                            _mm_shuffle_epi8(v2, o1v2)));
        store(target + i + 32, _mm_or_si128(_mm_shuffle_epi8(v1, o2v1), _mm_shuffle_epi8(v2, o2v2)));
    }
    // Streamed stores are ordered before any that follow.
    if (stream) _mm_sfence();
    return i;
}
#endif

// Copies `size` bytes, exchanging bytes 0 and 2 of every pixel for 24 and 32 bits a pixel.
// Source and target may be the same array (each group is read before it is written).
// `stream` asks for stores around the cache, for a separate target of STREAM_BYTES or more.
void copyPixels(const unsigned char* source, unsigned char* target, size_t size, int bitCount,
                [[maybe_unused]] bool stream = false)
{
#ifdef BMP_HAS_SSSE3
    if ((bitCount == 24 || bitCount == 32) && hasSsse3()) {
        stream = stream && source != target && reinterpret_cast<uintptr_t>(target) % 16 == 0;
        // Whole pixels are done; the code below takes the rest.
        const size_t done = swapGroupsSsse3(source, target, size, bitCount, stream);
        source += done;
        target += done;
        size -= done;
    }
#endif
    if (bitCount == 24) {
        // Eight pixels as three little-endian 64-bit words at a time: blue bytes move up two
        // places, red bytes down two, green stays; A, B and C select bytes 0, 3, 6 / 1, 4, 7 / 2, 5.
        const uint64_t A = 0x00FF0000FF0000FFull, B = 0xFF0000FF0000FF00ull, C = 0x0000FF0000FF0000ull;
        size_t i = 0;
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
        for (; i + 3 <= size; i += 3) {
            const unsigned char blue = source[i], green = source[i + 1], red = source[i + 2];
            target[i] = red;
            target[i + 1] = green;
            target[i + 2] = blue;
        }
    } else if (bitCount == 32) {
        for (size_t i = 0; i + 4 <= size; i += 4) {
            uint32_t v;
            std::memcpy(&v, source + i, 4);
            v = (v & 0xFF00FF00) | (v >> 16 & 0xFF) | (v & 0xFF) << 16;
            std::memcpy(target + i, &v, 4);
        }
    } else if (source != target) {
        std::memcpy(target, source, size);
    }
}

#ifdef BMP_HAS_PREADV
// preadv until every iovec is full, from `offset` on; false on an error or the end of the file.
bool preadFully(int fd, iovec* iov, int count, off_t offset)
{
    while (count > 0) {
        ssize_t got = preadv(fd, iov, count, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        offset += got;
        // A short read leaves the rest for the next call: drop the full iovecs, trim the partly filled one.
        for (; count > 0 && size_t(got) >= iov->iov_len; ++iov, --count) got -= ssize_t(iov->iov_len);
        if (count > 0) {
            iov->iov_base = static_cast<unsigned char*>(iov->iov_base) + got;
            iov->iov_len -= size_t(got);
        }
    }
    return true;
}
#endif

// Reads `rows` stored rows of rowBytes pixel bytes and `padding` bytes each, from the file's offset
// dataOffset on (where the file is positioned), into `target` without padding, the first stored
// row last when bottomUp.
bool readRows(std::FILE* file, [[maybe_unused]] uint64_t dataOffset, uint64_t rows, uint64_t rowBytes,
              uint64_t padding, bool bottomUp, unsigned char* target)
{
    auto rowPlace = [&](uint64_t stored) { return target + (bottomUp ? rows - 1 - stored : stored) * rowBytes; };
#ifdef BMP_HAS_PREADV
    // Top-down rows without padding lie in the file as in target: one block, one copy.
    if (!bottomUp && padding == 0) {
        rowBytes *= rows;
        rows = 1;
    }
    // The kernel copies each row straight to its place; padding lands in a scratch buffer.
    unsigned char scratch[3];
    iovec iov[2 * ROWS_PER_READ];
    for (uint64_t first = 0; first < rows; first += ROWS_PER_READ) {
        const uint64_t count = std::min(ROWS_PER_READ, rows - first);
        int n = 0;
        for (uint64_t i = 0; i < count; ++i) {
            iov[n++] = {rowPlace(first + i), size_t(rowBytes)};
            if (padding) iov[n++] = {scratch, size_t(padding)};
        }
        if (!preadFully(fileno(file), iov, n, off_t(dataOffset + first * (rowBytes + padding)))) return false;
    }
#else
    const uint64_t stride = rowBytes + padding;
    const uint64_t chunkRows = std::max<uint64_t>(1, READ_CHUNK_BYTES / stride);
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[chunkRows * stride]);
    for (uint64_t first = 0; first < rows; first += chunkRows) {
        const uint64_t count = std::min(chunkRows, rows - first);
        if (std::fread(chunk.get(), 1, count * stride, file) != count * stride) return false;
        for (uint64_t i = 0; i < count; ++i) std::memcpy(rowPlace(first + i), chunk.get() + i * stride, rowBytes);
    }
#endif
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

Bmp::Bmp() : width(0), height(0), bitCount(0), dataSize(0), data(nullptr), dataRGB(nullptr), errorMessage("No error.")
{
}

Bmp::Bmp(const Bmp& rhs)
    : width(rhs.width),
      height(rhs.height),
      bitCount(rhs.bitCount),
      dataSize(rhs.dataSize),
      data(nullptr),
      dataRGB(nullptr),
      errorMessage(rhs.errorMessage)
{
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
    return *this;
}

void Bmp::init()
{
    width = height = bitCount = dataSize = 0;
    errorMessage = "No error.";
    storage.reset();
    data = dataRGB = nullptr;
}

void Bmp::allocate(int size)
{
    // dataRGB starts on a 16-byte boundary (the block does), where copyPixels can stream to it.
    const size_t rgbOffset = (size_t(size) + 15) / 16 * 16;
    storage.reset(new unsigned char[rgbOffset + size_t(size)]);
    data = storage.get();
    dataRGB = data + rgbOffset;
}

bool Bmp::fail(const char* message)
{
    init();
    errorMessage = message;
    return false;
}

bool Bmp::read(const char* fileName)
{
    init();
    if (!fileName) return fail("File name is not defined (NULL pointer).");

    FilePtr file(std::fopen(fileName, "rb"));
    if (!file) return fail("Failed to open a BMP file to read.");

    // A tiny image can end inside these bytes; what lies past the end counts as 0, which can
    // only reach the bit-field masks (the size checks below reject shorter headers).
    unsigned char header[HEADER_BYTES] = {};
    if (std::fread(header, 1, HEADER_BYTES, file.get()) < HEADER_BYTES && std::ferror(file.get()))
        return fail("Failed to read the BMP file.");

    if (header[0] != 'B' || header[1] != 'M') return fail("Magic ID is invalid.");
    const uint32_t dataOffset = readU32(header + 10);
    const int32_t fileWidth = int32_t(readU32(header + 18));
    const int32_t fileHeight = int32_t(readU32(header + 22));
    const int fileBitCount = int16_t(readU16(header + 28));
    const uint32_t compression = readU32(header + 30);

    if (fileBitCount < 8) return fail("Unsupported format.");
    if (compression == BI_BITFIELDS) {
        for (int i = 0; i < 4; ++i)
            if (bitsSet(readU32(header + 54 + 4 * i)) > 8) return fail("Unsupported BI_BITFILEDS mode.");
    } else if (compression != BI_RGB && compression != BI_RLE8) {
        return fail("Unsupported compression mode.");
    }

    if (std::fseek(file.get(), 0, SEEK_END) != 0) return fail("Failed to read the BMP file.");
    const long fileEnd = std::ftell(file.get());
    if (fileEnd < 0) return fail("Failed to read the BMP file.");
    const uint64_t fileSize = uint64_t(fileEnd);

    // The file is outside input: nothing below is allocated or read before it is known to fit.
    if (fileSize < MIN_FILE_BYTES) return fail("File is shorter than a BMP header.");
    if (dataOffset > fileSize) return fail("Pixel data offset is past the end of the file.");
    if (fileWidth <= 0 || fileHeight == 0) return fail("Image width or height is invalid.");

    const uint64_t columns = uint64_t(fileWidth);
    const uint64_t rows = fileHeight < 0 ? uint64_t(-int64_t(fileHeight)) : uint64_t(fileHeight);
    const uint64_t pixels = columns * rows;  // below 2^62
    // The image's byte count must fit the int that holds it (this also bounds the height).
    if (pixels > (uint64_t(INT_MAX) * 8 + 7) / uint64_t(fileBitCount)) return fail("Image size is too large.");
    const uint64_t imageBytes = pixels * uint64_t(fileBitCount) / 8;
    const uint64_t rowBytes = columns * uint64_t(fileBitCount) / 8;
    const uint64_t padding = (4 - rowBytes % 4) % 4;
    const uint64_t pixelSpan = fileSize - dataOffset;
    const bool runLength = compression == BI_RLE8;
    if (!runLength && pixelSpan < std::max((rowBytes + padding) * rows, imageBytes))
        return fail("Pixel data is truncated.");
    if (runLength && (imageBytes + RLE_MAX_EXPANSION - 1) / RLE_MAX_EXPANSION > pixelSpan)
        return fail("Run-length data is too short for the image size.");

    width = fileWidth;
    height = int(rows);
    bitCount = fileBitCount;
    dataSize = int(imageBytes);

    if (std::fseek(file.get(), long(dataOffset), SEEK_SET) != 0) return fail("Failed to read the BMP file.");
    allocate(dataSize);
    const bool bottomUp = fileHeight > 0;
    if (!runLength) {
        if (!readRows(file.get(), dataOffset, rows, rowBytes, padding, bottomUp, data))
            return fail("Failed to read the BMP file.");
        // Bit counts that are not whole bytes leave a few bytes after the last row.
        std::memset(data + rows * rowBytes, 0, imageBytes - rows * rowBytes);
    } else {
        // Codes past INT_MAX bytes could not change an image that size anyway.
        const int encSize = int(std::min<uint64_t>(pixelSpan, INT_MAX));
        std::unique_ptr<unsigned char[]> encoded(new unsigned char[encSize]);
        if (std::fread(encoded.get(), 1, size_t(encSize), file.get()) != size_t(encSize))
            return fail("Failed to read the BMP file.");
        if (!decodeRLE8(encoded.get(), encSize, data, dataSize, int(rowBytes)))
            return fail("Run-length data is truncated or corrupt.");
        if (bottomUp) flipImage(data, int(rowBytes), height, 1);
    }
    // Rows are a whole number of pixels, so one pass over the image exchanges the same bytes as
    // one pass a row would.
    copyPixels(data, dataRGB, size_t(dataSize), bitCount, size_t(dataSize) >= STREAM_BYTES);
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
        copyPixels(source, target, rowBytes, channelCount * 8);
    }

    FilePtr file(std::fopen(fileName, "wb"));
    if (!file) {
        errorMessage = "Failed to open an optput file.";
        return false;
    }
    bool written = std::fwrite(header, 1, sizeof header, file.get()) == sizeof header;
    if (channelCount == 1) {
        unsigned char palette[PALETTE_BYTES];
        buildGrayScalePalette(palette, PALETTE_BYTES);
        written = written && std::fwrite(palette, 1, PALETTE_BYTES, file.get()) == PALETTE_BYTES;
    }
    written = written && std::fwrite(stored.get(), 1, imageSize, file.get()) == imageSize;
    // A full disk may show only when the buffer is flushed on closing.
    if (std::fclose(file.release()) != 0) written = false;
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
            in += value;
            if (value & 1) {
                if (in >= encSize) return false;
                ++in;
            }
        }
    }
    return false;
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
    if (channelCount == 3 || channelCount == 4) {
        copyPixels(data, data, size_t(dataSize), channelCount * 8);
        return;
    }
    for (int i = 0; i < dataSize; i += channelCount) std::swap(data[i], data[i + 2]);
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
