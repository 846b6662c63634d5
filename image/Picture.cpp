// Pictures by content: BMP through Image::Bmp, PNG through libpng, JPEG through TurboJPEG, PNG out
// through libpng. Every header is walked and checked (image/PictureLayout) before a decoder sees it.
#include "image/Picture.h"

#include "files/AtomicWriter.h"
#include "image/Bmp.h"
#include "image/PictureLayout.h"
#include "image/Resample.h"
#include "files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

// The web page's build has neither library: the browser decodes PNG and JPEG files there.
#ifndef ICOSPHERE_BMP_ONLY
#include <png.h>
#include <turbojpeg.h>
#endif

namespace icosphere {

namespace Image {

namespace {

using Format = Picture::Format;

const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const unsigned char JPEG_START[3] = {0xFF, 0xD8, 0xFF};
const char* const OPEN_FAILED = "Failed to open a picture file to read.";
// High enough that a photo encoded again keeps its detail; only pictures turned upright whose
// size is not whole blocks are.
const int JPEG_QUALITY = 95;
// libpng's reads of the file come through a stdio buffer of this size.
const std::size_t PNG_BUFFER_BYTES = 64 * 1024;

// The format the first bytes tell. Bytes that end inside a signature count as that format, so
// that a file cut short there is told so.
Format formatOf(const unsigned char* bytes, std::size_t size)
{
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return Format::Bmp;
    const auto startsLike = [&](const unsigned char* signature, std::size_t length) {
        return size > 0 && std::memcmp(bytes, signature, std::min(size, length)) == 0;
    };
    if (startsLike(PNG_SIGNATURE, sizeof PNG_SIGNATURE)) return Format::Png;
    if (startsLike(JPEG_START, sizeof JPEG_START)) return Format::Jpeg;
    return Format::None;
}

std::string reasonOf(int error) { return std::strerror(error); }

std::string readFailure(int error) { return "Failed to read the picture file: " + reasonOf(error) + "."; }

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

#ifndef ICOSPHERE_BMP_ONLY
struct TurboJpegCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpeg = std::unique_ptr<void, TurboJpegCloser>;

struct TurboJpegFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// TurboJPEG's reason, without the name of its function that some reasons start with.
std::string turboJpegReason(void* handle)
{
    std::string reason = tjGetErrorStr2(handle);
    const std::size_t call = reason.find("(): ");
    if (call != std::string::npos && reason.compare(0, 2, "tj") == 0) reason.erase(0, call + 4);
    return "JPEG: " + reason + ".";
}
#endif

struct Decoded {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;
    int orientation = 1;
    int sourceWidth = 0;    // upright, before it was fitted
    int sourceHeight = 0;
    std::uint64_t end = 0;  // a PNG's or JPEG's bytes up to its last marker or chunk
};

// What a read is asked for.
struct Request {
    std::uint64_t limit;                // pixels
    int maxSide;                        // 0: as stored
    std::vector<unsigned char>* jpeg;   // a JPEG's bytes, upright, or null
    int fd;                             // the file, -1 for bytes in memory
    const unsigned char* bytes;         // the bytes in memory, or null
};

// The picture box-filtered down to w x h, the larger one released once the smaller is made.
void shrinkTo(Decoded& picture, int w, int h)
{
    if (picture.width == w && picture.height == h) return;
    picture.pixels = boxFilter(picture.pixels.data(), picture.width, picture.height, picture.channels, w, h);
    picture.width = w;
    picture.height = h;
}

// --- Orientation -------------------------------------------------------------------------------

// Where output pixel (x, y) comes from: source pixel origin + x * stepX + y * stepY, for each
// EXIF orientation; 5 to 8 exchange width and height.
struct Turn {
    std::ptrdiff_t origin, stepX, stepY;
};

Turn turnOf(int orientation, std::ptrdiff_t w, std::ptrdiff_t h)
{
    switch (orientation) {
    case 2: return {w - 1, -1, w};                   // mirrored left to right
    case 3: return {(h - 1) * w + w - 1, -1, -w};    // half a turn
    case 4: return {(h - 1) * w, 1, -w};             // mirrored top to bottom
    case 5: return {0, w, 1};                        // transposed
    case 6: return {(h - 1) * w, -w, 1};             // a quarter turn clockwise
    case 7: return {(h - 1) * w + w - 1, -w, -1};    // transposed the other way
    case 8: return {w - 1, w, -1};                   // a quarter turn anticlockwise
    default: return {0, 1, w};
    }
}

template <int CHANNELS>
void turnPixels(const unsigned char* source, unsigned char* target, int outWidth, int outHeight, const Turn& turn)
{
    // Square tiles keep both the rows read and the rows written in cache when a turn reads columns.
    const int TILE = 64;
    for (int tileY = 0; tileY < outHeight; tileY += TILE) {
        const int endY = std::min(outHeight, tileY + TILE);
        for (int tileX = 0; tileX < outWidth; tileX += TILE) {
            const int endX = std::min(outWidth, tileX + TILE);
            for (int y = tileY; y < endY; ++y) {
                std::ptrdiff_t from = turn.origin + std::ptrdiff_t(y) * turn.stepY + std::ptrdiff_t(tileX) * turn.stepX;
                unsigned char* to = target + (std::size_t(y) * std::size_t(outWidth) + std::size_t(tileX)) * CHANNELS;
                for (int x = tileX; x < endX; ++x, from += turn.stepX, to += CHANNELS)
                    std::memcpy(to, source + from * CHANNELS, CHANNELS);
            }
        }
    }
}

// The picture as its orientation says it is shown.
void applyOrientation(Decoded& picture)
{
    if (picture.orientation <= 1 || picture.orientation > 8) return;
    const bool exchanged = picture.orientation >= 5;
    const int outWidth = exchanged ? picture.height : picture.width;
    const int outHeight = exchanged ? picture.width : picture.height;
    const Turn turn = turnOf(picture.orientation, picture.width, picture.height);
    std::vector<unsigned char> turned(picture.pixels.size());
    switch (picture.channels) {
    case 1: turnPixels<1>(picture.pixels.data(), turned.data(), outWidth, outHeight, turn); break;
    case 2: turnPixels<2>(picture.pixels.data(), turned.data(), outWidth, outHeight, turn); break;
    case 3: turnPixels<3>(picture.pixels.data(), turned.data(), outWidth, outHeight, turn); break;
    default: turnPixels<4>(picture.pixels.data(), turned.data(), outWidth, outHeight, turn); break;
    }
    picture.pixels = std::move(turned);
    picture.width = outWidth;
    picture.height = outHeight;
}

// --- BMP ---------------------------------------------------------------------------------------

// One bit-field channel: its mask's lowest bit, and its values widened to 8 bits.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    unsigned char level[256] = {};
};

// False for a mask that is not one run of at most 8 bits (the reader refuses wider ones).
bool makeField(std::uint32_t mask, Field& field)
{
    field.mask = mask;
    if (!mask) return true;
    while (!(mask >> field.shift & 1)) ++field.shift;
    const std::uint32_t top = mask >> field.shift;
    if ((top & (top + 1)) || top > 255) return false;
    for (std::uint32_t v = 0; v <= top; ++v) field.level[v] = std::uint8_t((v * 255 + top / 2) / top);
    return true;
}

// The true colours of what Image::Bmp read: palettes expanded (to grey where every entry is
// grey), bit-field masks applied and widened to 8 bits, alpha where a mask gives it. Uncompressed
// 32-bit pixels have no alpha: their fourth byte is unused, as the format has it.
std::string fromBmp(const Bmp& bmp, Decoded& out)
{
    const std::size_t pixels = std::size_t(bmp.getWidth()) * std::size_t(bmp.getHeight());
    const int bits = bmp.getBitCount();
    out.width = bmp.getWidth();
    out.height = bmp.getHeight();
    if (bits == 8) {
        const int entries = bmp.getPaletteSize();
        if (entries == 0) return "BMP: the 8-bit picture has no colour table.";
        // The format leaves indices past the table's end undefined: they show the grey of their
        // own value, as Pillow shows them.
        unsigned char table[256 * 3];
        for (int i = 0; i < 256 * 3; ++i) table[i] = std::uint8_t(i / 3);
        std::memcpy(table, bmp.getPalette(), std::size_t(entries) * 3);
        bool grey = true;
        for (int i = 0; i < entries; ++i) grey = grey && table[3 * i] == table[3 * i + 1] && table[3 * i] == table[3 * i + 2];
        out.channels = grey ? 1 : 3;
        out.pixels.resize(pixels * std::size_t(out.channels));
        const unsigned char* index = bmp.getData();
        unsigned char* to = out.pixels.data();
        if (grey) {
            for (std::size_t i = 0; i < pixels; ++i) to[i] = table[3 * index[i]];
        } else {
            for (std::size_t i = 0; i < pixels; ++i, to += 3) std::memcpy(to, table + 3 * index[i], 3);
        }
        return "";
    }
    if (bits != 16 && bits != 24 && bits != 32)
        return "BMP: pictures of " + std::to_string(bits) + " bits a pixel are not supported.";
    // The reader decodes the codes as bytes whatever the depth; no encoder writes such a file.
    if (bmp.getCompression() == 1) return "BMP: run-length coding is defined for 8-bit pictures only.";

    const std::uint32_t* masks = bmp.getBitMasks();
    const std::size_t bytes = std::size_t(bits / 8);
    // Where the reader's red-first pixels are the picture already.
    const bool rgb = bits == 24 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    const bool rgba = bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF && masks[3] == 0xFF000000;
    if (rgb || rgba) {
        out.channels = int(bytes);
        out.pixels.assign(bmp.getDataRGB(), bmp.getDataRGB() + pixels * bytes);
        return "";
    }
    Field fields[4];
    std::uint32_t seen = 0;
    for (int c = 0; c < 4; ++c) {
        const std::uint64_t reach = std::uint64_t(1) << bits;
        if (!makeField(masks[c], fields[c]) || masks[c] >= reach || (masks[c] & seen))
            return "BMP: the bit-field masks are not separate runs of bits within the pixel.";
        seen |= masks[c];
    }
    if (!(masks[0] | masks[1] | masks[2])) return "BMP: the bit-field masks select no colour.";
    out.channels = masks[3] ? 4 : 3;
    out.pixels.resize(pixels * std::size_t(out.channels));
    const unsigned char* from = bmp.getData();
    unsigned char* to = out.pixels.data();
    for (std::size_t i = 0; i < pixels; ++i, from += bytes, to += out.channels) {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < bytes; ++b) value |= std::uint32_t(from[b]) << (8 * b);
        for (int c = 0; c < out.channels; ++c) to[c] = fields[c].level[(value & fields[c].mask) >> fields[c].shift];
    }
    return "";
}

#ifndef ICOSPHERE_BMP_ONLY
// --- PNG ---------------------------------------------------------------------------------------

// What libpng's callbacks reach while rows are read one by one.
struct PngRows {
    files::Reader* in = nullptr;
    char message[256] = {};
};

void pngError(png_structp png, png_const_charp message)
{
    PngRows* rows = static_cast<PngRows*>(png_get_error_ptr(png));
    std::snprintf(rows->message, sizeof rows->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, std::size_t size)
{
    PngRows* rows = static_cast<PngRows*>(png_get_io_ptr(png));
    if (!rows->in->read(out, size)) png_error(png, "the file ends inside its image data");
}

// The steps that run under libpng's error jump hold no object with a destructor.
bool startPngRows(png_structp png, png_infop info, int& channels, std::size_t& rowBytes)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    // Eight bits a channel in sRGB, as the whole picture is read: palettes and low depths expanded,
    // transparency as alpha, and 16-bit channels without a gamma of their own taken as linear.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gamma_fixed(png, PNG_DEFAULT_sRGB, PNG_DEFAULT_sRGB);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    channels = png_get_channels(png, info);
    rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readPngRows(png_structp png, unsigned char* row, int height, BoxFilter* filter)
{
    if (setjmp(png_jmpbuf(png))) return false;
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        filter->addRow(row);
    }
    // The chunks after the last row hold nothing the picture uses (the layout walk has checked
    // their structure), and libpng may allocate on the word of a damaged one's length there.
    return true;
}

bool readPngImage(png_structp png, unsigned char** rowPointers)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rowPointers);
    return true;
}

std::string pngReason(const files::PngLayout& layout, const char* message)
{
    return layout.truncated ? "PNG: the file ends inside its image data." : "PNG: " + std::string(message) + ".";
}

// A PNG through libpng's own rows: into the box filter (fitWidth > 0), or whole into `out` (an
// interlaced one, whose seven passes each cover the whole picture).
std::string readPngRowsOf(files::Reader& in, const files::PngLayout& layout, int fitWidth, int fitHeight, Decoded& out)
{
    if (!in.seek(0)) return readFailure(in.error() ? in.error() : EIO);
    PngRows rows;
    rows.in = &in;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &rows, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Release {
        png_structp& png;
        png_infop& info;
        ~Release() { png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr); }
    } release{png, info};
    if (!info) return "PNG: the decoder could not start.";
    png_set_read_fn(png, &rows, pngRead);
    int channels = 0;
    std::size_t rowBytes = 0;
    if (!startPngRows(png, info, channels, rowBytes)) return pngReason(layout, rows.message);
    const int width = int(layout.width), height = int(layout.height);
    if (channels < 1 || channels > 4 || rowBytes != std::size_t(width) * std::size_t(channels))
        return "PNG: the decoder gave rows of an unexpected size.";
    if (fitWidth <= 0) {
        // The layout walk has held width x height within the pixel limit.
        std::vector<unsigned char> pixels(rowBytes * std::size_t(height));
        std::vector<unsigned char*> rowPointers(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) rowPointers[std::size_t(y)] = pixels.data() + rowBytes * std::size_t(y);
        if (!readPngImage(png, rowPointers.data())) return pngReason(layout, rows.message);
        out.width = width;
        out.height = height;
        out.channels = channels;
        out.pixels = std::move(pixels);
        return "";
    }
    std::vector<unsigned char> row(rowBytes);
    BoxFilter filter(width, height, channels, fitWidth, fitHeight);
    if (!readPngRows(png, row.data(), height, &filter)) return pngReason(layout, rows.message);
    out.width = fitWidth;
    out.height = fitHeight;
    out.channels = channels;
    out.pixels = filter.take();
    return "";
}

// A PNG from the reader's start; libpng then reads it again as a stream, from the descriptor fd,
// or from `bytes` in memory when fd is -1.
std::string readPng(files::Reader& in, const Request& request, Decoded& out)
{
    files::PngLayout layout;
    const std::string error = files::readPngLayout(in, request.limit, layout);
    if (in.error()) return readFailure(in.error());
    if (!error.empty()) return error;
    out.sourceWidth = int(layout.width);
    out.sourceHeight = int(layout.height);
    out.end = layout.end;
    // Interlaced rows come in seven passes over the whole picture: those are read whole, through
    // libpng's rows (its simplified reader misplaces the rows of a 16-bit interlaced file).
    if (layout.interlaced) return readPngRowsOf(in, layout, 0, 0, out);
    int fitWidth = 0, fitHeight = 0;
    if (fitWithin(out.sourceWidth, out.sourceHeight, request.maxSide, fitWidth, fitHeight))
        return readPngRowsOf(in, layout, fitWidth, fitHeight, out);

    std::unique_ptr<std::FILE, FileCloser> file;
    if (request.fd >= 0) {
        const int copy = ::dup(request.fd);
        file.reset(copy >= 0 ? fdopen(copy, "rb") : nullptr);
        if (!file) {
            const int reason = errno;
            if (copy >= 0) ::close(copy);
            return readFailure(reason);
        }
        std::setvbuf(file.get(), nullptr, _IOFBF, PNG_BUFFER_BYTES);
        if (std::fseek(file.get(), 0, SEEK_SET) != 0) return readFailure(errno);
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    const auto reason = [&] {
        const std::string message = pngReason(layout, image.message);
        png_image_free(&image);
        return message;
    };
    if (!(file ? png_image_begin_read_from_stdio(&image, file.get())
               : png_image_begin_read_from_memory(&image, request.bytes, std::size_t(in.size()))))
        return reason();
    // Palettes are expanded; grey stays grey, and alpha is kept where the file has it.
    const bool colour = image.format & PNG_FORMAT_FLAG_COLOR, alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
    image.format = (colour ? PNG_FORMAT_FLAG_COLOR : 0) | (alpha ? PNG_FORMAT_FLAG_ALPHA : 0);
    std::vector<unsigned char> decoded(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) return reason();
    out.width = int(image.width);
    out.height = int(image.height);
    out.channels = (colour ? 3 : 1) + (alpha ? 1 : 0);
    out.pixels = std::move(decoded);
    return "";
}

// --- JPEG --------------------------------------------------------------------------------------

// The file turned upright losslessly: only where its size is whole blocks, since the transform
// leaves partial edge blocks where they were.
bool transformUpright(const std::vector<unsigned char>& stream, int orientation, std::vector<unsigned char>& out)
{
    static const int OPERATIONS[9] = {TJXOP_NONE, TJXOP_NONE,      TJXOP_HFLIP, TJXOP_ROT180, TJXOP_VFLIP,
                                      TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};
    TurboJpeg transformer(tjInitTransform());
    if (!transformer) return false;
    tjtransform transform = {};
    transform.op = OPERATIONS[orientation];
    transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int failed = tjTransform(transformer.get(), stream.data(), (unsigned long)stream.size(), 1, &buffer, &size, &transform, 0);
    std::unique_ptr<unsigned char, TurboJpegFree> owned(buffer);
    if (failed) return false;
    out.assign(buffer, buffer + size);
    return true;
}

// The upright pixels encoded again. Their colours come upsampled already: subsampling them a
// second time would blur every colour edge twice, so chroma is kept whole.
std::string encodeUpright(const Decoded& picture, std::vector<unsigned char>& out)
{
    const bool grey = picture.channels == 1;
    TurboJpeg encoder(tjInitCompress());
    if (!encoder) return "JPEG: the encoder could not start.";
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(encoder.get(), picture.pixels.data(), picture.width, 0, picture.height,
                                   grey ? TJPF_GRAY : TJPF_RGB, &buffer, &size, grey ? TJSAMP_GRAY : TJSAMP_444,
                                   JPEG_QUALITY, 0);
    std::unique_ptr<unsigned char, TurboJpegFree> owned(buffer);
    if (failed) return turboJpegReason(encoder.get());
    out.assign(buffer, buffer + size);
    return "";
}

// The smallest size TurboJPEG decodes a width x height JPEG to that still covers
// needWidth x needHeight; the stored size when no scale is smaller.
void scaledSize(int width, int height, int needWidth, int needHeight, int& outWidth, int& outHeight)
{
    outWidth = width;
    outHeight = height;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor factor = factors[i];
        if (factor.num <= 0 || factor.num > factor.denom) continue;
        const int w = TJSCALED(width, factor), h = TJSCALED(height, factor);
        if (w >= needWidth && h >= needHeight && std::int64_t(w) * h < std::int64_t(outWidth) * outHeight) {
            outWidth = w;
            outHeight = h;
        }
    }
}

std::string readJpeg(files::Reader& in, const Request& request, Decoded& out)
{
    files::JpegLayout layout;
    const std::string error = files::readJpegLayout(in, request.limit, layout);
    if (in.error()) return readFailure(in.error());
    if (!error.empty()) return error;

    TurboJpeg decoder(tjInitDecompress());
    if (!decoder) return "JPEG: the decoder could not start.";
    const unsigned char* stream = layout.stream.data();
    const unsigned long size = (unsigned long)layout.stream.size();
    int w = 0, h = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(decoder.get(), stream, size, &w, &h, &subsampling, &colourSpace) != 0)
        return turboJpegReason(decoder.get());
    if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK) return "JPEG: CMYK pictures are not supported.";
    const bool grey = colourSpace == TJCS_GRAY;
    out.channels = grey ? 1 : 3;
    out.orientation = layout.orientation;
    out.end = layout.end;
    const bool exchanged = layout.orientation >= 5;
    out.sourceWidth = exchanged ? h : w;
    out.sourceHeight = exchanged ? w : h;

    // A picture larger than it is to become is decoded at the smallest of the codec's scales
    // that still covers it (then box-filtered to its size by readPicture).
    int fitWidth = 0, fitHeight = 0, decodeWidth = w, decodeHeight = h;
    const bool fitting = fitWithin(out.sourceWidth, out.sourceHeight, request.maxSide, fitWidth, fitHeight);
    if (fitting) scaledSize(w, h, exchanged ? fitHeight : fitWidth, exchanged ? fitWidth : fitHeight, decodeWidth, decodeHeight);
    out.pixels.resize(std::size_t(decodeWidth) * std::size_t(decodeHeight) * std::size_t(out.channels));
    // Warnings (stray bytes, a file that ends early and is filled in) still give the picture, as
    // every common viewer shows it. More than 500 scans is refused: no encoder writes that many.
    if (tjDecompress2(decoder.get(), stream, size, out.pixels.data(), decodeWidth, decodeWidth * out.channels,
                      decodeHeight, grey ? TJPF_GRAY : TJPF_RGB, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(decoder.get()) != TJERR_WARNING)
        return turboJpegReason(decoder.get());
    out.width = decodeWidth;
    out.height = decodeHeight;
    applyOrientation(out);
    // The rest of the way to the fitted size is readPicture's, as for every format.

    std::vector<unsigned char>* jpeg = request.jpeg;
    if (!jpeg) return "";
    if (layout.orientation == 1) {
        jpeg->resize(std::size_t(layout.end));
        if (!in.seek(0) || !in.read(jpeg->data(), jpeg->size())) return readFailure(in.error() ? in.error() : EIO);
        return "";
    }
    if (transformUpright(layout.stream, layout.orientation, *jpeg)) return "";
    return encodeUpright(out, *jpeg);
}

#else
std::string readPng(files::Reader&, const Request&, Decoded&)
{
    return "PNG: not read by this build.";
}

std::string readJpeg(files::Reader&, const Request&, Decoded&)
{
    return "JPEG: not read by this build.";
}
#endif

// The format the reader's first bytes tell, or why there is none.
std::string sniff(files::Reader& in, Format& kind)
{
    std::size_t headBytes = 0;
    const unsigned char* head = in.buffered(headBytes);
    if (in.error()) return readFailure(in.error());
    if (headBytes == 0) return "Picture file is empty.";
    kind = formatOf(head, headBytes);
    if (kind == Format::None) return "Unknown picture format: not a BMP, PNG or JPEG file.";
    return "";
}

// A picture of the format the first bytes told, from the reader's start, fitted within the
// request's side; on failure the request's `jpeg` is empty.
std::string readPicture(files::Reader& in, Format kind, const Request& request, Decoded& out)
{
    in.seek(0);
    std::string error;
    if (kind == Format::Bmp) {
        Bmp bmp;
        bmp.setPixelLimit(request.limit);
        error = bmp.readFrom(in) ? fromBmp(bmp, out) : bmp.getError();
        out.sourceWidth = out.width;
        out.sourceHeight = out.height;
    } else {
        error = kind == Format::Png ? readPng(in, request, out) : readJpeg(in, request, out);
    }
    if (!error.empty()) {
        if (request.jpeg) request.jpeg->clear();
        return error;
    }
    // What the decoders do not scale themselves (BMP, interlaced PNG) is filtered down whole.
    int fitWidth = 0, fitHeight = 0;
    if (fitWithin(out.width, out.height, request.maxSide, fitWidth, fitHeight)) shrinkTo(out, fitWidth, fitHeight);
    return "";
}

// A PNG's or JPEG's structure, checked without decoding its image data: its headers and size as
// the decoders would take them and, for a PNG, every chunk's checksum. `bytes` gets the file's
// bytes up to its end chunk or end-of-image marker.
std::string inspectStream(files::Reader& in, Format kind, std::uint64_t limit, Decoded& out,
                          std::vector<unsigned char>& bytes)
{
    in.seek(0);
    std::string error;
#ifdef ICOSPHERE_BMP_ONLY
    (void)limit;
    (void)out;
    (void)bytes;
    error = kind == Format::Png ? "PNG: not read by this build." : "JPEG: not read by this build.";
    return error;
#else
    if (kind == Format::Png) {
        files::PngLayout layout;
        error = files::readPngLayout(in, limit, layout);
        if (error.empty() && layout.truncated) error = "PNG: the file ends inside its image data.";
        out.sourceWidth = int(layout.width);
        out.sourceHeight = int(layout.height);
        out.end = layout.end;
    } else {
        files::JpegLayout layout;
        error = files::readJpegLayout(in, limit, layout);
        TurboJpeg decoder(error.empty() ? tjInitDecompress() : nullptr);
        int w = 0, h = 0, subsampling = 0, colourSpace = 0;
        if (error.empty() && !decoder) error = "JPEG: the decoder could not start.";
        if (error.empty() && tjDecompressHeader3(decoder.get(), layout.stream.data(), (unsigned long)layout.stream.size(),
                                                 &w, &h, &subsampling, &colourSpace) != 0)
            error = turboJpegReason(decoder.get());
        if (error.empty() && (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK)) error = "JPEG: CMYK pictures are not supported.";
        out.orientation = layout.orientation;
        out.sourceWidth = layout.orientation >= 5 ? h : w;
        out.sourceHeight = layout.orientation >= 5 ? w : h;
        out.end = layout.end;
    }
    if (in.error()) return readFailure(in.error());
    if (!error.empty()) return error;
    bytes.resize(std::size_t(out.end));
    if (!in.seek(0) || !in.read(bytes.data(), bytes.size())) return readFailure(in.error() ? in.error() : EIO);
    return kind == Format::Png ? files::checkPngChunks(bytes.data(), bytes.size()) : "";
#endif
}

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
    width = height = channels = sourceWidth = sourceHeight = 0;
    format = Format::None;
    orientation = 1;
    std::vector<unsigned char>().swap(pixels);
    errorMessage = "No error.";
}

bool Picture::keep(Format kind, int w, int h, int n, int exifOrientation, int fromWidth, int fromHeight,
                   std::vector<unsigned char>& decoded)
{
    width = w;
    height = h;
    channels = n;
    orientation = exifOrientation;
    sourceWidth = fromWidth;
    sourceHeight = fromHeight;
    pixels = std::move(decoded);
    format = kind;
    return true;
}

bool Picture::fail(const std::string& message)
{
    clear();
    errorMessage = message;
    return false;
}

bool Picture::read(const char* fileName, Reading mode, std::vector<unsigned char>* bytes)
{
    clear();
    if (bytes) bytes->clear();
    if (!fileName) return fail("File name is not defined (NULL pointer).");

    // Opened once: every reader below takes this descriptor.
    const files::OpenedFile opened = files::openRegularFile(fileName);
    if (opened.notRegular) return fail(std::string(OPEN_FAILED) + " " + opened.notRegular);
    if (opened.fd < 0) return fail(std::string(OPEN_FAILED) + " " + reasonOf(errno) + ".");
    const files::Descriptor file(opened.fd);
    files::Reader in(file.fd, opened.size);
    Format kind = Format::None;
    std::string error = sniff(in, kind);
    if (!error.empty()) return fail(error);

    Decoded decoded;
    if (mode == Reading::Whole || kind == Format::Bmp) {
        // A BMP is checked by reading it, and carried as the PNG of its pixels.
        const int side = mode == Reading::Whole && !bytes ? maxSide : 0;
        error = readPicture(in, kind, {pixelLimit, side, mode == Reading::Whole ? bytes : nullptr, file.fd, nullptr}, decoded);
        if (mode == Reading::Check) std::vector<unsigned char>().swap(decoded.pixels);
    } else {
        std::vector<unsigned char> stream;
        error = inspectStream(in, kind, pixelLimit, decoded, stream);
        if (error.empty() && mode == Reading::Carry) {
            if (decoded.orientation == 1) {
                *bytes = std::move(stream);
            } else {
                // Turned upright, which takes the pixels.
                decoded = Decoded();
                error = readPicture(in, kind, {pixelLimit, 0, bytes, file.fd, nullptr}, decoded);
            }
        }
    }
    if (!error.empty()) {
        if (bytes) bytes->clear();
        return fail(error);
    }
    if (decoded.pixels.empty()) decoded.width = decoded.height = decoded.channels = 0;
    return keep(kind, decoded.width, decoded.height, decoded.channels, decoded.orientation, decoded.sourceWidth,
                decoded.sourceHeight, decoded.pixels);
}

bool Picture::load(const char* fileName, std::vector<unsigned char>* jpeg)
{
    return read(fileName, Reading::Whole, jpeg);
}

bool Picture::decode(const unsigned char* bytes, std::size_t size, std::vector<unsigned char>* jpeg)
{
    clear();
    if (jpeg) jpeg->clear();
    if (!bytes && size) return fail("Picture data is not defined (NULL pointer).");
    files::Reader in(bytes, size);
    Format kind = Format::None;
    std::string error = sniff(in, kind);
    if (!error.empty()) return fail(error);
    Decoded decoded;
    error = readPicture(in, kind, {pixelLimit, jpeg ? 0 : maxSide, jpeg, -1, bytes}, decoded);
    if (!error.empty()) return fail(error);
    return keep(kind, decoded.width, decoded.height, decoded.channels, decoded.orientation, decoded.sourceWidth,
                decoded.sourceHeight, decoded.pixels);
}

bool Picture::check(const char* fileName)
{
    return read(fileName, Reading::Check, nullptr);
}

bool Picture::loadAsFile(const char* fileName, std::vector<unsigned char>& file)
{
    return read(fileName, Reading::Carry, &file);
}

#ifdef ICOSPHERE_BMP_ONLY
bool Picture::encodePng(std::vector<unsigned char>&)
{
    return fail("PNG: not written by this build.");
}
#else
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
#endif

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
