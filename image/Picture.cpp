// Pictures by content: BMP through Image::Bmp, PNG through libpng, JPEG through TurboJPEG, PNG out
// through libpng. Every header is checked against the pixel limit and the file's size first.
#include "image/Picture.h"

#include "image/AtomicWriter.h"
#include "image/Bmp.h"
#include "image/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include <png.h>
#include <turbojpeg.h>

namespace icosphere {

namespace Image {

namespace {

const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const unsigned char JPEG_START[3] = {0xFF, 0xD8, 0xFF};
const char* const OPEN_FAILED = "Failed to open a picture file to read.";

// Deflate turns one byte into at most 1032: a PNG whose image data could not expand to its rows
// even at that ratio is refused before the decoder sizes its buffers by the header.
const std::uint64_t DEFLATE_MAX_EXPANSION = 1032;
// A Huffman-coded JPEG spends at least one bit on every 8 x 8 block of its first component.
const std::uint64_t JPEG_MAX_PIXELS_PER_BYTE = 8 * 64;
// Files are read whole, and rows are addressed with ints by the codecs.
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

// The bytes of image data the PNG's chunks hold, and the bytes its rows need once inflated (one
// filter byte a row), from the header chunk; both 0 without one.
void pngDataSizes(const unsigned char* bytes, std::size_t size, std::uint64_t& stored, std::uint64_t& needed)
{
    stored = needed = 0;
    if (size < 8 + 8 + 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return;
    const std::uint64_t width = readBigEndian32(bytes + 16), height = readBigEndian32(bytes + 20);
    const unsigned depth = bytes[24], colourType = bytes[25];
    static const unsigned SAMPLES[7] = {1, 0, 3, 1, 2, 0, 4};   // by colour type
    const unsigned samples = colourType < 7 ? SAMPLES[colourType] : 0;
    needed = height * (1 + (width * samples * depth + 7) / 8);
    for (std::size_t at = 8; size - at >= 12;) {
        const std::uint64_t length = readBigEndian32(bytes + at);
        // Only the bytes really there count, whatever the chunk claims.
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) stored += std::min<std::uint64_t>(length, size - at - 12);
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0 || length > size - at - 12) break;
        at += std::size_t(length) + 12;
    }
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

    const imagefiles::OpenedFile opened = imagefiles::openRegularFile(fileName);
    if (opened.notRegular) return fail(std::string(OPEN_FAILED) + " " + opened.notRegular);
    if (opened.fd < 0) return fail(std::string(OPEN_FAILED) + " " + reasonOf(errno) + ".");
    Descriptor file(opened.fd);
    if (opened.size > MAX_FILE_BYTES) return fail("Picture file is too large.");

    // The first bytes tell the kind; a BMP is left to its reader, which reads the file itself.
    unsigned char head[sizeof PNG_SIGNATURE];
    const ssize_t headBytes = ::pread(file.fd, head, sizeof head, 0);
    if (headBytes < 0) return fail("Failed to read the picture file: " + reasonOf(errno) + ".");
    if (kindOf(head, std::size_t(headBytes)) != Kind::Bmp) {
        std::vector<unsigned char> bytes(std::size_t(opened.size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail("Failed to read the picture file: " + reasonOf(errno) + ".");
            if (n == 0) break;   // the file shrank while it was read
            got += std::size_t(n);
        }
        bytes.resize(got);
        return decode(bytes.data(), bytes.size());
    }

    Bmp bmp;
    bmp.setPixelLimit(pixelLimit);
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
    return kind == Kind::Png ? decodePng(bytes, size) : decodeJpeg(bytes, size);
}

bool Picture::checkSize(const char* kind, std::uint64_t w, std::uint64_t h, bool tooShort)
{
    if (w * h > pixelLimit)
        return fail(std::string(kind) + ": " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels are more than the limit of " + std::to_string(pixelLimit) + ".");
    if (tooShort) return fail(std::string(kind) + ": image data is too short for the picture size.");
    return true;
}

bool Picture::decodePng(const unsigned char* bytes, std::size_t size)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        const std::string reason = image.message;
        png_image_free(&image);
        return fail("PNG: " + reason + ".");
    }
    std::uint64_t stored = 0, needed = 0;
    pngDataSizes(bytes, size, stored, needed);
    if (!checkSize("PNG", image.width, image.height, stored * DEFLATE_MAX_EXPANSION < needed)) {
        png_image_free(&image);
        return false;
    }
    // Palettes are expanded; grey stays grey, and alpha is kept where the file has it.
    const bool colour = image.format & PNG_FORMAT_FLAG_COLOR, alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
    image.format = (colour ? PNG_FORMAT_FLAG_COLOR : 0) | (alpha ? PNG_FORMAT_FLAG_ALPHA : 0);
    const int n = (colour ? 3 : 1) + (alpha ? 1 : 0);
    std::vector<unsigned char> decoded(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) {
        const std::string reason = image.message;
        png_image_free(&image);
        return fail("PNG: " + reason + ".");
    }
    width = int(image.width);
    height = int(image.height);
    channels = n;
    pixels = std::move(decoded);
    return true;
}

bool Picture::decodeJpeg(const unsigned char* bytes, std::size_t size)
{
    struct Handle {
        Handle() : h(tjInitDecompress()) {}
        ~Handle()
        {
            if (h) tjDestroy(h);
        }
        tjhandle h;
    } jpeg;
    if (!jpeg.h) return fail("JPEG: the decoder could not start.");
    const auto reason = [&jpeg] { return "JPEG: " + std::string(tjGetErrorStr2(jpeg.h)) + "."; };

    int w = 0, h = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(jpeg.h, bytes, (unsigned long)size, &w, &h, &subsampling, &colourSpace) != 0)
        return fail(reason());
    if (!checkSize("JPEG", std::uint64_t(w), std::uint64_t(h),
                   std::uint64_t(w) * std::uint64_t(h) > std::uint64_t(size) * JPEG_MAX_PIXELS_PER_BYTE))
        return false;
    if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK) return fail("JPEG: CMYK pictures are not supported.");

    const bool grey = colourSpace == TJCS_GRAY;
    const int n = grey ? 1 : 3;
    std::vector<unsigned char> decoded(std::size_t(w) * std::size_t(h) * std::size_t(n));
    // Warnings (extra bytes, a file that ends early and is filled in) still give the picture, as
    // every common viewer shows it.
    if (tjDecompress2(jpeg.h, bytes, (unsigned long)size, decoded.data(), w, 0, h, grey ? TJPF_GRAY : TJPF_RGB, 0) != 0 &&
        tjGetErrorCode(jpeg.h) != TJERR_WARNING)
        return fail(reason());
    width = w;
    height = h;
    channels = n;
    pixels = std::move(decoded);
    return true;
}

bool Picture::encodePng(std::vector<unsigned char>& out)
{
    errorMessage = "No error.";
    if (empty()) {
        errorMessage = "Picture is empty.";
        return false;
    }
    static const png_uint_32 FORMATS[5] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = FORMATS[channels];
    // Room for the compressed rows in one go for nearly every picture: deflate's stored blocks
    // grow incompressible data by well under 1 %; a larger need is asked for again below.
    const std::size_t start = out.size();
    png_alloc_size_t bytes = pixels.size() + pixels.size() / 64 + std::size_t(height) + 1024;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.resize(start + bytes);
        const png_alloc_size_t room = bytes;
        if (png_image_write_to_memory(&image, out.data() + start, &bytes, 0, pixels.data(), 0, nullptr)) {
            out.resize(start + bytes);
            return true;
        }
        if (bytes <= room) break;   // a failure other than the room
    }
    out.resize(start);
    errorMessage = "Failed to encode the PNG picture: " + std::string(image.message) + ".";
    png_image_free(&image);
    return false;
}

bool Picture::savePng(const char* fileName)
{
    if (!fileName) {
        errorMessage = "File name is not specified (NULL pointer).";
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!encodePng(bytes)) return false;

    // Written whole or not at all: a failure leaves an existing file as it was.
    AtomicWriter file;
    const int index = file.add(fileName);
    if (index < 0) {
        errorMessage = "Failed to open an output file: " + reasonOf(file.errorNumber()) + ".";
        return false;
    }
    if (!file.write(index, bytes.data(), bytes.size()) || !file.commit()) {
        errorMessage = "Failed to write the output file: " + reasonOf(file.errorNumber()) + ".";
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

}  // namespace icosphere
