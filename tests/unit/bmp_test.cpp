// Image::Bmp on small files built in memory: reading, rejecting, decoding, helpers and saving.
#include "image/Bmp.h"
#include "tests/unit/BmpFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace icosphere;

using bmptest::Bytes;
using bmptest::bytesOf;
using bmptest::redBlueSwapped;
using bmptest::Layout;
using bmptest::concat;
using bmptest::get32;
using bmptest::makeBmp;
using bmptest::makeOs2Bmp;
using bmptest::put16;
using bmptest::put32;
using bmptest::storeRows;

namespace {

// The 3 x 2 picture most cases use: top row first, blue-green-red as a file stores it.
const std::vector<Bytes> BGR_ROWS = {{3, 2, 1, 6, 5, 4, 9, 8, 7}, {12, 11, 10, 15, 14, 13, 18, 17, 16}};
// The same picture as BGR_ROWS with red first and no row padding: the first stored pixel 3, 2, 1
// becomes 1, 2, 3. It serves both as the expected getDataRGB() of a read and as the input of
// save().
const Bytes RGB_PIXELS = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
const char* const PIXEL_LIMIT_ERROR = "Image has more pixels than the pixel limit.";
const char* const OS2_ERROR = "Unsupported OS/2 bitmap compression.";

// Each row is 9 bytes and is padded to 12, so the file is 54 + 2 * 12 = 78 bytes. Cases that patch
// or cut this file depend on that length; a pixel offset of 79, for example, is the first one past
// its end.
Bytes base24() { return makeBmp({3, 2, 24}, storeRows(BGR_ROWS, true)); }

// Takes the file by value and returns the changed copy, so one base file can serve many cases and
// calls can be nested to patch several fields. The offsets used here are those of the file layout:
// 10 pixel offset, 18 width, 22 height, 30 compression, 46 colour count.
Bytes with32(Bytes b, size_t offset, uint32_t v)
{
    put32(b, offset, v);
    return b;
}

// The 16-bit counterpart of with32, for the signature at offset 0 and the bit count at offset 28.
// Writing 32 bits there would also overwrite the field that follows.
Bytes with16(Bytes b, size_t offset, uint32_t v)
{
    put16(b, offset, v);
    return b;
}

// n must not be larger than b.size(), or the end iterator lies outside the vector. n equal to the
// size gives the whole file.
Bytes prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

// Run-length delta codes that move nothing, 4 bytes each.
Bytes emptyDeltas(int count)
{
    Bytes codes;
    for (int i = 0; i < count; ++i) codes.insert(codes.end(), {0, 2, 0, 0});
    return codes;
}

// Checks the state shared by a failed read, init() and a copy of a failed object: zero sizes and
// null arrays. The error text is left to the callers, because a failed read sets a message while
// init() goes back to "No error.".
void expectEmpty(const Image::Bmp& bmp)
{
    EXPECT_EQ(bmp.getWidth(), 0);
    EXPECT_EQ(bmp.getHeight(), 0);
    EXPECT_EQ(bmp.getBitCount(), 0);
    EXPECT_EQ(bmp.getDataSize(), 0);
    EXPECT_EQ(bmp.getData(), nullptr);
    EXPECT_EQ(bmp.getDataRGB(), nullptr);
    EXPECT_EQ(bmp.getPaletteSize(), 0);
    EXPECT_EQ(Bytes(bmp.getBitMasks(), bmp.getBitMasks() + 4), Bytes(4, 0));
    EXPECT_EQ(bmp.getCompression(), 0);
}

class BmpTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each TEST_F, so every test works with its own
    // TempDir object. Within a test, cases write to the same file name again and again.
    bmptest::TempDir dir;
};

// ---------------------------------------------------------------------------------------------
// Reading

struct ReadCase {
    // Goes into SCOPED_TRACE, so that a failure inside the loop tells which case it belongs to.
    const char* name;
    Bytes file;
    // What the getters return, not what the header holds: height is positive here even for a file
    // stored top-down with a negative height.
    int width, height, bitCount;
    Bytes data;  // getData(), then getDataRGB(), dataSize bytes each
    Bytes dataRGB;
};

// Returns the list by value, since two tests walk it: one reads each file and checks the arrays,
// the other compares reading from memory with reading from a file.
std::vector<ReadCase> readCases()
{
    // Three bytes a row, so a stored row has one padding byte that must not turn up in the data.
    // The values 128 and 255 have the top bit set and would show an index handled as a signed
    // number.
    const std::vector<Bytes> indexRows = {{0, 7, 255}, {128, 1, 2}};
    const std::vector<Bytes> bgraRows = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};
    // bgraRows with bytes 0 and 2 of each pixel exchanged and the fourth byte kept: 1, 2, 3, 4
    // becomes 3, 2, 1, 4.
    const Bytes rgba = {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16};
    // Three 16-bit pixels take 6 bytes, stored as 8. Neither array changes them: the channel
    // exchange is for pixels of 3 or 4 bytes, so getDataRGB() is expected to equal getData().
    const std::vector<Bytes> rows16 = {{1, 2, 3, 4, 5, 6}};
    const Layout bitFields32 = {2, 2, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    // Red is in the lowest byte here, yet the expected arrays are the same as for bitFields32.
    // getDataRGB() exchanges bytes 0 and 2 whatever the masks say; a caller that wants the true
    // channels has to use getBitMasks().
    const Layout oddMasks32 = {2, 2, 32, 3, {0x000000FF, 0x00FF0000, 0x0000FF00, 0}};
    // Masks of 5 and 1 bits are accepted, since the limit is on masks that are too wide. The
    // pixels are not scaled or unpacked by them either.
    const Layout narrowMasks32 = {2, 2, 32, 3, {0x1F, 0x3E0, 0x7C00, 0x8000}};
    // The three masks fill bytes 54 to 65 after the 40-byte header, so the pixels start at 66. A
    // reader that took a fourth mask from there would get 0xFFFFFFFF from white565 and refuse the
    // file as having too wide a mask.
    const Layout masks565 = {3, 1, 16, 3, {0xF800, 0x07E0, 0x001F}};
    // White, white, blue: the first two pixels, where a fourth mask would be, have 32 bits set.
    const std::vector<Bytes> white565 = {{0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0x00}};
    // With a 56-byte header the alpha mask is part of the header itself, so all four masks count
    // here, unlike after a 40-byte header.
    const Layout alpha56 = {2, 2, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0, 56};
    // Past 32767: the OS/2 1.x width is an unsigned 16-bit field.
    Bytes wideRow(40000);
    // The remainder by 251 gives a pattern that does not repeat at a power of two, so a block
    // copied from the wrong place by such a distance would not compare equal. Read as a signed
    // 16-bit number, the width 40000 would be -25536.
    for (size_t i = 0; i < wideRow.size(); ++i) wideRow[i] = uint8_t(i % 251);
    // A 16-byte OS/2 2.x header ends where a 40-byte one has its compression field: the first
    // palette entry is there.
    Bytes os2Short = makeBmp({3, 2, 8, 0, {}, 4, 16}, storeRows(indexRows, true));
    // Offset 30 is 14 bytes of file header plus the 16-byte header. The value is stored as bytes
    // 1, 2, 3, 0, a palette entry; taken as a compression field it would be an unknown mode, and
    // the file would be refused.
    put32(os2Short, 30, 0x00030201);

    return {
        {"24-bit bottom-up", base24(), 3, 2, 24, concat(BGR_ROWS), RGB_PIXELS},
        {"24-bit top-down", makeBmp({3, -2, 24}, storeRows(BGR_ROWS, false)), 3, 2, 24, concat(BGR_ROWS),
         RGB_PIXELS},
        // 58 bytes: the masks the reader takes at 54 to 69 lie partly past the end.
        {"24-bit 1x1 shorter than 70 bytes", makeBmp({1, 1, 24}, {30, 20, 10, 0}), 1, 1, 24, {30, 20, 10},
         {10, 20, 30}},
        {"8-bit with a colour table", makeBmp({3, 2, 8, 0, {}, 256}, storeRows(indexRows, true)), 3, 2, 8,
         concat(indexRows), concat(indexRows)},
        {"32-bit uncompressed", makeBmp({2, 2, 32}, storeRows(bgraRows, true)), 2, 2, 32, concat(bgraRows), rgba},
        {"32-bit bit fields, 8-bit masks", makeBmp(bitFields32, storeRows(bgraRows, true)), 2, 2, 32,
         concat(bgraRows), rgba},
        {"32-bit bit fields, masks in another order", makeBmp(oddMasks32, storeRows(bgraRows, true)), 2, 2, 32,
         concat(bgraRows), rgba},
        {"32-bit bit fields, narrow masks", makeBmp(narrowMasks32, storeRows(bgraRows, true)), 2, 2, 32,
         concat(bgraRows), rgba},
        {"16-bit kept as stored", makeBmp({3, 1, 16}, storeRows(rows16, true)), 3, 1, 16, concat(rows16),
         concat(rows16)},
        // A 40-byte header has three masks after it, and no alpha mask.
        {"16-bit bit fields 5-6-5, 40-byte header", makeBmp(masks565, storeRows(white565, true)), 3, 1, 16,
         concat(white565), concat(white565)},
        {"32-bit bit fields, 56-byte header with alpha mask", makeBmp(alpha56, storeRows(bgraRows, true)), 2, 2,
         32, concat(bgraRows), rgba},
        {"OS/2 1.x 8-bit with 3-byte palette entries", makeOs2Bmp(3, 2, 8, 5, storeRows(indexRows, true)), 3, 2, 8,
         concat(indexRows), concat(indexRows)},
        // 30 bytes: shorter than a Windows header.
        {"OS/2 1.x 24-bit 1x1", makeOs2Bmp(1, 1, 24, 0, {30, 20, 10, 0}), 1, 1, 24, {30, 20, 10}, {10, 20, 30}},
        {"OS/2 1.x 40000 pixels wide", makeOs2Bmp(40000, 1, 8, 0, wideRow), 40000, 1, 8, wideRow, wideRow},
        {"OS/2 2.x 16-byte header", os2Short, 3, 2, 8, concat(indexRows), concat(indexRows)},
        {"OS/2 2.x 64-byte header, RLE8", makeBmp({4, 1, 8, 1, {}, 0, 64}, {4, 9, 0, 1}), 4, 1, 8, {9, 9, 9, 9},
         {9, 9, 9, 9}},
        {"RLE8 runs, absolute run, end-of-line",
         makeBmp({4, 2, 8, 1, {}, 256}, {2, 5, 2, 6, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1}), 4, 2, 8,
         {1, 2, 3, 4, 5, 5, 6, 6}, {1, 2, 3, 4, 5, 5, 6, 6}},
        // Bottom row short (filled with 0), middle row too long (cut), top row: delta right, odd run.
        {"RLE8 rows shorter and longer than the width",
         makeBmp({5, 3, 8, 1}, {3, 9, 0, 0, 7, 8, 0, 0, 0, 2, 1, 0, 0, 3, 1, 2, 3, 0, 0, 1}), 5, 3, 8,
         {0, 1, 2, 3, 0, 8, 8, 8, 8, 8, 9, 9, 9, 0, 0}, {0, 1, 2, 3, 0, 8, 8, 8, 8, 8, 9, 9, 9, 0, 0}},
        {"RLE8 delta right and up", makeBmp({4, 3, 8, 1}, {1, 7, 0, 2, 2, 1, 1, 8, 0, 1}), 4, 3, 8,
         {0, 0, 0, 0, 0, 0, 0, 8, 7, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 8, 7, 0, 0, 0}},
        {"RLE8 early end of bitmap", makeBmp({3, 2, 8, 1}, {3, 5, 0, 1}), 3, 2, 8, {0, 0, 0, 5, 5, 5},
         {0, 0, 0, 5, 5, 5}},
        {"RLE8 top-down", makeBmp({4, -2, 8, 1}, {4, 1, 0, 0, 4, 2, 0, 1}), 4, 2, 8, {1, 1, 1, 1, 2, 2, 2, 2},
         {1, 1, 1, 1, 2, 2, 2, 2}},
        // Codes that end with the file once every row is written, with no end-of-bitmap code.
        {"RLE8 whole picture without end of bitmap", makeBmp({4, 2, 8, 1}, {4, 1, 0, 0, 4, 2}), 4, 2, 8,
         {2, 2, 2, 2, 1, 1, 1, 1}, {2, 2, 2, 2, 1, 1, 1, 1}},
        {"RLE8 whole picture and end of line, without end of bitmap", makeBmp({4, 1, 8, 1}, {0, 4, 1, 2, 3, 4, 0, 0}),
         4, 1, 8, {1, 2, 3, 4}, {1, 2, 3, 4}},
        // Five empty deltas and the row fill the 22 bytes read of a 4 x 1 picture's codes.
        {"RLE8 pixels at the end of the bytes read", makeBmp({4, 1, 8, 1}, concat({emptyDeltas(5), {4, 9, 0, 1}})), 4, 1, 8,
         {9, 9, 9, 9}, {9, 9, 9, 9}},
    };
}

// Every case must come out top row first with the padding removed, however its rows were stored.
// The two arrays differ for 24 and 32 bits and are equal for 8 and 16 bits.
TEST_F(BmpTest, ReadsPicturesTopDownInBothChannelOrders)
{
    for (const ReadCase& c : readCases()) {
        SCOPED_TRACE(c.name);
        Image::Bmp bmp;
        // A failed ASSERT leaves the whole test, not just this case, because the loop is in the
        // test body. The path string returned by write() lives until the end of the full
        // expression, so c_str() stays valid during the read.
        ASSERT_TRUE(bmp.read(dir.write("in.bmp", c.file).c_str())) << bmp.getError();
        EXPECT_EQ(bmp.getError(), "No error.");
        EXPECT_EQ(bmp.getWidth(), c.width);
        EXPECT_EQ(bmp.getHeight(), c.height);
        EXPECT_EQ(bmp.getBitCount(), c.bitCount);
        // Asserted before the arrays are looked at, because the next two lines take getDataSize()
        // bytes from each of them.
        ASSERT_EQ(bmp.getDataSize(), int(c.data.size()));
        EXPECT_EQ(bytesOf(bmp.getData(), bmp.getDataSize()), c.data);
        EXPECT_EQ(bytesOf(bmp.getDataRGB(), bmp.getDataSize()), c.dataRGB);
    }
}

// Widths around the eight 24-bit pixels the channel exchange takes at a time and its tail,
// rows padded as stored: dataRGB is data with bytes 0 and 2 of each pixel exchanged.
// The colour table of an 8-bit image, the masks that 16-, 24- and 32-bit pixels follow and the
// compression, for Image::Picture to give their true colours; getData() stays as stored.
TEST_F(BmpTest, KeepsTheColourTableTheChannelMasksAndTheCompression)
{
    // The second row is the first one reversed, so rows in the wrong order would show. The
    // run-length case below encodes the same six indices, bottom row 2, 1, 0 first, which lets one
    // check serve all the cases with a palette.
    const std::vector<Bytes> indexRows = {{0, 1, 2}, {2, 1, 0}};
    const Bytes indices = storeRows(indexRows, true);
    // Entry 1 of a 40-byte header's table is blue 10, green 20, red 30.
    Bytes coloured = makeBmp({3, 2, 8, 0, {}, 3}, indices);
    // Entry n of the table starts at 54 + 4 * n, so entry 1 is at 58, with blue first.
    // getPalette() has 3 bytes an entry with red first, hence the expected 30, 20, 10.
    coloured[58] = 10;
    coloured[59] = 20;
    coloured[60] = 30;
    // A count of 0 means 256, but the pixels start after 4 entries.
    const Bytes uncounted = with32(makeBmp({3, 2, 8, 0, {}, 4}, indices), 46, 0);
    // The header counts 300 colours while 256 are stored. The reader is expected to stop at 256,
    // which is all that an 8-bit index can reach.
    const Bytes overcounted = with32(makeBmp({3, 2, 8, 0, {}, 256}, indices), 46, 300);
    const std::vector<Bytes> words = {{1, 2, 3, 4, 5, 6, 7, 8}};
    // Uncompressed files carry no masks, so the reader has to supply them: 5-5-5 for 16 bits, with
    // red in bits 10 to 14 (0x7C00), and one byte a channel for 24 and 32 bits.
    const uint32_t RGB555[4] = {0x7C00, 0x03E0, 0x001F, 0}, RGB888[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    const uint32_t XBGR[4] = {0xFF, 0xFF00, 0xFF0000, 0}, RGB565[4] = {0xF800, 0x07E0, 0x001F, 0};
    // BGRA differs from RGB888 in the alpha mask alone, and is expected just for the 56-byte
    // header. An uncompressed 32-bit file is expected to report an alpha mask of 0. NONE is for
    // 8-bit images, which use a palette instead.
    const uint32_t BGRA[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, NONE[4] = {0, 0, 0, 0};
    const struct {
        const char* name;
        Bytes file;
        int paletteSize;
        Bytes firstEntries;  // red, green, blue of the first two entries
        // Points to one of the four-element arrays above, which live as long as the test body. The
        // order is red, green, blue, alpha.
        const uint32_t* masks;
        // Rows of the table that leave out the last value get 0, so only the bit-field and
        // run-length cases state a compression.
        int compression = 0;
    } cases[] = {
        {"8-bit, three entries counted", coloured, 3, {0, 0, 0, 30, 20, 10}, NONE},
        {"8-bit, 256 entries", makeBmp({3, 2, 8, 0, {}, 256}, indices), 256, {0, 0, 0, 1, 1, 1}, NONE},
        {"8-bit, a count of 0 and room for 4", uncounted, 4, {0, 0, 0, 1, 1, 1}, NONE},
        {"8-bit, a count past 256", overcounted, 256, {0, 0, 0, 1, 1, 1}, NONE},
        {"8-bit without a table", makeBmp({3, 2, 8}, indices), 0, {}, NONE},
        {"OS/2 1.x, 3-byte entries", makeOs2Bmp(3, 2, 8, 5, indices), 5, {3, 2, 1, 4, 3, 2}, NONE},
        {"16-bit uncompressed", makeBmp({2, 1, 16}, storeRows({{1, 2, 3, 4}}, true)), 0, {}, RGB555},
        {"16-bit bit fields", makeBmp({2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}}, storeRows({{1, 2, 3, 4}}, true)), 0, {},
         RGB565, 3},
        {"8-bit run-length", makeBmp({3, 2, 8, 1, {}, 256}, {0, 3, 2, 1, 0, 0, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1}), 256,
         {0, 0, 0, 1, 1, 1}, NONE, 1},
        {"24-bit", base24(), 0, {}, RGB888},
        {"32-bit uncompressed", makeBmp({2, 1, 32}, storeRows(words, true)), 0, {}, RGB888},
        // A 40-byte header holds no alpha mask, whatever follows its three masks.
        {"32-bit bit fields, 40-byte header", makeBmp({2, 1, 32, 3, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}}, storeRows(words, true)),
         0, {}, XBGR, 3},
        {"32-bit bit fields, 56-byte header", makeBmp({2, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0, 56}, storeRows(words, true)),
         0, {}, BGRA, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image::Bmp bmp;
        ASSERT_TRUE(bmp.read(dir.write("in.bmp", c.file).c_str())) << bmp.getError();
        EXPECT_EQ(bmp.getPaletteSize(), c.paletteSize);
        // Cases without a palette list no entries, and the palette array is then not read.
        if (!c.firstEntries.empty()) {
            EXPECT_EQ(bytesOf(bmp.getPalette(), 6), c.firstEntries);
        }
        EXPECT_EQ(std::vector<uint32_t>(bmp.getBitMasks(), bmp.getBitMasks() + 4), std::vector<uint32_t>(c.masks, c.masks + 4));
        EXPECT_EQ(bmp.getCompression(), c.compression);
        // Each case with a palette holds the picture of indexRows, so 6 bytes are compared. The
        // indices must not be replaced by the colours they stand for.
        if (c.paletteSize) {
            EXPECT_EQ(bytesOf(bmp.getData(), 6), concat(indexRows)) << "indices as stored";
        }

        // The palette, masks and compression have to travel with a copy too; a member left out of
        // the copy constructor would show here. Being const, the copy also needs these getters to
        // be const.
        const Image::Bmp copy(bmp);
        EXPECT_EQ(copy.getPaletteSize(), c.paletteSize);
        EXPECT_EQ(bytesOf(copy.getPalette(), 3 * c.paletteSize), bytesOf(bmp.getPalette(), 3 * c.paletteSize));
        EXPECT_EQ(copy.getBitMasks()[2], c.masks[2]);
        EXPECT_EQ(copy.getCompression(), c.compression);
    }
}

// Goes through 2 depths, 70 widths and 2 heights, 280 files in all. At 24 bits the widths 1 to 4
// already give paddings of 1, 2, 3 and 0 bytes, so the end of a row meets every alignment.
TEST_F(BmpTest, ReadsEveryWidthOfWholePixelsExactly)
{
    for (int bits : {24, 32}) {
        for (int32_t width = 1; width <= 70; ++width) {
            // A positive height is stored bottom-up and a negative one top-down. Three rows have a
            // middle row that stays in place when the order is reversed; two rows have none.
            for (int32_t height : {3, -2}) {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(width) + " x " +
                             std::to_string(height));
                const size_t pixelBytes = size_t(bits / 8);
                std::vector<Bytes> rows(size_t(std::abs(height)));
                // Neighbouring bytes differ by 7 and bytes 0 and 2 of a pixel by 14, so a missing
                // exchange cannot go unseen. Rows start 101 apart, which shows rows that are
                // swapped or repeated.
                for (size_t y = 0; y < rows.size(); ++y)
                    for (size_t x = 0; x < size_t(width) * pixelBytes; ++x)
                        rows[y].push_back(uint8_t(y * 101 + x * 7 + 1));
                const Bytes data = concat(rows);
                const Bytes rgb = redBlueSwapped(data, pixelBytes);

                Image::Bmp bmp;
                // Both the header and the order of the rows follow the sign of the height; if the
                // two disagreed, the expected picture would be upside down.
                const Bytes file = makeBmp({width, height, bits}, storeRows(rows, height > 0));
                ASSERT_TRUE(bmp.read(dir.write("width.bmp", file).c_str())) << bmp.getError();
                EXPECT_EQ(bytesOf(bmp.getData(), bmp.getDataSize()), data);
                EXPECT_EQ(bytesOf(bmp.getDataRGB(), bmp.getDataSize()), rgb);
            }
        }
    }
}

// Many times the read buffer, with rows that straddle its refills; sizes that are not multiples of 16.
TEST_F(BmpTest, ReadsImagesManyReadBuffersLongExactly)
{
    // The first picture has rows of 3603 bytes stored as 3604, 4198660 bytes in all; the second
    // has rows of 4100 bytes without padding, 4198400 in all. Both are a little over 4 MiB, one
    // stored bottom-up and one top-down.
    for (const Layout& layout : {Layout(1201, 1165, 24), Layout(1025, -1024, 32)}) {
        SCOPED_TRACE(std::to_string(layout.bitCount) + " bits");
        const size_t pixelBytes = size_t(layout.bitCount / 8);
        std::vector<Bytes> rows(size_t(std::abs(layout.height)), Bytes(size_t(layout.width) * pixelBytes));
        // The term x * 7 alone repeats every 256 bytes. Adding x / 251 breaks that, so data
        // shifted by 256 bytes inside a row no longer matches.
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) rows[y][x] = uint8_t(y * 31 + x * 7 + x / 251);
        const Bytes data = concat(rows);
        const Bytes rgb = redBlueSwapped(data, pixelBytes);

        Image::Bmp bmp;
        const Bytes file = makeBmp(layout, storeRows(rows, layout.height > 0));
        ASSERT_TRUE(bmp.read(dir.write("large.bmp", file).c_str())) << bmp.getError();
        ASSERT_EQ(bmp.getDataSize(), int(data.size()));
        // Comparing inside EXPECT_TRUE reports just that the arrays differ, without printing bytes
        // of an array of more than four million.
        EXPECT_TRUE(bytesOf(bmp.getData(), bmp.getDataSize()) == data);
        EXPECT_TRUE(bytesOf(bmp.getDataRGB(), bmp.getDataSize()) == rgb);
    }
}

struct RejectCase {
    const char* name;
    Bytes file;
    // The full text of getError(), compared exactly, so a file refused for another reason than the
    // intended one fails the case.
    const char* error;
};

// Most files differ from a good one in one respect, so the message shows which check caught them.
// Examples: a bit count of 0xFFF8 is -8 as a signed 16-bit number; 5 pixels a row need 2 * 16 = 32
// bytes where 24 are stored; 10000 x 10000 pixels stay under the default pixel limit, so the
// shortage of run-length codes is what gets reported.
std::vector<RejectCase> rejectCases()
{
    const Bytes base = base24();
    const Bytes pixels = storeRows(BGR_ROWS, true);
    // 0x3FF has 10 bits set in a row, more than the 8 bits a channel may have. Green's mask 0xFC00
    // has 6 and blue's 0xFF0000 has 8, so red alone causes the refusal.
    const Layout wideMask = {2, 1, 32, 3, {0x3FF, 0xFC00, 0xFF0000, 0}};
    // The three colour masks are 8 bits wide and acceptable; only the alpha mask, the top 10 bits,
    // is too wide. Both headers used with it, 56 and 108 bytes, contain the alpha mask.
    const std::vector<uint32_t> wideAlphaMasks = {0xFF, 0xFF00, 0xFF0000, 0xFFC00000};
    // Two pixels of 4 bytes, exactly what the header asks for, so these cases cannot fail for
    // truncated pixel data.
    const Bytes pixels2x1x32(8, 0);

    return {
        {"signature BA", with16(base, 0, 'B' | 'A' << 8), "Magic ID is invalid."},
        {"empty file", {}, "Magic ID is invalid."},
        {"signature only", {'B', 'A'}, "Magic ID is invalid."},
        {"1-bit", with16(base, 28, 1), "Unsupported format."},
        {"4-bit", with16(base, 28, 4), "Unsupported format."},
        {"4-bit run-length", with32(with16(base, 28, 4), 30, 2), "Unsupported format."},
        {"negative bit count", with16(base, 28, 0xFFF8), "Unsupported format."},
        {"bit-field mask of 10 bits", makeBmp(wideMask, pixels2x1x32), "Unsupported BI_BITFILEDS mode."},
        {"alpha mask of 10 bits, 56-byte header", makeBmp({2, 1, 32, 3, wideAlphaMasks, 0, 56}, pixels2x1x32),
         "Unsupported BI_BITFILEDS mode."},
        {"alpha mask of 10 bits, 108-byte header", makeBmp({2, 1, 32, 3, wideAlphaMasks, 0, 108}, pixels2x1x32),
         "Unsupported BI_BITFILEDS mode."},
        {"8-bit compression 2", makeBmp({4, 1, 8, 2}, {4, 1, 0, 1}), "Unsupported compression mode."},
        {"compression 4", with32(base, 30, 4), "Unsupported compression mode."},
        {"compression 6", with32(base, 30, 6), "Unsupported compression mode."},
        // What OS/2 2.x headers mean by 3 and 4: Huffman 1D and RLE24.
        {"OS/2 2.x RLE24", makeBmp({3, 2, 24, 4, {}, 0, 64}, pixels), OS2_ERROR},
        {"OS/2 2.x Huffman 1D, 8-bit", makeBmp({4, 1, 8, 3, {}, 0, 64}, {1, 2, 3, 4}), OS2_ERROR},
        {"OS/2 2.x Huffman 1D, 1-bit", makeBmp({32, 1, 1, 3, {}, 2, 64}, {0, 0, 0, 0}), "Unsupported format."},
        {"OS/2 1.x 4-bit", makeOs2Bmp(2, 1, 4, 16, {0x12, 0, 0, 0}), "Unsupported format."},
        {"OS/2 1.x width 0", makeOs2Bmp(0, 1, 24, 0, {0, 0, 0, 0}), "Image width or height is invalid."},
        {"OS/2 1.x rows cut short", makeOs2Bmp(1, 2, 24, 0, {1, 2, 3, 0}), "Pixel data is truncated."},
        // The exact messages come first, however broken the rest is.
        {"4-bit with width 0", with32(with16(base, 28, 4), 18, 0), "Unsupported format."},
        {"wide mask with offset past the end", with32(makeBmp(wideMask, pixels2x1x32), 10, 5000),
         "Unsupported BI_BITFILEDS mode."},
        {"compression 5 in a 34-byte file", prefix(with32(base, 30, 5), 34), "Unsupported compression mode."},

        {"shorter than its header", prefix(base, 40), "File is shorter than a BMP header."},
        {"pixel offset past the end", with32(base, 10, 79), "Pixel data offset is past the end of the file."},
        {"width 0", with32(base, 18, 0), "Image width or height is invalid."},
        {"negative width", with32(base, 18, uint32_t(-3)), "Image width or height is invalid."},
        {"height 0", with32(base, 22, 0), "Image width or height is invalid."},
        {"size overflows an int", with32(with32(with16(base, 28, 0x7FFF), 18, 1000), 22, 1000),
         "Image size is too large."},
        {"widest 8-bit row with no pixels", with32(with32(with16(base, 28, 8), 18, 1u << 27), 22, 1),
         "Pixel data is truncated."},
        {"last padding byte missing", prefix(base, base.size() - 1), "Pixel data is truncated."},
        {"more rows than stored", with32(base, 22, 3), "Pixel data is truncated."},
        {"wider rows than stored", with32(base, 18, 5), "Pixel data is truncated."},
        {"run-length header bigger than its codes", makeBmp({10000, 10000, 8, 1}, {0, 1}),
         "Run-length data is too short for the image size."},
        {"run-length data ending inside the last row", makeBmp({4, 2, 8, 1}, {4, 1, 0, 0, 2, 2}),
         "Run-length data is truncated or corrupt."},
        {"run-length data ending inside a code", makeBmp({4, 1, 8, 1}, {4, 1, 0}),
         "Run-length data is truncated or corrupt."},
        {"run-length codes past the last row", makeBmp({4, 1, 8, 1}, {4, 1, 0, 0, 4, 2, 0, 1}),
         "Run-length data is truncated or corrupt."},
        {"run-length absolute run cut short", makeBmp({4, 1, 8, 1}, {0, 4, 1, 2}),
         "Run-length data is truncated or corrupt."},
        // 4 x 1 pixels: codes are read up to 4 bytes a pixel and a row, and 2 more (22 bytes);
        // six empty deltas (24 bytes) leave the row unwritten there.
        {"run-length pixels past the bytes read", makeBmp({4, 1, 8, 1}, concat({emptyDeltas(6), {4, 9, 0, 1}})),
         "Run-length data is truncated or corrupt."},
    };
}

// The object holds a good picture before each bad file, so the test shows both that the file is
// refused and that the earlier width, height and arrays are gone afterwards.
TEST_F(BmpTest, RejectsBadFilesAndIsLeftEmpty)
{
    const std::string good = dir.write("good.bmp", base24());
    for (const RejectCase& c : rejectCases()) {
        SCOPED_TRACE(c.name);
        Image::Bmp bmp;
        ASSERT_TRUE(bmp.read(good.c_str()));  // a failed re-read must not keep this image
        EXPECT_FALSE(bmp.read(dir.write("bad.bmp", c.file).c_str()));
        EXPECT_EQ(bmp.getError(), c.error);
        expectEmpty(bmp);
    }
}

// The two failures have their own messages: no name at all, and a name that cannot be opened. The
// second read reuses the object, so its message has to replace the first.
TEST_F(BmpTest, RejectsMissingFileAndNullName)
{
    Image::Bmp bmp;
    EXPECT_FALSE(bmp.read(nullptr));
    EXPECT_EQ(bmp.getError(), "File name is not defined (NULL pointer).");
    EXPECT_FALSE(bmp.read(dir.path("missing.bmp").c_str()));
    EXPECT_EQ(bmp.getError(), "Failed to open a BMP file to read.");
    expectEmpty(bmp);
}

// A FIFO with no writer would block an open or a read for ever.
TEST_F(BmpTest, RefusesAnythingButARegularFileWithoutBlocking)
{
    const std::string fifo = dir.path("pipe.bmp");
    // If the pipe cannot be made, the first case would test a missing file instead, so the test
    // stops here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = dir.write("good.bmp", base24());
    const struct {
        std::string path;
        const char* error;
    } cases[] = {
        {fifo, "Failed to open a BMP file to read. It is a named pipe, not a regular file."},
        {dir.path(), "Failed to open a BMP file to read. It is a directory, not a regular file."},
        {"/dev/null", "Failed to open a BMP file to read. It is a device, not a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Image::Bmp bmp;
        ASSERT_TRUE(bmp.read(good.c_str()));
        // Polled by the test thread while the reader runs, so it has to be atomic. The plain bool
        // result needs no such care, since it is read after join(), which orders the two threads.
        std::atomic<bool> done{false};
        // Starts as true, the wrong answer, so that the later check passes only if read() really
        // returned false.
        bool result = true;
        // The read runs on its own thread so that a read that blocks fails this case instead of
        // hanging the test program. The lambda captures by reference, which holds because the
        // thread is joined before these locals go out of scope.
        std::thread reader([&] {
            result = bmp.read(c.path.c_str());
            done = true;
        });
        // steady_clock is not moved by changes of the system time, so the five seconds are real
        // ones. A read that returns at once costs about one sleep of a millisecond.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Kept in a variable before the reader is let go: done becomes true later in either case,
        // and the check after join() must still know that the time ran out.
        const bool blocked = !done;
        // A blocked reader is let go by a writer that comes and goes at once.
        if (blocked) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        // Needed before bmp is looked at, since the reader thread changes it, and before the
        // std::thread is destroyed, since destroying a joinable one ends the program.
        reader.join();
        EXPECT_FALSE(blocked) << "read() blocked";
        EXPECT_FALSE(result);
        EXPECT_EQ(bmp.getError(), c.error);
        expectEmpty(bmp);
    }
}

// The limit is checked on the header's width and height before anything is allocated, so
// files far too small for what they claim meet it first.
TEST_F(BmpTest, RefusesImagesOverThePixelLimit)
{
    // 16384 * 8192 is 134217728 pixels. The cast makes the product a 64-bit one, the type of the
    // limit.
    EXPECT_EQ(Image::Bmp::DEFAULT_PIXEL_LIMIT, uint64_t(16384) * 8192);
    // 3 x 2 is 6 pixels, so the cases with limits 5 and 6 show that an image exactly at the limit
    // is read. Limit 0 refuses this image, so 0 does not mean unlimited; UINT64_MAX is used for
    // that.
    const Bytes base = base24();
    const struct {
        const char* name;
        uint64_t limit;
        Bytes file;
        const char* error;  // null: read
    } cases[] = {
        {"100000 x 100000 in a 100-byte file", Image::Bmp::DEFAULT_PIXEL_LIMIT,
         makeBmp({100000, 100000, 8}, Bytes(46)), PIXEL_LIMIT_ERROR},
        {"RLE8 one row over the default", Image::Bmp::DEFAULT_PIXEL_LIMIT, makeBmp({16384, 8193, 8, 1}, {0, 1}),
         PIXEL_LIMIT_ERROR},
        {"RLE8 at the default", Image::Bmp::DEFAULT_PIXEL_LIMIT, makeBmp({16384, 8192, 8, 1}, {0, 1}),
         "Run-length data is too short for the image size."},
        {"OS/2 1.x over the default", Image::Bmp::DEFAULT_PIXEL_LIMIT, makeOs2Bmp(65535, 65535, 8, 0, Bytes(4)),
         PIXEL_LIMIT_ERROR},
        {"limit one below the image", 5, base, PIXEL_LIMIT_ERROR},
        {"limit at the image", 6, base, nullptr},
        {"limit 0", 0, base, PIXEL_LIMIT_ERROR},
        // Without the limit, sizes that do not fit the int byte count are the next check.
        {"no limit, 2^32 pixels", UINT64_MAX, with32(with32(base, 18, 0x10000), 22, 0x10000),
         "Image size is too large."},
        {"no limit, lowest height", UINT64_MAX, with32(with32(base, 18, 1), 22, 0x80000000u),
         "Image size is too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image::Bmp bmp;
        // A new object for each case, so the limit set by the case before has no effect and the
        // default is checked each time.
        EXPECT_EQ(bmp.getPixelLimit(), Image::Bmp::DEFAULT_PIXEL_LIMIT);
        bmp.setPixelLimit(c.limit);
        const bool ok = bmp.read(dir.write("limit.bmp", c.file).c_str());
        // A null error marks a file that must be read, so the expected result follows from the
        // error column and needs no column of its own.
        EXPECT_EQ(ok, c.error == nullptr);
        EXPECT_EQ(bmp.getError(), c.error ? c.error : "No error.");
        // Whether the read succeeds or fails, it must not change the limit, although it replaces
        // or clears the picture.
        EXPECT_EQ(bmp.getPixelLimit(), c.limit);
    }
}

TEST_F(BmpTest, PixelLimitStaysWithTheObjectAndItsCopies)
{
    Image::Bmp bmp;
    bmp.setPixelLimit(5);
    // init() empties the image but is expected to keep the limit, which is a setting of the object
    // and not part of the picture.
    bmp.init();
    EXPECT_EQ(bmp.getPixelLimit(), 5u);
    const std::string path = dir.write("in.bmp", base24());
    EXPECT_FALSE(bmp.read(path.c_str()));
    EXPECT_EQ(bmp.getError(), PIXEL_LIMIT_ERROR);

    const Image::Bmp copy(bmp);
    EXPECT_EQ(copy.getPixelLimit(), 5u);
    // This object starts with the default limit, so the 5 found after the assignment can only have
    // come from bmp.
    Image::Bmp assigned;
    assigned = bmp;
    EXPECT_EQ(assigned.getPixelLimit(), 5u);

    // The file that was refused at 5 is read once the limit is raised, which shows that a refusal
    // leaves the object usable.
    bmp.setPixelLimit(Image::Bmp::DEFAULT_PIXEL_LIMIT);
    EXPECT_TRUE(bmp.read(path.c_str())) << bmp.getError();
}

// Each file is cut at every length: all but the whole must fail, inside the arrays, except run-
// length codes cut just before their end-of-bitmap code, which already hold the whole picture.
TEST_F(BmpTest, EveryPrefixOfAValidFileFailsCleanly)
{
    // The bottom row is 5, 5, 6, 6, then an end of line. The top row is the absolute run 1, 2, 3
    // with its pad byte and a run of one 4. The final 0, 1 ends the bitmap, so cutting just those
    // 2 bytes loses no pixel.
    const Bytes rle = makeBmp({4, 2, 8, 1}, {2, 5, 2, 6, 0, 0, 0, 3, 1, 2, 3, 0, 1, 4, 0, 1});
    const struct {
        const char* name;
        Bytes file;
        size_t alsoRead;  // a prefix length that reads too, or 0
    } files[] = {
        {"24-bit", base24(), 0},
        {"8-bit with a colour table", makeBmp({3, 2, 8, 0, {}, 256}, storeRows({{1, 2, 3}, {4, 5, 6}}, true)), 0},
        {"32-bit bit fields", makeBmp({2, 2, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}, Bytes(16, 7)), 0},
        {"OS/2 1.x 8-bit", makeOs2Bmp(3, 2, 8, 4, storeRows({{1, 2, 3}, {4, 5, 6}}, true)), 0},
        {"RLE8", rle, rle.size() - 2},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        Image::Bmp bmp;
        ASSERT_TRUE(bmp.read(dir.write("whole.bmp", f.file).c_str())) << bmp.getError();
        const Bytes whole = bytesOf(bmp.getData(), bmp.getDataSize());
        // n stops before the full size, which was read above. It starts at 0, so the empty file is
        // tried as well.
        for (size_t n = 0; n < f.file.size(); ++n) {
            SCOPED_TRACE(n);
            const bool ok = bmp.read(dir.write("cut.bmp", prefix(f.file, n)).c_str());
            // 0 in alsoRead means that no prefix may read. Without the test for n > 0, the empty
            // prefix would match that 0 and be expected to succeed.
            ASSERT_EQ(ok, n == f.alsoRead && n > 0) << bmp.getError();
            if (ok) {
                EXPECT_EQ(bytesOf(bmp.getData(), bmp.getDataSize()), whole);
            } else {
                // The message depends on where the cut falls, so the test asks just that there is
                // one. The message for each kind of damage is checked in rejectCases().
                EXPECT_NE(bmp.getError(), "No error.");
                EXPECT_EQ(bmp.getData(), nullptr);
            }
        }
    }
}

// Bytes in memory go through the same reader: for every case above and every cut of valid
// files, the same result, message and arrays as from the file. Each input sits in an array of
// exactly its size, so that the sanitizers see any step outside it.
TEST_F(BmpTest, ReadsBytesInMemoryAsItReadsTheFile)
{
    // Collects plain files without their expected results: the read from the file is the
    // reference, and the read from memory has to agree with it, for good and bad input alike.
    std::vector<Bytes> inputs;
    for (const ReadCase& c : readCases()) inputs.push_back(c.file);
    for (const RejectCase& c : rejectCases()) inputs.push_back(c.file);
    const Bytes rle = makeBmp({4, 2, 8, 1}, {2, 5, 2, 6, 0, 0, 0, 3, 1, 2, 3, 0, 1, 4, 0, 1});
    for (const Bytes& whole : {base24(), rle, makeBmp({3, 2, 8, 0, {}, 256}, storeRows({{1, 2, 3}, {4, 5, 6}}, true)),
                               makeOs2Bmp(3, 2, 8, 4, storeRows({{1, 2, 3}, {4, 5, 6}}, true))})
        for (size_t n = 0; n <= whole.size(); ++n) inputs.push_back(prefix(whole, n));

    for (size_t i = 0; i < inputs.size(); ++i) {
        // The inputs have no names here, so a failure reports the index: first the read cases,
        // then the reject cases, then the prefixes of the four files from the shortest up.
        SCOPED_TRACE(i);
        const Bytes& input = inputs[i];
        // A vector may have spare capacity behind its last byte, which could hide a read past the
        // end; this array has none. An empty input gets one byte of storage, while the size passed
        // to read() stays 0.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[input.size() + (input.empty() ? 1 : 0)]);
        std::copy(input.begin(), input.end(), exact.get());
        Image::Bmp fromFile, fromMemory;
        const bool ok = fromFile.read(dir.write("in.bmp", input).c_str());
        // Asserts that the results are equal, not that they are true, since many inputs are meant
        // to be refused.
        ASSERT_EQ(fromMemory.read(exact.get(), input.size()), ok) << fromFile.getError() << " / " << fromMemory.getError();
        EXPECT_EQ(fromMemory.getError(), fromFile.getError());
        EXPECT_EQ(fromMemory.getWidth(), fromFile.getWidth());
        EXPECT_EQ(fromMemory.getHeight(), fromFile.getHeight());
        EXPECT_EQ(fromMemory.getBitCount(), fromFile.getBitCount());
        EXPECT_EQ(fromMemory.getCompression(), fromFile.getCompression());
        // Comes before the comparison of the arrays, because their lengths are taken from the two
        // objects.
        ASSERT_EQ(fromMemory.getDataSize(), fromFile.getDataSize());
        EXPECT_EQ(bytesOf(fromMemory.getData(), fromMemory.getDataSize()), bytesOf(fromFile.getData(), fromFile.getDataSize()));
        EXPECT_EQ(bytesOf(fromMemory.getDataRGB(), fromMemory.getDataSize()), bytesOf(fromFile.getDataRGB(), fromFile.getDataSize()));
        ASSERT_EQ(fromMemory.getPaletteSize(), fromFile.getPaletteSize());
        // Three bytes an entry, red, green and blue, whether the file stored entries of 3 or 4
        // bytes.
        EXPECT_EQ(bytesOf(fromMemory.getPalette(), 3 * fromMemory.getPaletteSize()),
                  bytesOf(fromFile.getPalette(), 3 * fromFile.getPaletteSize()));
    }

    Image::Bmp bmp;
    const Bytes good = base24();
    // Gives the object a picture first, so that the call with a null pointer has something to
    // clear. The size passed with the null pointer is not 0, so the pointer itself must be what is
    // refused.
    ASSERT_TRUE(bmp.read(good.data(), good.size()));
    EXPECT_FALSE(bmp.read(nullptr, good.size()));
    EXPECT_EQ(bmp.getError(), "BMP data is not defined (NULL pointer).");
    expectEmpty(bmp);
}

// ---------------------------------------------------------------------------------------------
// Run-length decoding on its own

struct DecodeCase {
    const char* name;
    Bytes codes;
    int width;
    // Given apart from the width, as decodeRLE8 takes it, so it need not be a whole number of
    // rows. With width 3 and size 7, two rows are decoded and the last byte is 0.
    int outSize;
    bool result;
    // The whole output, including after a failure: pixels decoded before the error stay and the
    // rest is 0.
    Bytes out;
};

// Rows come out in the order of the codes; nothing is flipped here. With width 3, the codes 1 6, 0
// 2 1 1, 1 7 write 6 at column 0, move from column 1 to column 2 of the next row, and write 7 at 3
// + 2 = index 5. Without an end-of-bitmap code the result is true only if the pixels of every row
// were written, not skipped.
TEST(BmpDecodeRLE8, DecodesRowsWithStandardCodes)
{
    const DecodeCase cases[] = {
        {"runs and end of line", {2, 1, 2, 2, 0, 0, 3, 3, 0, 1}, 4, 8, true, {1, 1, 2, 2, 3, 3, 3, 0}},
        {"run past the row end is cut, not wrapped", {6, 9, 0, 0, 1, 5, 0, 1}, 4, 8, true, {9, 9, 9, 9, 5, 0, 0, 0}},
        {"absolute run, odd length padded", {0, 3, 7, 8, 9, 0, 1, 4, 0, 1}, 4, 4, true, {7, 8, 9, 4}},
        {"absolute run past the row end", {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, 3, 3, true, {1, 2, 3}},
        {"delta right and up", {1, 6, 0, 2, 1, 1, 1, 7, 0, 1}, 3, 6, true, {6, 0, 0, 0, 0, 7}},
        {"delta past the last row", {1, 6, 0, 2, 0, 9, 0, 1}, 3, 6, true, {6, 0, 0, 0, 0, 0}},
        {"delta past the row end", {0, 2, 200, 0, 1, 3, 0, 0, 1, 4, 0, 1}, 2, 4, true, {0, 0, 4, 0}},
        {"end of line after the last row", {2, 1, 0, 0, 2, 2, 0, 0, 0, 1}, 2, 4, true, {1, 1, 2, 2}},
        {"bytes past the last whole row stay 0", {3, 3, 0, 0, 3, 4, 0, 1}, 3, 7, true, {3, 3, 3, 4, 4, 4, 0}},
        {"output smaller than one row", {0, 1}, 4, 3, true, {0, 0, 0}},
        {"whole picture without end of bitmap", {2, 1, 2, 2}, 4, 4, true, {1, 1, 2, 2}},
        {"whole picture and end of line, without end of bitmap", {2, 1, 0, 0, 2, 2, 0, 0}, 2, 4, true,
         {1, 1, 2, 2}},
        {"last row short, without end of bitmap", {2, 1, 1, 2}, 4, 4, false, {1, 1, 2, 0}},
        // Skipped pixels are not written ones.
        {"to the end by a delta, without end of bitmap", {1, 3, 0, 2, 1, 1}, 2, 4, false, {3, 0, 0, 0}},
        {"last row ended early, without end of bitmap", {2, 1, 0, 0, 1, 2, 0, 0}, 2, 4, false, {1, 1, 2, 0}},
        {"last of two rows missing, without end of bitmap", {2, 1, 0, 0}, 2, 4, false, {1, 1, 0, 0}},
        {"code after the last row", {2, 1, 0, 0, 1, 1}, 2, 2, false, {1, 1}},
        {"delta cut short", {1, 1, 0, 2, 1}, 2, 2, false, {1, 0}},
        {"absolute run cut short", {0, 4, 5, 6}, 4, 4, false, {5, 6, 0, 0}},
        {"odd run without its pad byte", {0, 3, 5, 6, 7}, 4, 4, false, {5, 6, 7, 0}},
        {"odd number of input bytes", {2, 1, 0}, 2, 2, false, {1, 1}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The codes and the output sit in arrays of exactly their sizes, so that the sanitizers
        // see any step outside; the output starts non-zero to show what the decoder leaves.
        std::vector<unsigned char> out(size_t(c.outSize), 0xAA);
        EXPECT_EQ(Image::Bmp::decodeRLE8(c.codes.data(), int(c.codes.size()), out.data(), c.outSize, c.width),
                  c.result);
        // The buffer began as 0xAA, so an expected 0 proves that the decoder cleared that byte
        // itself.
        EXPECT_EQ(Bytes(out.begin(), out.end()), c.out);
    }
}

TEST(BmpDecodeRLE8, ReadsOnlyTheGivenInput)
{
    // The bytes after encSize would complete the run and end the bitmap.
    const Bytes codes = {0, 4, 1, 2, 3, 4, 0, 1};
    Bytes out(4, 0);
    // With encSize 4 the input is 0, 4, 1, 2: an absolute run of four that has two of its pixels.
    // Those two are written, and the result is false because the run is incomplete.
    EXPECT_FALSE(Image::Bmp::decodeRLE8(codes.data(), 4, out.data(), 4, 4));
    EXPECT_EQ(out, (Bytes{1, 2, 0, 0}));
}

// Each call has one invalid argument and is otherwise correct, so that argument must be the cause
// of the refusal. Unlike corrupt codes, which leave a cleared or partly written output, invalid
// arguments must leave the output alone.
TEST(BmpDecodeRLE8, WritesNothingForInvalidArguments)
{
    const Bytes codes = {2, 1, 0, 1};
    Bytes out(4, 0xAA);
    const Bytes untouched = out;
    EXPECT_FALSE(Image::Bmp::decodeRLE8(nullptr, 4, out.data(), 4, 2));
    EXPECT_FALSE(Image::Bmp::decodeRLE8(codes.data(), 4, nullptr, 4, 2));
    EXPECT_FALSE(Image::Bmp::decodeRLE8(codes.data(), -1, out.data(), 4, 2));
    EXPECT_FALSE(Image::Bmp::decodeRLE8(codes.data(), 4, out.data(), -1, 2));
    EXPECT_FALSE(Image::Bmp::decodeRLE8(codes.data(), 4, out.data(), 4, 0));
    EXPECT_EQ(out, untouched);
}

// ---------------------------------------------------------------------------------------------
// Static helpers

TEST(BmpHelpers, FlipImageReversesRows)
{
    // The arguments after the data are width, height and channels: three rows of 2 bytes. With an
    // odd number of rows the middle one, 3, 4, stays where it is.
    Bytes odd = {1, 2, 3, 4, 5, 6};
    Image::Bmp::flipImage(odd.data(), 1, 3, 2);
    EXPECT_EQ(odd, (Bytes{5, 6, 3, 4, 1, 2}));

    Bytes even = {1, 2, 3, 4, 5, 6, 7, 8};
    Image::Bmp::flipImage(even.data(), 2, 2, 2);
    EXPECT_EQ(even, (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));

    // A single row has nothing to be exchanged with. The null call below it has no result to
    // check; it passes by returning.
    Bytes single = {1, 2, 3};
    Image::Bmp::flipImage(single.data(), 1, 1, 3);
    EXPECT_EQ(single, (Bytes{1, 2, 3}));
    Image::Bmp::flipImage(nullptr, 1, 2, 3);
}

TEST(BmpHelpers, SwapRedBlueExchangesFirstAndThirdByteOfWholePixels)
{
    Bytes rgb = {1, 2, 3, 4, 5, 6};
    Image::Bmp::swapRedBlue(rgb.data(), 6, 3);
    EXPECT_EQ(rgb, (Bytes{3, 2, 1, 6, 5, 4}));

    // Long enough for the word-at-a-time path and its byte tail.
    Bytes many(3 * 11), expected(3 * 11);
    // The bytes 1 to 33 are all different, so any misplaced byte shows in the comparison.
    for (size_t i = 0; i < many.size(); ++i) many[i] = uint8_t(i + 1);
    // i - i % 3 is the start of the pixel and 2 - i % 3 the mirrored place in it: index 3 takes
    // from 5, index 4 from itself and index 5 from 3. This has to run before the exchange below
    // changes many.
    for (size_t i = 0; i < many.size(); ++i) expected[i] = many[i - i % 3 + 2 - i % 3];
    Image::Bmp::swapRedBlue(many.data(), int(many.size()), 3);
    EXPECT_EQ(many, expected);

    Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    Image::Bmp::swapRedBlue(rgba.data(), 8, 4);
    EXPECT_EQ(rgba, (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));

    // Five bytes are not a whole number of 3-byte pixels, so nothing is exchanged, not even in the
    // complete first pixel. The second call has a whole number of pixels but 2 channels, which
    // have no third byte to exchange.
    Bytes partial = {1, 2, 3, 4, 5};
    Image::Bmp::swapRedBlue(partial.data(), 5, 3);
    Image::Bmp::swapRedBlue(partial.data(), 4, 2);
    EXPECT_EQ(partial, (Bytes{1, 2, 3, 4, 5}));
    Image::Bmp::swapRedBlue(nullptr, 6, 3);
}

// In place from any start, for every count of whole pixels around the groups the pixel code
// takes at a time; the bytes on either side stay as they are.
TEST(BmpHelpers, SwapRedBlueInPlaceForEveryLengthAndStart)
{
    // Covers 2 channel counts, 4 starts and 40 lengths, 320 calls. The starts 0 to 3 shift the
    // data against the alignment of the buffer, which matters to code that handles several pixels
    // at once.
    for (int channels : {3, 4}) {
        for (size_t start = 0; start < 4; ++start) {
            for (int pixels = 1; pixels <= 40; ++pixels) {
                SCOPED_TRACE(std::to_string(channels) + " channels from " + std::to_string(start) + ", " +
                             std::to_string(pixels) + " pixels");
                const int size = pixels * channels;
                // The start bytes in front and 4 bytes behind the pixels are not part of the call.
                // The whole buffer is compared, so a write on either side is found.
                Bytes buffer(start + size_t(size) + 4);
                for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 13 + 5);
                const Bytes expected = redBlueSwapped(buffer, size_t(channels), start, size_t(size));
                Image::Bmp::swapRedBlue(buffer.data() + start, size, channels);
                EXPECT_EQ(buffer, expected);
            }
        }
    }
}

TEST(BmpHelpers, GetColorCountCountsDistinctBytes)
{
    const Bytes some = {1, 1, 2};
    EXPECT_EQ(Image::Bmp::getColorCount(some.data(), 3), 2);
    EXPECT_EQ(Image::Bmp::getColorCount(some.data(), 0), 0);
    EXPECT_EQ(Image::Bmp::getColorCount(nullptr, 3), 0);
    // 600 bytes run through the 256 byte values more than twice, so the count has to stop at 256
    // and not follow the length.
    Bytes all(600);
    for (size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i);
    EXPECT_EQ(Image::Bmp::getColorCount(all.data(), int(all.size())), 256);
}

// An entry is 4 bytes: its number three times and a 0. Entry 1, at offset 4, is 1, 1, 1, 0, and
// the last of 256 is 255, 255, 255, 0.
TEST(BmpHelpers, BuildGrayScalePaletteFillsWholeEntries)
{
    Bytes palette(1024, 0xAA);
    Image::Bmp::buildGrayScalePalette(palette.data(), 1024);
    EXPECT_EQ(Bytes(palette.begin() + 4, palette.begin() + 8), (Bytes{1, 1, 1, 0}));
    EXPECT_EQ(Bytes(palette.end() - 4, palette.end()), (Bytes{255, 255, 255, 0}));

    // 2048 bytes are 512 entries, more than there are grey levels. Entry 257, at offset 1028,
    // starts over at 257 - 256 = 1.
    Bytes wrapped(2048, 0xAA);
    Image::Bmp::buildGrayScalePalette(wrapped.data(), 2048);
    EXPECT_EQ(Bytes(wrapped.begin() + 1028, wrapped.begin() + 1032), (Bytes{1, 1, 1, 0}));

    // 7 bytes hold one whole entry and 3 bytes more. Those 3 keep their 0xAA, since an incomplete
    // entry is not written.
    Bytes partial(7, 0xAA);
    Image::Bmp::buildGrayScalePalette(partial.data(), 7);
    EXPECT_EQ(partial, (Bytes{0, 0, 0, 0, 0xAA, 0xAA, 0xAA}));
    Image::Bmp::buildGrayScalePalette(nullptr, 1024);
}

// The arguments are the red, green, blue and alpha masks, and the result lists their letters by
// falling value. Masks 1, 2, 3, 4 give ABGR because alpha has the largest. Equal masks keep the
// order R, G, B, A, as the four zeros show.
TEST(BmpHelpers, OrderBitMasksFromLargestToSmallest)
{
    EXPECT_EQ(Image::Bmp::orderBitMasks(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000), "ARGB");
    EXPECT_EQ(Image::Bmp::orderBitMasks(0x000000FF, 0x0000FF00, 0x00FF0000, 0), "BGRA");
    EXPECT_EQ(Image::Bmp::orderBitMasks(0xF800, 0x07E0, 0x001F, 0), "RGBA");
    EXPECT_EQ(Image::Bmp::orderBitMasks(0, 0, 0, 0), "RGBA");
    EXPECT_EQ(Image::Bmp::orderBitMasks(1, 2, 3, 4), "ABGR");
}

// ---------------------------------------------------------------------------------------------
// Object lifecycle

TEST_F(BmpTest, CopiesOwnTheirArrays)
{
    Image::Bmp source;
    ASSERT_TRUE(source.read(dir.write("in.bmp", base24()).c_str()));

    Image::Bmp copy(source);
    EXPECT_EQ(copy.getWidth(), 3);
    EXPECT_EQ(copy.getHeight(), 2);
    EXPECT_EQ(copy.getBitCount(), 24);
    // Different addresses with equal contents show that the arrays were duplicated. If the objects
    // shared them, changing or destroying one would affect the other.
    EXPECT_NE(copy.getData(), source.getData());
    EXPECT_NE(copy.getDataRGB(), source.getDataRGB());
    EXPECT_EQ(bytesOf(copy.getData(), 18), concat(BGR_ROWS));
    EXPECT_EQ(bytesOf(copy.getDataRGB(), 18), RGB_PIXELS);

    Image::Bmp assigned;
    // The target holds a picture of 3 bytes before the assignment, so the assignment has to
    // replace its arrays with ones of 18 bytes and not just fill the old ones.
    ASSERT_TRUE(assigned.read(dir.write("small.bmp", makeBmp({1, 1, 24}, {1, 2, 3, 0})).c_str()));
    assigned = source;
    EXPECT_EQ(assigned.getDataSize(), 18);
    EXPECT_EQ(bytesOf(assigned.getDataRGB(), 18), RGB_PIXELS);

    // Assigning an object to itself must keep its arrays: releasing them first would leave nothing
    // to copy from. The unchanged address shows that they were neither released nor replaced.
    const unsigned char* before = assigned.getData();
    Image::Bmp& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.getData(), before);

    // An object without arrays must be copyable too, and its message goes with it. Assigning it to
    // an object that holds a picture has to drop that picture.
    Image::Bmp failed;
    failed.read(nullptr);
    Image::Bmp failedCopy(failed);
    expectEmpty(failedCopy);
    EXPECT_EQ(failedCopy.getError(), "File name is not defined (NULL pointer).");
    assigned = failed;
    expectEmpty(assigned);
}

TEST_F(BmpTest, InitEmptiesTheObject)
{
    Image::Bmp bmp;
    ASSERT_TRUE(bmp.read(dir.write("in.bmp", base24()).c_str()));
    bmp.init();
    expectEmpty(bmp);
    EXPECT_EQ(bmp.getError(), "No error.");
}

TEST_F(BmpTest, PrintSelfWritesTheSummary)
{
    Image::Bmp bmp;
    ASSERT_TRUE(bmp.read(dir.write("in.bmp", base24()).c_str()));
    ::testing::internal::CaptureStdout();
    bmp.printSelf();
    // GetCapturedStdout() also ends the capture and gives stdout back. The text is compared whole,
    // including the empty line at the end, so any change to the output of printSelf() needs a
    // change here.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "===== Bmp =====\nWidth: 3 pixels\nHeight: 2 pixels\nBit Count: 24 bits\nData Size: 18 bytes\n\n");
}

// ---------------------------------------------------------------------------------------------
// Saving

TEST_F(BmpTest, SavesRgbWithHeaderPaddingAndBlueFirst)
{
    Image::Bmp bmp;
    const std::string path = dir.path("out.bmp");
    ASSERT_TRUE(bmp.save(path.c_str(), 3, 2, 3, RGB_PIXELS.data())) << bmp.getError();
    EXPECT_EQ(bmp.getError(), "No error.");

    // The header fields are little-endian: file size 78, pixel offset 54, header size 40, width 3,
    // height 2, 1 plane, 24 bits, no compression and 24 bytes of pixels. The resolution bytes
    // 0x13, 0x0B are 2835 pixels per metre on both axes.
    Bytes expected = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,
                      1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0};
    const Bytes rows = storeRows(BGR_ROWS, false);  // first row of the array first in the file
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(bmptest::readFile(path), expected);

    const std::string topDown = dir.path("top-down.bmp");
    // A negative height changes just the height field, to -2 in two's complement. The rows are
    // written in the same order; what differs is which of them a reader takes as the top one.
    ASSERT_TRUE(bmp.save(topDown.c_str(), 3, -2, 3, RGB_PIXELS.data()));
    EXPECT_EQ(bmptest::readFile(topDown), with32(expected, 22, uint32_t(-2)));
}

TEST_F(BmpTest, SavesGreyWithAGreyColourTable)
{
    const Bytes grey = {0, 100, 200, 255};
    Image::Bmp bmp;
    const std::string path = dir.path("grey.bmp");
    ASSERT_TRUE(bmp.save(path.c_str(), 4, 1, 1, grey.data()));
    const Bytes file = bmptest::readFile(path);
    // 54 bytes of headers and 256 * 4 = 1024 of colour table put the pixels at 1078; the four
    // pixels need no padding and bring the file to 1082 bytes.
    ASSERT_EQ(file.size(), 1082u);
    EXPECT_EQ(get32(file, 2), 1082u);
    EXPECT_EQ(get32(file, 10), 1078u);
    EXPECT_EQ(file[28], 8);
    EXPECT_EQ(get32(file, 34), 4u);
    EXPECT_EQ(get32(file, 46), 256u);
    // Multiplying by 0x010101 puts i into the blue, green and red bytes and leaves the fourth at
    // 0: 200 gives 0x00C8C8C8. The assert stops at the first wrong entry and prints its number.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(get32(file, 54 + 4 * size_t(i)), uint32_t(i * 0x010101)) << i;
    EXPECT_EQ(Bytes(file.begin() + 1078, file.end()), grey);
}

// One pixel of 4 bytes follows the 54 bytes of headers without padding. Red and blue change
// places, and the alpha value 4 is kept as the fourth byte.
TEST_F(BmpTest, SavesRgbaAsBgra)
{
    const Bytes rgba = {1, 2, 3, 4};
    Image::Bmp bmp;
    const std::string path = dir.path("rgba.bmp");
    ASSERT_TRUE(bmp.save(path.c_str(), 1, 1, 4, rgba.data()));
    const Bytes file = bmptest::readFile(path);
    ASSERT_EQ(file.size(), 58u);
    EXPECT_EQ(file[28], 32);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{3, 2, 1, 4}));
}

TEST_F(BmpTest, SaveRejectsBadArgumentsWithoutTouchingAFile)
{
    // Enough for the 1 x 1 cases. The last case claims 0x40000000 * 2 * 4 = 2^33 bytes, so it has
    // to be refused from the sizes alone, before any pixel is read.
    const unsigned char pixels[16] = {};
    struct SaveCase {
        const char* name;
        // A flag in place of the name itself, because the output path is made from the temporary
        // folder after this table is set up.
        bool nullName;
        int width, height, channels;
        const unsigned char* data;
        const char* error;
    } cases[] = {
        {"null file name", true, 1, 1, 3, pixels, "File name is not specified (NULL pointer)."},
        {"null pixels", false, 1, 1, 3, nullptr, "File name is not specified (NULL pointer)."},
        {"width 0", false, 0, 1, 3, pixels, "Zero width or height."},
        {"height 0", false, 1, 0, 3, pixels, "Zero width or height."},
        {"negative width", false, -1, 1, 3, pixels, "Negative width."},
        {"2 channels", false, 1, 1, 2, pixels, "Channel count must be 1, 3 or 4."},
        {"0 channels", false, 1, 1, 0, pixels, "Channel count must be 1, 3 or 4."},
        {"5 channels", false, 1, 1, 5, pixels, "Channel count must be 1, 3 or 4."},
        {"file size beyond 32 bits", false, 0x40000000, 2, 4, pixels, "Image is too large for a BMP file."},
    };
    Image::Bmp bmp;
    // Gives the object a picture, so that the loop can check that a refused save() leaves it in
    // place.
    ASSERT_TRUE(bmp.read(dir.write("in.bmp", base24()).c_str()));
    const std::string path = dir.path("out.bmp");
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(bmp.save(c.nullName ? nullptr : path.c_str(), c.width, c.height, c.channels, c.data));
        EXPECT_EQ(bmp.getError(), c.error);
        // The arguments must be checked before the output file is opened, since opening it for
        // writing would already create it.
        EXPECT_FALSE(bmptest::fileExists(path));
        // Saving leaves the image held by the object alone.
        EXPECT_EQ(bmp.getWidth(), 3);
        EXPECT_EQ(bytesOf(bmp.getDataRGB(), 18), RGB_PIXELS);
    }
}

TEST_F(BmpTest, SaveReportsFilesThatCannotBeWritten)
{
    Image::Bmp bmp;
    EXPECT_FALSE(bmp.save(dir.path("no-such-folder/out.bmp").c_str(), 3, 2, 3, RGB_PIXELS.data()));
    EXPECT_EQ(bmp.getError(), "Failed to open an optput file.");
    // On Linux this device can be opened, but writes to it fail as on a full disk, so the error
    // arises after the open has succeeded. The check is skipped on systems that do not have it.
    if (bmptest::fileExists("/dev/full")) {
        EXPECT_FALSE(bmp.save("/dev/full", 3, 2, 3, RGB_PIXELS.data()));
        EXPECT_EQ(bmp.getError(), "Failed to write the output file.");
    }
}

// What save writes, read returns: rows as saved for a negative height, reversed for a positive one.
TEST_F(BmpTest, SavedFilesReadBack)
{
    for (int channels : {1, 3, 4}) {
        // At 3 channels these widths give rows of 3, 6, 9 and 15 bytes with 1, 2, 3 and 1 bytes of
        // padding; at 4 channels there is none.
        for (int width : {1, 2, 3, 5}) {
            for (int height : {-3, 3}) {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(width) + " x " +
                             std::to_string(height));
                const int rowBytes = width * channels;
                Bytes pixels(size_t(rowBytes) * 3);
                for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 + 11);
                // Kept to show that save() leaves the caller's pixels unchanged, although it
                // writes blue first to the file.
                const Bytes original = pixels;

                Image::Bmp bmp;
                const std::string path = dir.path("round.bmp");
                ASSERT_TRUE(bmp.save(path.c_str(), width, height, channels, pixels.data())) << bmp.getError();
                EXPECT_EQ(pixels, original);
                // The same object reads the file it has just saved, which also requires save() to
                // have finished writing the file by the time it returns.
                ASSERT_TRUE(bmp.read(path.c_str())) << bmp.getError();
                EXPECT_EQ(bmp.getWidth(), width);
                EXPECT_EQ(bmp.getHeight(), 3);
                EXPECT_EQ(bmp.getBitCount(), channels * 8);

                Bytes expected = original;
                // save() writes the rows in array order. A positive height means that the first
                // stored row is the bottom one, and read() returns the top row first, so the
                // picture comes back with its rows reversed.
                if (height > 0) Image::Bmp::flipImage(expected.data(), width, 3, channels);
                // getDataRGB() undoes the blue-first order of the file for 3 and 4 channels. For 1
                // channel it returns the stored indices, which equal the grey values because the
                // saved table maps each index to itself.
                EXPECT_EQ(bytesOf(bmp.getDataRGB(), bmp.getDataSize()), expected);
            }
        }
    }
}

}  // namespace
