// Image::Picture: files chosen by content, PNG round trips, limits checked from the header, and
// outside files of every kind refused with their reason.
#include "image/Picture.h"

#include "image/Bmp.h"
#include "tests/support/TempDir.h"
#include "tests/unit/BmpFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

// An APP1 segment holding IFD0 with one orientation tag, in either byte order, after the SOI.
Bytes withOrientation(const Bytes& jpeg, int orientation, bool bigEndian = false)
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
