// Image::Picture: files chosen by content, PNG round trips, limits checked from the header, and
// outside files of every kind refused with their reason.
#include "image/Picture.h"

#include "image/Bmp.h"
#include "tests/support/TempDir.h"
#include "tests/unit/BmpFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace icosphere;

namespace {

using bmptest::Bytes;
using bmptest::bytesOf;
using bmptest::readFile;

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

// The header chunk's width and height, with its checksum made right again.
void setPngSize(Bytes& png, uint32_t width, uint32_t height)
{
    put32BigEndian(png, 16, width);
    put32BigEndian(png, 20, height);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; ++i) {   // chunk name and 13 bytes of data
        crc ^= png[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    put32BigEndian(png, 29, ~crc);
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
        {"subsampled.jpg", 16, 16, 3},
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

TEST(Picture, RefusesBrokenDataWithItsReason)
{
    const Bytes png = encoded(8, 8, 3);
    Bytes unknown = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    Bytes badPng = png;
    badPng[12] = 'X';   // the header chunk's name
    struct Case { const char* name; Bytes bytes; const char* error; };
    const Case cases[] = {
        {"nothing", {}, "Unknown picture format: not a BMP, PNG or JPEG file."},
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

    // Within the limit, but far more rows than its few bytes of image data could inflate to.
    Bytes large = huge;
    setPngSize(large, 16384, 8192);
    EXPECT_FALSE(picture.decode(large.data(), large.size()));
    EXPECT_EQ(picture.getError(), "PNG: image data is too short for the picture size.");

    // A lowered limit applies to the real size too.
    const Bytes small = encoded(4, 4, 1);
    picture.setPixelLimit(15);
    EXPECT_FALSE(picture.decode(small.data(), small.size()));
    picture.setPixelLimit(16);
    EXPECT_TRUE(picture.decode(small.data(), small.size())) << picture.getError();
}

TEST(Picture, RefusesAJpegClaimingMorePixelsThanItsBytesHold)
{
    Bytes jpeg = readFile(PICTURES_DIR "/baseline.jpg");
    ASSERT_FALSE(jpeg.empty());
    // The start-of-frame segment holds the height and width, big-endian, after its precision.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0x20;   // 8192 rows
            jpeg[i + 6] = 0x00;
            jpeg[i + 7] = 0x40;   // 16384 columns
            jpeg[i + 8] = 0x00;
            break;
        }
    }
    Image::Picture picture;
    EXPECT_FALSE(picture.decode(jpeg.data(), jpeg.size()));
    EXPECT_EQ(picture.getError(), "JPEG: image data is too short for the picture size.");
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

TEST(Picture, LoadPassesOnTheBmpReadersReasonAndRefusesSixteenBits)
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

    Bytes deep = readFile(dir.path("full.bmp"));
    deep[28] = 16;   // the same bytes read as 16-bit words
    dir.write("deep.bmp", deep);
    EXPECT_FALSE(picture.load(dir.path("deep.bmp").c_str()));
    EXPECT_EQ(picture.getError(), "Only 8-, 24- and 32-bit BMP pictures are supported.");
    expectEmpty(picture);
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
