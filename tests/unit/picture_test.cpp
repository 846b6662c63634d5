// Image::Picture: files chosen by content, PNG round trips, limits checked from the header, and
// outside files of every kind refused with their reason.
#include "image/Picture.h"

#include "image/Bmp.h"
#include "image/Resample.h"
#include "tests/support/TempDir.h"
#include "tests/unit/BmpFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace icosphere;

namespace {

using bmptest::Bytes;
using bmptest::bytesOf;
using bmptest::readFile;
using bmptest::withOrientation;

Bytes pattern(int width, int height, int channels)
{
    Bytes b(size_t(width) * size_t(height) * size_t(channels));
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 37 + 11);
    return b;
}

Bytes encoded(int width, int height, int channels)
{
    Image::Picture picture(width, height, channels, pattern(width, height, channels));
    Bytes png;
    EXPECT_TRUE(picture.encodePng(png)) << picture.getError();
    return png;
}

void put32BigEndian(Bytes& b, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[offset + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// The header chunk's checksum made right again after a change to its fields.
Bytes withHeaderChecksum(Bytes png)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; ++i) {   // chunk name and 13 bytes of data
        crc ^= png[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    put32BigEndian(png, 29, ~crc);
    return png;
}

// The header chunk's width and height, with its checksum made right again.
void setPngSize(Bytes& png, uint32_t width, uint32_t height)
{
    put32BigEndian(png, 16, width);
    put32BigEndian(png, 20, height);
    png = withHeaderChecksum(png);
}

// One byte of the header chunk's data (width 0-3, height 4-7, depth 8, colour type 9, compression
// 10, filter 11, interlace 12), checksum kept right.
Bytes withHeaderByte(Bytes png, size_t field, uint8_t value)
{
    png[16 + field] = value;
    return withHeaderChecksum(png);
}

// Where a JPEG's header ends: just past its first scan header.
size_t jpegHeaderEnd(const Bytes& jpeg)
{
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const size_t next = at + 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
        if (jpeg[at + 1] == 0xDA) return next;
        at = next;
    }
    ADD_FAILURE() << "no scan header";
    return 0;
}

// The offset of a JPEG's first segment with this marker.
size_t jpegSegment(const Bytes& jpeg, uint8_t marker)
{
    for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF; at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]))
        if (jpeg[at + 1] == marker) return at;
    ADD_FAILURE() << "no segment " << int(marker);
    return 0;
}

Bytes spliced(const Bytes& b, size_t at, size_t removed, const Bytes& inserted)
{
    Bytes out(b.begin(), b.begin() + std::ptrdiff_t(at));
    out.insert(out.end(), inserted.begin(), inserted.end());
    out.insert(out.end(), b.begin() + std::ptrdiff_t(at + removed), b.end());
    return out;
}

void expectEmpty(const Image::Picture& picture)
{
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(picture.getWidth(), 0);
    EXPECT_EQ(picture.getHeight(), 0);
    EXPECT_EQ(picture.getChannels(), 0);
}

TEST(Picture, PngRoundTripKeepsEveryChannelCount)
{
    for (int channels = 1; channels <= 4; ++channels) {
        SCOPED_TRACE(channels);
        const Bytes png = encoded(5, 3, channels);
        Image::Picture back;
        ASSERT_TRUE(back.decode(png.data(), png.size())) << back.getError();
        EXPECT_EQ(back.getWidth(), 5);
        EXPECT_EQ(back.getHeight(), 3);
        EXPECT_EQ(back.getChannels(), channels);
        EXPECT_EQ(bytesOf(back.getPixels(), back.getSize()), pattern(5, 3, channels));
        EXPECT_EQ(back.getError(), "No error.");
    }
}

TEST(Picture, LoadChoosesTheDecoderByContentNotByName)
{
    bmptest::TempDir dir;
    // A PNG named .bmp and a BMP named .png.
    dir.write("png.bmp", encoded(4, 2, 3));
    const Bytes rgb = pattern(3, 2, 3);
    Image::Bmp bmp;
    ASSERT_TRUE(bmp.save(dir.path("bmp.png").c_str(), 3, -2, 3, rgb.data()));

    Image::Picture picture;
    ASSERT_TRUE(picture.load(dir.path("png.bmp").c_str())) << picture.getError();
    EXPECT_EQ(bytesOf(picture.getPixels(), picture.getSize()), pattern(4, 2, 3));

    ASSERT_TRUE(picture.load(dir.path("bmp.png").c_str())) << picture.getError();
    EXPECT_EQ(picture.getChannels(), 3);
    EXPECT_EQ(bytesOf(picture.getPixels(), picture.getSize()), rgb);   // red first
}

TEST(Picture, ReadsTheCommittedPngAndJpegFilesOfEveryKind)
{
    struct Case { const char* name; int width, height, channels; };
    const Case cases[] = {
        {"rgb.png", 6, 4, 3},         {"grey.png", 6, 4, 1},      {"rgba.png", 5, 3, 4},
        {"palette.png", 7, 5, 3},     {"deep.png", 4, 4, 3},      {"interlaced.png", 9, 9, 3},
        {"baseline.jpg", 17, 9, 3},   {"progressive.jpg", 17, 9, 3}, {"grey.jpg", 16, 16, 1},
        {"subsampled.jpg", 16, 16, 3},  {"quadrants.jpg", 32, 16, 3}, {"quadrants-odd.jpg", 22, 13, 3},
        {"rotated.jpg", 16, 32, 3},    // stored 32 x 16, EXIF orientation 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image::Picture picture;
        ASSERT_TRUE(picture.load((std::string(PICTURES_DIR) + "/" + c.name).c_str())) << picture.getError();
        EXPECT_EQ(picture.getWidth(), c.width);
        EXPECT_EQ(picture.getHeight(), c.height);
        EXPECT_EQ(picture.getChannels(), c.channels);
    }
    // The gradients run from red at the top to blue at the bottom.
    Image::Picture jpeg;
    ASSERT_TRUE(jpeg.load(PICTURES_DIR "/baseline.jpg"));
    const unsigned char* top = jpeg.getPixels();
    const unsigned char* bottom = top + jpeg.getSize() - 3;
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_LT(bottom[0], 60);
    EXPECT_GT(bottom[2], 200);
}

// The 16-bit interlaced file: yellow at the top to blue at the bottom in nine even steps, each
// row one colour, as libpng's row reader, ImageMagick and Pillow give it (libpng's simplified
// reader puts rows of other passes in rows 0 and 2).
TEST(Picture, ReadsEveryPassOfAnInterlacedPictureIntoItsRows)
{
    for (const int maxSide : {0, 3}) {
        SCOPED_TRACE(maxSide);
        Image::Picture picture;
        picture.setMaxSide(maxSide);
        ASSERT_TRUE(picture.load(PICTURES_DIR "/interlaced.png")) << picture.getError();
        const int side = maxSide ? maxSide : 9;
        ASSERT_EQ(picture.getWidth(), side);
        ASSERT_EQ(picture.getHeight(), side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                SCOPED_TRACE(testing::Message() << x << ", " << y);
                const unsigned char* p = picture.getPixels() + 3 * size_t(y * side + x);
                // Whole: 255 - 32 y, rounded; fitted to 3: the mean of three such rows.
                const double blue = maxSide ? (255.0 * (3 * y + 1)) / 8 : 255.0 * y / 8;
                EXPECT_NEAR(p[0], 255 - blue, 1.5);
                EXPECT_EQ(p[0], p[1]);
                EXPECT_NEAR(p[2], blue, 1.5);
            }
    }
}

TEST(Picture, RefusesBrokenDataWithItsReason)
{
    const Bytes png = encoded(8, 8, 3);
    Bytes unknown = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    Bytes badPng = png;
    badPng[12] = 'X';   // the header chunk's name
    struct Case { const char* name; Bytes bytes; const char* error; };
    const Case cases[] = {
        {"nothing", {}, "Picture file is empty."},
        {"gif", unknown, "Unknown picture format: not a BMP, PNG or JPEG file."},
        {"png signature only", Bytes(png.begin(), png.begin() + 8), "PNG: "},
        {"no header chunk", badPng, "PNG: "},
        {"half a png", Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)), "PNG: "},
        {"jpeg start only", {0xFF, 0xD8, 0xFF}, "JPEG: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image::Picture picture;
        EXPECT_FALSE(picture.decode(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(picture.getError().rfind(c.error, 0), 0u) << picture.getError();
        expectEmpty(picture);
    }
}

// Cut at every byte up to its image data, a file is refused with where it ends; the decoders never
// see a cut header.
TEST(Picture, EveryCutOfAHeaderSaysWhereTheFileEnds)
{
    const char* const PNG_HEADER = "PNG: the file ends inside its header.";
    const char* const PNG_BEFORE_DATA = "PNG: the file ends before its image data.";
    const char* const PNG_IN_DATA = "PNG: the file ends inside its image data.";
    const char* const JPEG_HEADER = "JPEG: the file ends inside its header.";
    const char* const JPEG_BEFORE_DATA = "JPEG: the file ends before its image data.";
    // The PNG: signature, header chunk, an sRGB chunk, then the image data chunk.
    const Bytes png = encoded(6, 5, 4);
    size_t dataStart = 8, length = 0;
    for (;; dataStart += length + 12) {
        length = size_t(png[dataStart]) << 24 | png[dataStart + 1] << 16 | png[dataStart + 2] << 8 | png[dataStart + 3];
        if (std::string(png.begin() + std::ptrdiff_t(dataStart) + 4, png.begin() + std::ptrdiff_t(dataStart) + 8) == "IDAT") break;
    }
    dataStart += 8;
    ASSERT_GT(dataStart, 33u + 8);
    for (size_t cut = 0; cut < dataStart + length; ++cut) {
        SCOPED_TRACE("PNG cut at " + std::to_string(cut));
        const char* expected = cut == 0 ? "Picture file is empty." : cut < dataStart ? PNG_HEADER : cut == dataStart ? PNG_BEFORE_DATA : PNG_IN_DATA;
        Image::Picture picture;
        EXPECT_FALSE(picture.decode(png.data(), cut));
        EXPECT_EQ(picture.getError(), expected);
    }
    // Baseline and progressive JPEGs: application segments, tables, frame header, scan header.
    for (const char* name : {"baseline.jpg", "progressive.jpg", "grey.jpg"}) {
        const Bytes jpeg = readFile(std::string(PICTURES_DIR) + "/" + name);
        const size_t headerEnd = jpegHeaderEnd(jpeg);
        ASSERT_GT(headerEnd, 150u);
        for (size_t cut = 1; cut <= headerEnd; ++cut) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            Image::Picture picture;
            EXPECT_FALSE(picture.decode(jpeg.data(), cut));
            EXPECT_EQ(picture.getError(), cut < headerEnd ? JPEG_HEADER : JPEG_BEFORE_DATA);
        }
        // Cut inside its image data, a JPEG is shown with the rest filled in, as viewers show it.
        Image::Picture picture;
        EXPECT_TRUE(picture.decode(jpeg.data(), headerEnd + 4)) << name << ": " << picture.getError();
    }
}

// Headers that no encoder writes, one fault a row, each refused with its own reason before a
// decoder reads them.
TEST(Picture, RefusesMalformedHeadersWithTheirReason)
{
    const Bytes png = encoded(8, 8, 3);
    Bytes pngNoData(png.begin(), png.begin() + 33);
    pngNoData.insert(pngNoData.end(), png.end() - 12, png.end());   // the end chunk right after the header
    Bytes badChecksum = png;
    badChecksum[30] ^= 1;
    Bytes longChunk = png;
    put32BigEndian(longChunk, 33, 0x80000000u);
    Bytes wrongLength = png;
    put32BigEndian(wrongLength, 8, 12);

    const Bytes jpeg = readFile(PICTURES_DIR "/baseline.jpg");
    const size_t frame = jpegSegment(jpeg, 0xC0), table = jpegSegment(jpeg, 0xDB), scan = jpegSegment(jpeg, 0xDA);
    const auto jpegWith = [&](size_t at, Bytes bytes) { return spliced(jpeg, at, bytes.size(), bytes); };
    Bytes cmyk = spliced(jpeg, frame + 19, 0, {4, 0x11, 0});   // a fourth component after the third
    cmyk[frame + 3] = 20;
    cmyk[frame + 9] = 4;
    Bytes noData(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(scan));
    noData.insert(noData.end(), {0xFF, 0xD9});

    struct Case { const char* name; Bytes bytes; const char* error; };
    const Case cases[] = {
        {"PNG: no header chunk first", [&] { Bytes b = png; b[12] = 'X'; return b; }(),
         "PNG: the file does not start with a header chunk (IHDR)."},
        {"PNG: header chunk of 12 bytes", wrongLength, "PNG: the header chunk has the wrong length."},
        {"PNG: header checksum", badChecksum, "PNG: the header chunk is corrupt (its checksum is wrong)."},
        {"PNG: width 0", withHeaderByte(withHeaderByte(png, 3, 0), 2, 0), "PNG: the header gives a width or height of 0."},
        {"PNG: height 2^31", withHeaderByte(png, 4, 0x80), "PNG: the header gives a width or height beyond the format's limit."},
        {"PNG: colour type 5", withHeaderByte(png, 9, 5), "PNG: the header gives an unknown colour type (5)."},
        {"PNG: RGB of 4 bits", withHeaderByte(png, 8, 4), "PNG: the header gives a bit depth (4) that its colour type does not allow."},
        {"PNG: compression method 1", withHeaderByte(png, 10, 1), "PNG: the header names an unknown compression or filter method."},
        {"PNG: interlace method 2", withHeaderByte(png, 12, 2), "PNG: the header names an unknown interlace method."},
        {"PNG: no image data chunk", pngNoData, "PNG: the file has no image data."},
        {"PNG: a chunk of 2 GB", longChunk, "PNG: a chunk claims a length beyond the format's limit."},
        {"JPEG: width 0", jpegWith(frame + 7, {0, 0}), "JPEG: the frame header gives a width or height of 0."},
        {"JPEG: 12-bit samples", jpegWith(frame + 4, {12}), "JPEG: 12-bit samples are not supported, only 8-bit."},
        {"JPEG: lossless", jpegWith(frame + 1, {0xC3}), "JPEG: lossless and hierarchical JPEG files are not supported."},
        {"JPEG: 2 components in a frame of 3", jpegWith(frame + 9, {2}), "JPEG: the frame header is corrupt."},
        {"JPEG: sampling factor 0", jpegWith(frame + 11, {0x00}), "JPEG: the frame header is corrupt."},
        {"JPEG: CMYK", cmyk, "JPEG: CMYK pictures are not supported."},
        {"JPEG: a segment of length 1", jpegWith(table + 2, {0, 1}), "JPEG: a header segment has an impossible length."},
        {"JPEG: a second start of image", jpegWith(2, {0xFF, 0xD8}), "JPEG: the header is corrupt (a second start-of-image marker)."},
        {"JPEG: a second frame header", jpegWith(jpegSegment(jpeg, 0xC4) + 1, {0xC1}), "JPEG: the file has two frame headers."},
        {"JPEG: scan before frame", spliced(jpeg, frame, scan - frame, {}), "JPEG: the image data starts before the frame header."},
        {"JPEG: end of image before any scan", noData, "JPEG: the file has no image data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image::Picture picture;
        EXPECT_FALSE(picture.decode(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(picture.getError(), c.error);
        expectEmpty(picture);
    }
}

TEST(Picture, EveryPrefixOfAPngFailsCleanlyOrHoldsTheWholePicture)
{
    // Past the end of the image data only the last checksum and the end chunk can be missing.
    const Bytes png = encoded(6, 5, 4);
    const size_t imageDataEnd = png.size() - 12 - 4;
    for (size_t size = 0; size < png.size(); ++size) {
        SCOPED_TRACE(size);
        Image::Picture picture;
        if (picture.decode(png.data(), size)) {
            EXPECT_GE(size, imageDataEnd);
            EXPECT_EQ(bytesOf(picture.getPixels(), picture.getSize()), pattern(6, 5, 4));
        } else {
            expectEmpty(picture);
        }
    }
}

TEST(Picture, RefusesSizesBeyondTheLimitFromTheHeader)
{
    // 100000 x 100000 claimed in the header of a 200-byte file: refused before any decoding.
    Bytes huge = encoded(8, 8, 3);
    setPngSize(huge, 100000, 100000);
    Image::Picture picture;
    EXPECT_FALSE(picture.decode(huge.data(), huge.size()));
    EXPECT_EQ(picture.getError(), "PNG: 100000 x 100000 pixels are more than the limit of 134217728.");

    // Within the limit, but far more rows than its few bytes of image data could inflate to; the
    // same behind a megabyte of other chunks, which carry no image data.
    Bytes large = huge;
    setPngSize(large, 16384, 8192);
    EXPECT_FALSE(picture.decode(large.data(), large.size()));
    EXPECT_EQ(picture.getError(), "PNG: image data is too short for the picture size.");
    Bytes chunk = {0, 0x10, 0, 0, 'r', 'u', 'S', 't'};
    chunk.resize(8 + 0x100000 + 4, 0);
    const Bytes padded = spliced(large, 33, 0, chunk);
    EXPECT_FALSE(picture.decode(padded.data(), padded.size()));
    EXPECT_EQ(picture.getError(), "PNG: image data is too short for the picture size.");

    // A lowered limit applies to the real size too.
    const Bytes small = encoded(4, 4, 1);
    picture.setPixelLimit(15);
    EXPECT_FALSE(picture.decode(small.data(), small.size()));
    picture.setPixelLimit(16);
    EXPECT_TRUE(picture.decode(small.data(), small.size())) << picture.getError();
}

// Only the bytes that carry image data count against the size a header claims: scan data for a
// JPEG, however many other segments the file holds; and scan data past what the picture's blocks
// could hold is refused, so a file's size never sets the memory.
TEST(Picture, WeighsAJpegsSizeAgainstItsScanDataAlone)
{
    const Bytes jpeg = readFile(PICTURES_DIR "/baseline.jpg");
    ASSERT_FALSE(jpeg.empty());
    const size_t frame = jpegSegment(jpeg, 0xC0);
    const auto sized = [&](uint8_t h0, uint8_t h1, uint8_t w0, uint8_t w1) { return spliced(jpeg, frame + 5, 4, {h0, h1, w0, w1}); };
    // 11000 x 11000 behind four comment segments of 64 KB: 263 KB, of which 25 bytes are scan data.
    Bytes comments = sized(0x2A, 0xF8, 0x2A, 0xF8);
    for (int i = 0; i < 4; ++i) {
        Bytes comment = {0xFF, 0xFE, 0xFF, 0xFF};
        comment.resize(2 + 0xFFFF, 'c');
        comments = spliced(comments, 2, 0, comment);
    }
    ASSERT_GT(comments.size(), 262000u);
    struct Case { const char* name; Bytes bytes; uint64_t limit; const char* error; };
    const Case cases[] = {
        {"16384 x 8192 in 316 bytes", sized(0x20, 0x00, 0x40, 0x00), Image::Picture::DEFAULT_PIXEL_LIMIT,
         "JPEG: image data is too short for the picture size."},
        {"11000 x 11000 in comments", comments, Image::Picture::DEFAULT_PIXEL_LIMIT,
         "JPEG: image data is too short for the picture size."},
        {"1 x 1 with 3000 more bytes of scan data", spliced(sized(0, 1, 0, 1), jpegHeaderEnd(jpeg), 0, Bytes(3000, 0x55)),
         Image::Picture::DEFAULT_PIXEL_LIMIT, "JPEG: the file holds more image data than a picture of its size can."},
        {"17 x 9 over a limit of 152", jpeg, 152, "JPEG: 17 x 9 pixels are more than the limit of 152."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image::Picture picture;
        picture.setPixelLimit(c.limit);
        EXPECT_FALSE(picture.decode(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(picture.getError(), c.error);
    }
    Image::Picture picture;
    picture.setPixelLimit(153);
    EXPECT_TRUE(picture.decode(jpeg.data(), jpeg.size())) << picture.getError();
}

// A file padded far past its picture (a sparse 1.9 GB file) costs no more to read than the
// picture: only what the format walks to is read.
TEST(Picture, ReadsFilesPaddedFarPastTheirPicture)
{
    bmptest::TempDir dir;
    const Bytes png = encoded(5, 3, 3);
    const Bytes jpeg = readFile(PICTURES_DIR "/baseline.jpg");
    // A 4 x 2 run-length BMP.
    const Bytes bmp = bmptest::makeBmp({4, 2, 8, 1, {}, 256}, {4, 1, 0, 0, 4, 2, 0, 1});
    const off_t PADDED = off_t(1900) << 20;
    for (const auto& [name, bytes] : {std::pair<const char*, Bytes>{"padded.png", png}, {"padded.jpg", jpeg}, {"padded.bmp", bmp}}) {
        SCOPED_TRACE(name);
        Image::Picture whole, padded;
        ASSERT_TRUE(whole.load(dir.write(std::string("whole-") + name, bytes).c_str())) << whole.getError();
        const std::string path = dir.write(name, bytes);
        ASSERT_EQ(truncate(path.c_str(), PADDED), 0);
        ASSERT_TRUE(padded.load(path.c_str())) << padded.getError();
        EXPECT_EQ(bytesOf(padded.getPixels(), padded.getSize()), bytesOf(whole.getPixels(), whole.getSize()));
    }
}

TEST(Picture, LoadRefusesWhatIsNotARegularFileAtOnce)
{
    testsupport::TempDir dir;
    const std::string fifo = dir.path("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case { std::string path; const char* error; };
    const Case cases[] = {
        {dir.path("missing.png"), "Failed to open a picture file to read. No such file or directory."},
        {dir.path(), "Failed to open a picture file to read. It is a directory, not a regular file."},
        {fifo, "Failed to open a picture file to read. It is a named pipe, not a regular file."},
        {"/dev/null", "Failed to open a picture file to read. It is a device, not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Image::Picture picture;
        EXPECT_FALSE(picture.load(c.path.c_str()));
        EXPECT_EQ(picture.getError(), c.error);
        expectEmpty(picture);
    }
    Image::Picture picture;
    EXPECT_FALSE(picture.load(nullptr));
    EXPECT_EQ(picture.getError(), "File name is not defined (NULL pointer).");
}

TEST(Picture, LoadPassesOnTheBmpReadersReason)
{
    bmptest::TempDir dir;
    const Bytes rgb = pattern(4, 4, 3);
    Image::Bmp bmp;
    ASSERT_TRUE(bmp.save(dir.path("full.bmp").c_str(), 4, 4, 3, rgb.data()));
    Bytes truncated = readFile(dir.path("full.bmp"));
    truncated.resize(truncated.size() - 5);
    dir.write("short.bmp", truncated);

    Image::Picture picture;
    EXPECT_FALSE(picture.load(dir.path("short.bmp").c_str()));
    EXPECT_EQ(picture.getError(), "Pixel data is truncated.");
    expectEmpty(picture);
}

// Every BMP the reader takes, in true colours: palettes expanded, masks applied and widened to 8
// bits, alpha only where a mask gives it; or refused with the reason where no picture is meant.
TEST(PictureFromBmp, GivesTrueColoursOrSaysWhyNot)
{
    using bmptest::makeBmp;
    using bmptest::storeRows;
    const Bytes indices = storeRows({{0, 1, 200}}, true);
    Bytes coloured = makeBmp({3, 1, 8, 0, {}, 2}, indices);
    coloured[58] = 10;   // entry 1: blue 10, green 20, red 30
    coloured[59] = 20;
    coloured[60] = 30;
    // Little-endian 16-bit words: white, red, the least blue, 16 of 31 green.
    const Bytes words555 = storeRows({{0xFF, 0x7F, 0x00, 0x7C, 0x01, 0x00, 0x00, 0x02}}, true);
    const Bytes words4444 = storeRows({{0x0F, 0xF0, 0x00, 0x0F}}, true);
    const Bytes bgrx = storeRows({{1, 2, 3, 4, 5, 6, 7, 8}}, true);
    struct Case { const char* name; Bytes file; int channels; Bytes pixels; const char* error; };
    const Case cases[] = {
        {"8-bit, grey table: one channel", makeBmp({3, 1, 8, 0, {}, 256}, indices), 1, {0, 1, 200}, nullptr},
        // Index 200 lies past the two entries: the grey of its own value.
        {"8-bit, coloured table", coloured, 3, {0, 0, 0, 30, 20, 10, 200, 200, 200}, nullptr},
        {"8-bit, OS/2 1.x table", bmptest::makeOs2Bmp(3, 1, 8, 2, indices), 3, {3, 2, 1, 4, 3, 2, 200, 200, 200}, nullptr},
        {"16-bit 5-5-5", makeBmp({4, 1, 16}, words555), 3, {255, 255, 255, 255, 0, 0, 0, 0, 8, 0, 132, 0}, nullptr},
        {"16-bit 5-6-5 masks", makeBmp({4, 1, 16, 3, {0xF800, 0x07E0, 0x001F}}, words555), 3,
         {123, 255, 255, 123, 130, 0, 0, 0, 8, 0, 65, 0}, nullptr},
        {"16-bit 4-4-4-4 with alpha", makeBmp({2, 1, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0, 56}, words4444), 4,
         {0, 0, 255, 255, 255, 0, 0, 0}, nullptr},
        // The fourth byte of an uncompressed pixel is unused, whatever it holds.
        {"32-bit uncompressed", makeBmp({2, 1, 32}, bgrx), 3, {3, 2, 1, 7, 6, 5}, nullptr},
        {"32-bit, red in the lowest byte", makeBmp({2, 1, 32, 3, {0xFF, 0xFF00, 0xFF0000}}, bgrx), 3, {1, 2, 3, 5, 6, 7}, nullptr},
        {"32-bit with an alpha mask", makeBmp({2, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0, 56}, bgrx), 4,
         {3, 2, 1, 4, 7, 6, 5, 8}, nullptr},
        {"24-bit, red in the lowest byte", makeBmp({2, 1, 24, 3, {0xFF, 0xFF00, 0xFF0000}}, storeRows({{1, 2, 3, 4, 5, 6}}, true)),
         3, {1, 2, 3, 4, 5, 6}, nullptr},
        {"8-bit without a table", makeBmp({3, 1, 8}, indices), 0, {}, "BMP: the 8-bit picture has no colour table."},
        {"a mask with a gap", makeBmp({4, 1, 16, 3, {0x7C00, 0x03E0, 0x0015}}, words555), 0, {},
         "BMP: the bit-field masks are not separate runs of bits within the pixel."},
        {"masks that overlap", makeBmp({4, 1, 16, 3, {0x7C00, 0x7C00, 0x001F}}, words555), 0, {},
         "BMP: the bit-field masks are not separate runs of bits within the pixel."},
        {"a mask past the pixel's 16 bits", makeBmp({4, 1, 16, 3, {0x7C00, 0x03E0, 0x1F0000}}, words555), 0, {},
         "BMP: the bit-field masks are not separate runs of bits within the pixel."},
        {"no colour mask", makeBmp({4, 1, 16, 3, {0, 0, 0}}, words555), 0, {}, "BMP: the bit-field masks select no colour."},
        {"64 bits a pixel", makeBmp({1, 1, 64}, Bytes(8, 7)), 0, {}, "BMP: pictures of 64 bits a pixel are not supported."},
        {"24-bit run-length", makeBmp({1, 1, 24, 1}, {3, 7, 0, 1}), 0, {}, "BMP: run-length coding is defined for 8-bit pictures only."},
    };
    bmptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image::Bmp bmp;
        ASSERT_TRUE(bmp.read(dir.write("in.bmp", c.file).c_str())) << "the reader takes it: " << bmp.getError();
        Image::Picture picture;
        const bool loaded = picture.load(dir.path("in.bmp").c_str());
        if (c.error) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(picture.getError(), c.error);
            expectEmpty(picture);
            continue;
        }
        ASSERT_TRUE(loaded) << picture.getError();
        EXPECT_EQ(picture.getFormat(), Image::Picture::Format::Bmp);
        EXPECT_EQ(picture.getChannels(), c.channels);
        EXPECT_EQ(bytesOf(picture.getPixels(), picture.getSize()), c.pixels);
    }
}

TEST(Picture, SavePngWritesAFileThatLoadsBackAndLeavesNothingOnFailure)
{
    testsupport::TempDir dir;
    Image::Picture picture(3, 2, 4, pattern(3, 2, 4));
    ASSERT_TRUE(picture.savePng(dir.path("out.png").c_str())) << picture.getError();
    Image::Picture back;
    ASSERT_TRUE(back.load(dir.path("out.png").c_str()));
    EXPECT_EQ(bytesOf(back.getPixels(), back.getSize()), pattern(3, 2, 4));
    struct stat info;
    ASSERT_EQ(stat(dir.path("out.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0044, 0044u) << "readable by others, as files made with the usual umask";

    EXPECT_FALSE(picture.savePng(dir.path("no/such/folder/out.png").c_str()));
    EXPECT_EQ(picture.getError(), "Failed to open an output file: No such file or directory.");
    Image::Picture none;
    EXPECT_FALSE(none.savePng(dir.path("empty.png").c_str()));
    EXPECT_EQ(none.getError(), "Picture is empty.");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) entries += entry.path().filename() != "out.png";
    EXPECT_EQ(entries, 0);
}

// --- EXIF orientation and the bytes kept for embedding ------------------------------------------

// The colour of the quadrant around one corner of a picture: R, G, B or W, '?' for none.
char quadrant(const Image::Picture& p, bool right, bool bottom)
{
    const int x = right ? p.getWidth() * 3 / 4 : p.getWidth() / 4, y = bottom ? p.getHeight() * 3 / 4 : p.getHeight() / 4;
    const unsigned char* px = p.getPixels() + (size_t(y) * size_t(p.getWidth()) + size_t(x)) * 3;
    const auto high = [&](int c) { return px[c] > 200; };
    const auto low = [&](int c) { return px[c] < 55; };
    if (high(0) && high(1) && high(2)) return 'W';
    if (high(0) && low(1) && low(2)) return 'R';
    if (low(0) && high(1) && low(2)) return 'G';
    if (low(0) && low(1) && high(2)) return 'B';
    return '?';
}

std::string corners(const Image::Picture& p)
{
    return {quadrant(p, false, false), quadrant(p, true, false), quadrant(p, false, true), quadrant(p, true, true)};
}

// Mean and largest difference of two pictures' bytes, which must be the same size.
void expectClose(const Image::Picture& a, const Image::Picture& b, double mean, int largest)
{
    ASSERT_EQ(a.getWidth(), b.getWidth());
    ASSERT_EQ(a.getHeight(), b.getHeight());
    ASSERT_EQ(a.getSize(), b.getSize());
    double sum = 0;
    int most = 0;
    for (size_t i = 0; i < a.getSize(); ++i) {
        const int d = std::abs(int(a.getPixels()[i]) - int(b.getPixels()[i]));
        sum += d;
        most = std::max(most, d);
    }
    EXPECT_LE(sum / double(a.getSize()), mean);
    EXPECT_LE(most, largest);
}

TEST(PictureOrientation, TurnsTheStoredPixelsUprightAndKeepsUprightBytesForEmbedding)
{
    // Stored: red top left, green top right, blue bottom left, white bottom right. The corners
    // as shown, for each orientation: mirrors, turns, and the two transpositions.
    struct Case { int orientation; const char* shown; };
    const Case cases[] = {{1, "RGBW"}, {2, "GRWB"}, {3, "WBGR"}, {4, "BWRG"},
                          {5, "RBGW"}, {6, "BRWG"}, {7, "WGBR"}, {8, "GWRB"}};
    // Whole 16 x 16 blocks turn losslessly; a 22 x 13 picture is encoded again (but transposed,
    // which keeps the partial blocks at the right and bottom edges).
    struct File { const char* name; double mean; int largest; };
    for (const File& f : {File{"quadrants.jpg", 0.5, 4}, File{"quadrants-odd.jpg", 2.0, 16}}) {
        const char* name = f.name;
        const Bytes stored = readFile(std::string(PICTURES_DIR) + "/" + name);
        ASSERT_FALSE(stored.empty());
        Image::Picture plain;
        ASSERT_TRUE(plain.decode(stored.data(), stored.size())) << plain.getError();
        ASSERT_EQ(corners(plain), "RGBW");
        for (const Case& c : cases) {
            for (bool bigEndian : {false, true}) {
                SCOPED_TRACE(std::string(name) + ", orientation " + std::to_string(c.orientation) + (bigEndian ? ", MM" : ", II"));
                const Bytes file = withOrientation(stored, c.orientation, bigEndian);
                Image::Picture picture;
                Bytes jpeg;
                ASSERT_TRUE(picture.decode(file.data(), file.size(), &jpeg)) << picture.getError();
                EXPECT_EQ(picture.getFormat(), Image::Picture::Format::Jpeg);
                EXPECT_EQ(picture.getOrientation(), c.orientation);
                const bool turned = c.orientation >= 5;
                EXPECT_EQ(picture.getWidth(), turned ? plain.getHeight() : plain.getWidth());
                EXPECT_EQ(picture.getHeight(), turned ? plain.getWidth() : plain.getHeight());
                EXPECT_EQ(corners(picture), c.shown);

                // The bytes to embed: the file's own when it is upright, else an upright JPEG
                // with no orientation left, which decodes to the same picture.
                if (c.orientation == 1) {
                    EXPECT_EQ(jpeg, file);
                    continue;
                }
                Image::Picture embedded;
                ASSERT_TRUE(embedded.decode(jpeg.data(), jpeg.size())) << embedded.getError();
                EXPECT_EQ(embedded.getOrientation(), 1);
                expectClose(embedded, picture, f.mean, f.largest);
            }
        }
    }
}

// Every shown pixel of a grey picture is the stored pixel the orientation names, exactly.
TEST(PictureOrientation, MovesEveryPixelOfAGreyPictureWhereItsOrientationSays)
{
    const Bytes stored = readFile(PICTURES_DIR "/grey.jpg");
    Image::Picture plain;
    ASSERT_TRUE(plain.decode(stored.data(), stored.size())) << plain.getError();
    ASSERT_EQ(plain.getChannels(), 1);
    const int w = plain.getWidth(), h = plain.getHeight();
    // The stored pixel (x, y) behind shown pixel (u, v), as the EXIF tag's definitions give it.
    struct Source { int x, y; };
    const std::function<Source(int, int)> sources[9] = {
        nullptr,
        [&](int u, int v) { return Source{u, v}; },
        [&](int u, int v) { return Source{w - 1 - u, v}; },
        [&](int u, int v) { return Source{w - 1 - u, h - 1 - v}; },
        [&](int u, int v) { return Source{u, h - 1 - v}; },
        [&](int u, int v) { return Source{v, u}; },
        [&](int u, int v) { return Source{v, h - 1 - u}; },
        [&](int u, int v) { return Source{w - 1 - v, h - 1 - u}; },
        [&](int u, int v) { return Source{w - 1 - v, u}; },
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const Bytes file = withOrientation(stored, orientation);
        Image::Picture shown;
        ASSERT_TRUE(shown.decode(file.data(), file.size())) << shown.getError();
        int wrong = 0;
        for (int v = 0; v < shown.getHeight(); ++v)
            for (int u = 0; u < shown.getWidth(); ++u) {
                const Source s = sources[orientation](u, v);
                wrong += shown.getPixels()[size_t(v) * size_t(shown.getWidth()) + size_t(u)] != plain.getPixels()[size_t(s.y) * size_t(w) + size_t(s.x)];
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PictureOrientation, TheFilesOwnBytesEndAtItsEndOfImageAndOnlyJpegsGiveThem)
{
    bmptest::TempDir dir;
    Bytes jpeg = readFile(PICTURES_DIR "/baseline.jpg");
    ASSERT_FALSE(jpeg.empty());
    Bytes padded = jpeg;
    padded.insert(padded.end(), 1000, 0x5A);   // what some cameras append: a video, a second picture
    Bytes kept = {1, 2, 3};
    Image::Picture picture;
    ASSERT_TRUE(picture.load(dir.write("padded.jpg", padded).c_str(), &kept)) << picture.getError();
    EXPECT_EQ(kept, jpeg);

    // An unknown orientation value is taken as upright.
    const Bytes odd = withOrientation(jpeg, 9);
    ASSERT_TRUE(picture.decode(odd.data(), odd.size(), &kept)) << picture.getError();
    EXPECT_EQ(picture.getOrientation(), 1);
    EXPECT_EQ(kept, odd);

    kept = {1, 2, 3};
    ASSERT_TRUE(picture.load(PICTURES_DIR "/rgb.png", &kept)) << picture.getError();
    EXPECT_EQ(picture.getFormat(), Image::Picture::Format::Png);
    EXPECT_TRUE(kept.empty());
    kept = {1, 2, 3};
    EXPECT_FALSE(picture.load(dir.write("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + 100)).c_str(), &kept));
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(picture.getFormat(), Image::Picture::Format::None);
}

// The committed pictures, BMP files built here and broken files: decoding the bytes gives what
// loading the file gives, success or reason.
TEST(Picture, DecodesBytesOfEveryFormatAsLoadReadsTheFile)
{
    bmptest::TempDir dir;
    std::vector<std::pair<std::string, Bytes>> inputs;
    for (const char* name : {"rgb.png", "grey.png", "rgba.png", "palette.png", "deep.png", "interlaced.png",
                             "baseline.jpg", "progressive.jpg", "grey.jpg", "rotated.jpg"})
        inputs.emplace_back(name, readFile(std::string(PICTURES_DIR) + "/" + name));
    const Bytes pixels = bmptest::storeRows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}}, true);
    inputs.emplace_back("24-bit BMP", bmptest::makeBmp({3, 2, 24}, pixels));
    inputs.emplace_back("8-bit BMP", bmptest::makeBmp({3, 2, 8, 0, {}, 256}, bmptest::storeRows({{0, 1, 2}, {3, 4, 5}}, true)));
    inputs.emplace_back("cut BMP", Bytes(inputs.back().second.begin(), inputs.back().second.end() - 3));
    const Bytes png = encoded(9, 7, 3);
    inputs.emplace_back("cut PNG", Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)));
    inputs.emplace_back("not a picture", Bytes{'G', 'I', 'F', '8'});
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        Image::Picture fromFile, fromMemory;
        const bool ok = fromFile.load(dir.write("in", bytes).c_str());
        EXPECT_EQ(fromMemory.decode(bytes.data(), bytes.size()), ok);
        EXPECT_EQ(fromMemory.getError(), fromFile.getError());
        EXPECT_EQ(fromMemory.getFormat(), fromFile.getFormat());
        EXPECT_EQ(fromMemory.getWidth(), fromFile.getWidth());
        EXPECT_EQ(fromMemory.getChannels(), fromFile.getChannels());
        EXPECT_EQ(bytesOf(fromMemory.getPixels(), int(fromMemory.getSize())), bytesOf(fromFile.getPixels(), int(fromFile.getSize())));
    }
}

// The largest difference between two pictures of the same size, or with `mean` the mean one;
// 256 when they differ in size.
double difference(const Image::Picture& picture, const Bytes& expected, bool mean)
{
    if (picture.getSize() != expected.size() || expected.empty()) return 256;
    double largest = 0, sum = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const int d = std::abs(int(picture.getPixels()[i]) - int(expected[i]));
        largest = std::max(largest, double(d));
        sum += d;
    }
    return mean ? sum / double(expected.size()) : largest;
}

// Within a max side, a larger picture comes out at fitWithin's size as the box filter makes it
// from the whole: exactly where the decoder gives the same rows (BMP, PNG read row by row,
// interlaced PNG read whole), and near it on average for a JPEG decoded at a reduced scale, the
// same way up (rotated.jpg is turned by its orientation). Pictures that fit come out as stored.
TEST(Picture, FitsWithinTheMaxSideAsTheBoxFilterMakesItFromTheWhole)
{
    bmptest::TempDir dir;
    const std::string pictures = PICTURES_DIR;
    // tolerance: of the largest difference, or for JPEGs of the mean one, whose scaled decode
    // filters sharp edges other than a box does.
    struct Case { std::string name; Bytes file; int maxSide; double tolerance; bool mean = false; };
    std::vector<Case> cases;
    for (int channels = 1; channels <= 4; ++channels)
        cases.push_back({"8-bit PNG, " + std::to_string(channels) + " channels", encoded(37, 23, channels), 10, 0});
    Image::Bmp writer;
    const Bytes rgb = pattern(37, 23, 3);
    ASSERT_TRUE(writer.save(dir.path("pattern.bmp").c_str(), 37, 23, 3, rgb.data()));
    cases.push_back({"24-bit BMP", readFile(dir.path("pattern.bmp")), 10, 0});
    cases.push_back({"tall 8-bit PNG", encoded(3, 40, 3), 7, 0});
    for (const char* name : {"palette.png", "grey.png", "interlaced.png"}) cases.push_back({name, readFile(pictures + "/" + name), 3, 0});
    for (const char* name : {"deep.png", "rgba.png"}) cases.push_back({name, readFile(pictures + "/" + name), 2, 0});
    for (const char* name : {"quadrants.jpg", "grey.jpg", "rotated.jpg", "progressive.jpg"})
        cases.push_back({name, readFile(pictures + "/" + name), 8, 8, true});
    cases.push_back({"a picture that fits", encoded(9, 7, 3), 9, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image::Picture whole;
        ASSERT_TRUE(whole.decode(c.file.data(), c.file.size())) << whole.getError();
        int w = whole.getWidth(), h = whole.getHeight();
        Bytes expected(whole.getPixels(), whole.getPixels() + whole.getSize());
        if (Image::fitWithin(whole.getWidth(), whole.getHeight(), c.maxSide, w, h))
            expected = Image::boxFilter(whole.getPixels(), whole.getWidth(), whole.getHeight(), whole.getChannels(), w, h);

        Image::Picture fitted;
        fitted.setMaxSide(c.maxSide);
        ASSERT_TRUE(fitted.load(dir.write("in", c.file).c_str())) << fitted.getError();
        EXPECT_EQ(fitted.getWidth(), w);
        EXPECT_EQ(fitted.getHeight(), h);
        EXPECT_EQ(fitted.getChannels(), whole.getChannels());
        EXPECT_EQ(fitted.getSourceWidth(), whole.getWidth());
        EXPECT_EQ(fitted.getSourceHeight(), whole.getHeight());
        EXPECT_EQ(fitted.getOrientation(), whole.getOrientation());
        EXPECT_LE(difference(fitted, expected, c.mean), c.tolerance);
        ASSERT_TRUE(fitted.decode(c.file.data(), c.file.size())) << fitted.getError();
        EXPECT_LE(difference(fitted, expected, c.mean), c.tolerance) << "from memory";
    }
}

// Every cut of a PNG and a JPEG through the fitted decoders, from arrays of exactly their size:
// a failure leaves the picture empty with a reason, a success is within the max side.
TEST(Picture, EveryPrefixFailsCleanlyOrFitsWhenReadAtAReducedScale)
{
    for (const Bytes& file : {encoded(37, 23, 3), readFile(PICTURES_DIR "/progressive.jpg")}) {
        for (size_t n = 0; n < file.size(); ++n) {
            SCOPED_TRACE(n);
            std::unique_ptr<unsigned char[]> exact(new unsigned char[n + 1]);
            std::copy(file.begin(), file.begin() + std::ptrdiff_t(n), exact.get());
            Image::Picture picture;
            picture.setMaxSide(5);
            if (picture.decode(exact.get(), n)) {
                EXPECT_LE(std::max(picture.getWidth(), picture.getHeight()), 5);
                EXPECT_EQ(picture.getSize(), size_t(picture.getWidth()) * size_t(picture.getHeight()) * size_t(picture.getChannels()));
            } else {
                expectEmpty(picture);
                EXPECT_NE(picture.getError(), "No error.");
            }
        }
    }
}

// What the exporter carries: a PNG's or an upright JPEG's own bytes, checked without decoding
// their image data, a PNG's chunks by their checksums; a turned JPEG as load gives it; a BMP as
// pixels to encode. check() fails as loadAsFile does and keeps no pixels.
TEST(Picture, LoadAsFileCarriesAPngOrAnUprightJpegAsItIsAndChecksIt)
{
    bmptest::TempDir dir;
    const Bytes png = encoded(37, 23, 3);
    Bytes trailed = png;
    trailed.insert(trailed.end(), 100, 0x5A);
    const Bytes jpeg = readFile(PICTURES_DIR "/baseline.jpg");
    Bytes paddedJpeg = jpeg;
    paddedJpeg.insert(paddedJpeg.end(), 100, 0x5A);
    const Bytes turned = withOrientation(readFile(PICTURES_DIR "/quadrants.jpg"), 6);
    Image::Bmp writer;
    const Bytes rgb = pattern(5, 3, 3);
    ASSERT_TRUE(writer.save(dir.path("small.bmp").c_str(), 5, -3, 3, rgb.data()));
    // A byte of the image data changed, its chunk's checksum not.
    Bytes corrupt = png;
    corrupt[png.size() - 12 - 20] ^= 0x55;

    struct Case { const char* name; Bytes file; bool carried; const char* carriedError; };
    const Case cases[] = {
        {"PNG with bytes after its end chunk", trailed, true, nullptr},
        {"upright JPEG with bytes after its end", paddedJpeg, true, nullptr},
        {"JPEG turned by its orientation", turned, false, nullptr},
        {"BMP", readFile(dir.path("small.bmp")), false, nullptr},
        {"PNG with corrupt image data", corrupt, false, "PNG: the IDAT chunk is corrupt (its checksum is wrong)."},
        {"cut PNG", Bytes(png.begin(), png.end() - 30), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("in", c.file);
        Image::Picture loaded;
        std::vector<unsigned char> loadedJpeg;
        const bool ok = loaded.load(path.c_str(), &loadedJpeg);

        Image::Picture carried;
        std::vector<unsigned char> own = {1};
        ASSERT_EQ(carried.loadAsFile(path.c_str(), own), ok) << carried.getError();
        EXPECT_EQ(carried.getError(), c.carriedError ? c.carriedError : loaded.getError());
        EXPECT_EQ(carried.getFormat(), loaded.getFormat());
        EXPECT_EQ(carried.getSourceWidth(), loaded.getWidth());
        Image::Picture checked;
        EXPECT_EQ(checked.check(path.c_str()), ok);
        EXPECT_EQ(checked.getError(), carried.getError());
        EXPECT_TRUE(checked.empty());
        if (!ok) {
            EXPECT_TRUE(own.empty());
            continue;
        }
        EXPECT_EQ(checked.getSourceWidth(), loaded.getWidth());
        if (c.carried) {
            EXPECT_TRUE(carried.empty());
            EXPECT_EQ(own, c.file == trailed ? png : jpeg);
        } else {
            EXPECT_EQ(own, loadedJpeg) << "a turned JPEG upright, nothing for a BMP";
            EXPECT_EQ(bytesOf(carried.getPixels(), int(carried.getSize())), bytesOf(loaded.getPixels(), int(loaded.getSize())));
        }
    }
}

TEST(Picture, FlipRowsAndTheConstructorsSizeCheck)
{
    Image::Picture picture(2, 3, 1, {1, 2, 3, 4, 5, 6});
    picture.flipRows();
    EXPECT_EQ(bytesOf(picture.getPixels(), picture.getSize()), (Bytes{5, 6, 3, 4, 1, 2}));

    Image::Picture wrong(2, 3, 1, {1, 2, 3});
    expectEmpty(wrong);
    EXPECT_EQ(wrong.getError(), "Picture size does not match its pixels.");
    Image::Picture fiveChannels(1, 1, 5, {1, 2, 3, 4, 5});
    expectEmpty(fiveChannels);
}

}  // namespace
