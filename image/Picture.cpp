// Pictures by content: BMP through Image::Bmp, PNG and JPEG through stb_image, PNG out through
// stb_image_write. Every header is checked against the pixel limit and the file's size first.
#include "image/Picture.h"

#include "image/Bmp.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The decoders stay private to this file: no symbol of theirs leaves the library.
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace Image {

namespace {

const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const unsigned char JPEG_START[3] = {0xFF, 0xD8, 0xFF};

// Deflate turns one byte into at most 1032: a PNG whose image data could not expand to its rows
// even at that ratio is refused before the decoder sizes its buffers by the header.
const std::uint64_t DEFLATE_MAX_EXPANSION = 1032;
// A Huffman-coded JPEG spends at least one bit on every 8 x 8 block of its first component.
const std::uint64_t JPEG_MAX_PIXELS_PER_BYTE = 8 * 64;
// Files are read whole; the decoders take their size as an int.
const std::uint64_t MAX_FILE_BYTES = 0x7FFFFFFF;

enum class Kind { Unknown, Bmp, Png, Jpeg };

Kind kindOf(const unsigned char* bytes, std::size_t size)
{
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return Kind::Bmp;
    if (size >= sizeof PNG_SIGNATURE && std::memcmp(bytes, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0)
        return Kind::Png;
    if (size >= sizeof JPEG_START && std::memcmp(bytes, JPEG_START, sizeof JPEG_START) == 0) return Kind::Jpeg;
    return Kind::Unknown;
}

std::uint32_t readBigEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t readBigEndian16(const unsigned char* p) { return std::uint32_t(p[0]) << 8 | p[1]; }

// The size the header states, read here so that the limit is checked whatever the decoder's own
// limits are; false when there is no header to read (the decoder then names the fault).
bool pngSize(const unsigned char* bytes, std::size_t size, std::uint64_t& width, std::uint64_t& height)
{
    if (size < 8 + 8 + 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
    width = readBigEndian32(bytes + 16);
    height = readBigEndian32(bytes + 20);
    return true;
}

bool jpegSize(const unsigned char* bytes, std::size_t size, std::uint64_t& width, std::uint64_t& height)
{
    // Segments after the start marker: FF, marker, big-endian length that counts itself.
    for (std::size_t at = 2; size - at >= 4 && bytes[at] == 0xFF;) {
        const unsigned marker = bytes[at + 1];
        const std::size_t length = readBigEndian16(bytes + at + 2);
        // Start of frame: every SOFn but the Huffman (C4), arithmetic (CC) and reserved (C8) tables.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (size - at < 9) return false;
            height = readBigEndian16(bytes + at + 5);
            width = readBigEndian16(bytes + at + 7);
            return true;
        }
        if (length < 2) return false;
        at += 2 + length;
        if (at > size) return false;
    }
    return false;
}

// False when a Huffman table segment (DHT) at `at` lists more than the 256 codes a table holds:
// the decoder would write its code lengths past the end of its table.
bool huffmanTablesFit(const unsigned char* bytes, std::size_t size, std::size_t at)
{
    if (size - at < 4) return true;
    const std::size_t end = std::min(size, at + 2 + readBigEndian16(bytes + at + 2));
    for (std::size_t table = at + 4; end > table && end - table >= 17;) {
        unsigned codes = 0;
        for (int length = 1; length <= 16; ++length) codes += bytes[table + std::size_t(length)];
        if (codes > 256) return false;
        table += 17 + codes;
    }
    return true;
}

// The segments before the first scan are walked as the decoder walks them; past it, where
// entropy-coded data can hold no FF C4 pair, every FF C4 pair is taken for a table segment.
bool jpegTablesFit(const unsigned char* bytes, std::size_t size)
{
    std::size_t at = 2;
    while (at < size && size - at >= 4 && bytes[at] == 0xFF) {
        const unsigned marker = bytes[at + 1];
        if (marker == 0xFF) {   // fill byte
            ++at;
            continue;
        }
        if (marker == 0xC4 && !huffmanTablesFit(bytes, size, at)) return false;
        if (marker == 0xDA) break;
        at += 2 + readBigEndian16(bytes + at + 2);
    }
    for (; at + 1 < size; ++at)
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xC4 && !huffmanTablesFit(bytes, size, at)) return false;
    return true;
}

// The bytes of image data the PNG's chunks hold, and the bytes its rows need once inflated (one
// filter byte a row), from the header chunk.
void pngDataSizes(const unsigned char* bytes, std::size_t size, std::uint64_t& stored, std::uint64_t& needed)
{
    const std::uint64_t width = readBigEndian32(bytes + 16), height = readBigEndian32(bytes + 20);
    const unsigned depth = bytes[24], colourType = bytes[25];
    static const unsigned SAMPLES[7] = {1, 0, 3, 1, 2, 0, 4};   // by colour type
    const unsigned samples = colourType < 7 ? SAMPLES[colourType] : 0;
    needed = height * (1 + (width * samples * depth + 7) / 8);
    stored = 0;
    for (std::size_t at = 8; size - at >= 12;) {
        const std::uint64_t length = readBigEndian32(bytes + at);
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) stored += length;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0 || length > size - at - 12) break;
        at += std::size_t(length) + 12;
    }
}

const char* nameOf(Kind kind) { return kind == Kind::Png ? "PNG" : "JPEG"; }

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::string reasonOf(int error) { return std::strerror(error); }

// Closes the descriptor when it goes out of scope.
struct Descriptor {
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

}  // namespace

Picture::Picture(int pictureWidth, int pictureHeight, int pictureChannels, std::vector<unsigned char> bytes)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || pictureChannels < 1 || pictureChannels > 4 ||
        bytes.size() != std::size_t(pictureWidth) * std::size_t(pictureHeight) * std::size_t(pictureChannels)) {
        errorMessage = "Picture size does not match its pixels.";
        return;
    }
    width = pictureWidth;
    height = pictureHeight;
    channels = pictureChannels;
    pixels = std::move(bytes);
}

void Picture::clear()
{
    width = height = channels = 0;
    std::vector<unsigned char>().swap(pixels);
    errorMessage = "No error.";
}

bool Picture::fail(const std::string& message)
{
    clear();
    errorMessage = message;
    return false;
}

bool Picture::load(const char* fileName)
{
    clear();
    if (!fileName) return fail("File name is not defined (NULL pointer).");

    // Non-blocking, so that a FIFO given as the file cannot hold the open; it is refused below.
    Descriptor file(::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.fd < 0) return fail("Failed to open a picture file to read: " + reasonOf(errno) + ".");
    struct stat info;
    if (::fstat(file.fd, &info) != 0) return fail("Failed to open a picture file to read: " + reasonOf(errno) + ".");
    if (S_ISDIR(info.st_mode)) return fail("Failed to open a picture file to read: " + reasonOf(EISDIR) + ".");
    if (!S_ISREG(info.st_mode)) return fail("Failed to open a picture file to read: not a regular file.");
    if (std::uint64_t(info.st_size) > MAX_FILE_BYTES) return fail("Picture file is too large.");

    std::vector<unsigned char> bytes(std::size_t(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("Failed to read the picture file: " + reasonOf(errno) + ".");
        if (n == 0) break;   // the file shrank while it was read
        got += std::size_t(n);
    }
    bytes.resize(got);

    if (kindOf(bytes.data(), bytes.size()) != Kind::Bmp) return decode(bytes.data(), bytes.size());

    // The BMP reader reads the file itself, with the same limit.
    std::vector<unsigned char>().swap(bytes);
    Bmp bmp;
    if (!bmp.read(fileName)) return fail(bmp.getError());
    switch (bmp.getBitCount()) {
    case 8: channels = 1; break;   // palette indices, shown as grey
    case 24: channels = 3; break;
    case 32: channels = 4; break;
    default: return fail("Only 8-, 24- and 32-bit BMP pictures are supported.");
    }
    width = bmp.getWidth();
    height = bmp.getHeight();
    pixels.assign(bmp.getDataRGB(), bmp.getDataRGB() + bmp.getDataSize());
    return true;
}

bool Picture::decode(const unsigned char* bytes, std::size_t size)
{
    clear();
    if (!bytes && size) return fail("Picture data is not defined (NULL pointer).");
    const Kind kind = kindOf(bytes, size);
    if (kind == Kind::Bmp) return fail("BMP pictures are read from files only.");
    if (kind == Kind::Unknown) return fail("Unknown picture format: not a BMP, PNG or JPEG file.");
    if (size > MAX_FILE_BYTES) return fail("Picture file is too large.");
    const std::string name = nameOf(kind);

    std::uint64_t w = 0, h = 0;
    const bool sized = kind == Kind::Png ? pngSize(bytes, size, w, h) : jpegSize(bytes, size, w, h);
    if (!sized) {
        // A header this reading does not follow: the decoder's own reading gives the size.
        int infoWidth = 0, infoHeight = 0, infoChannels = 0;
        if (!stbi_info_from_memory(bytes, int(size), &infoWidth, &infoHeight, &infoChannels))
            return fail(name + ": " + stbi_failure_reason() + ".");
        w = std::uint64_t(infoWidth);
        h = std::uint64_t(infoHeight);
    }
    if (w * h > pixelLimit)
        return fail(name + ": " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels are more than the limit of " + std::to_string(pixelLimit) + ".");
    bool tooShort = w * h > std::uint64_t(size) * JPEG_MAX_PIXELS_PER_BYTE;
    if (kind == Kind::Png) {
        std::uint64_t stored = 0, needed = 0;
        if (sized) pngDataSizes(bytes, size, stored, needed);
        tooShort = stored * DEFLATE_MAX_EXPANSION < needed;
    }
    if (tooShort) return fail(name + ": image data is too short for the picture size.");
    if (kind == Kind::Jpeg && !jpegTablesFit(bytes, size)) return fail(name + ": bad Huffman table.");

    int decodedWidth = 0, decodedHeight = 0, n = 0;
    unsigned char* decoded = stbi_load_from_memory(bytes, int(size), &decodedWidth, &decodedHeight, &n, 0);
    if (!decoded) return fail(name + ": " + stbi_failure_reason() + ".");
    // Only a size within the limit and the header's can come back; the check keeps that so.
    if (std::uint64_t(decodedWidth) * std::uint64_t(decodedHeight) > pixelLimit) {
        stbi_image_free(decoded);
        return fail(name + ": the picture is larger than its header says.");
    }
    width = decodedWidth;
    height = decodedHeight;
    channels = n;
    pixels.assign(decoded, decoded + std::size_t(width) * std::size_t(height) * std::size_t(n));
    stbi_image_free(decoded);
    return true;
}

bool Picture::encodePng(std::vector<unsigned char>& out)
{
    errorMessage = "No error.";
    if (empty()) {
        errorMessage = "Picture is empty.";
        return false;
    }
    if (std::uint64_t(width) * std::uint64_t(channels) > 0x7FFFFFFF) {
        errorMessage = "Picture is too wide for PNG encoding.";
        return false;
    }
    if (!stbi_write_png_to_func(appendBytes, &out, width, height, channels, pixels.data(), width * channels)) {
        errorMessage = "Failed to encode the PNG picture.";
        return false;
    }
    return true;
}

bool Picture::savePng(const char* fileName)
{
    if (!fileName) {
        errorMessage = "File name is not specified (NULL pointer).";
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!encodePng(bytes)) return false;

    // Written under a temporary name beside the target, then renamed: a failure leaves nothing.
    std::string temporary = std::string(fileName) + ".XXXXXX";
    Descriptor file(::mkstemp(temporary.data()));
    if (file.fd < 0) {
        errorMessage = "Failed to open an output file: " + reasonOf(errno) + ".";
        return false;
    }
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && !error) {
        const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        else done += std::size_t(n);
    }
    // New files get the usual permissions, not mkstemp's owner-only ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (!error && ::fchmod(file.fd, 0666 & ~mask) != 0) error = errno;
    if (::close(file.fd) != 0 && !error) error = errno;
    file.fd = -1;
    if (!error && std::rename(temporary.c_str(), fileName) != 0) error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        errorMessage = "Failed to write the output file: " + reasonOf(error) + ".";
        return false;
    }
    return true;
}

void Picture::flipRows()
{
    const std::size_t rowBytes = std::size_t(width) * std::size_t(channels);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + std::ptrdiff_t(top * rowBytes),
                         pixels.begin() + std::ptrdiff_t((top + 1) * rowBytes),
                         pixels.begin() + std::ptrdiff_t(bottom * rowBytes));
}

}  // namespace Image
