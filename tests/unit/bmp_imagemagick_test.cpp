// Image::Bmp against a third party: ImageMagick's BMP files read to the pixels ImageMagick
// reports, and ImageMagick reads the files Image::Bmp::save writes to the pixels saved.
#include "image/Bmp.h"
#include "tests/unit/BmpFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace icosphere;

using bmptest::Bytes;
using bmptest::bytesOf;
using bmptest::findOnPath;
using bmptest::get32;
using bmptest::runProgram;

namespace {

// ImageMagick 6 by its own name: a stand-in called `convert` may come first on PATH.
const char* CONVERT = "convert-im6.q16";

// Deterministic pixels; `runs` repeats colours along rows so that run-length codes get runs.
Bytes pattern(int width, int height, int channels, bool runs)
{
    Bytes p(size_t(width) * size_t(height) * size_t(channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int key = runs ? (x / 4 + 5 * y) % 23 : y * width + x;
            for (int c = 0; c < channels; ++c)
                p[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)] =
                    uint8_t(key * 37 + c * 91 + 11);
        }
    }
    return p;
}

class ImageMagickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        convert = findOnPath(CONVERT);
        ASSERT_FALSE(convert.empty()) << CONVERT << " (ImageMagick 6) is not on PATH; install imagemagick";
    }

    // The pixels ImageMagick decodes from a file, 8 bits a channel, "rgb" or "rgba".
    Bytes decoded(const std::string& path, const std::string& channels)
    {
        Bytes out;
        EXPECT_TRUE(runProgram(convert, {path, "-depth", "8", channels + ":-"}, out)) << "decoding " << path;
        return out;
    }

    std::string convert;
    bmptest::TempDir dir;
};

// The colours of 8-bit indices through the file's own colour table (blue, green, red, reserved).
Bytes throughColourTable(const Bytes& file, const unsigned char* indices, int count)
{
    const size_t table = 14 + get32(file, 14);
    const size_t entries = (get32(file, 10) - table) / 4;
    Bytes rgb;
    for (int i = 0; i < count; ++i) {
        const size_t entry = indices[i];
        if (entry >= entries) return {};  // an index outside the table cannot match
        const size_t p = table + 4 * entry;
        rgb.insert(rgb.end(), {file[p + 2], file[p + 1], file[p]});
    }
    return rgb;
}

struct WrittenCase {
    const char* name;
    int width, height;
    int channels;  // of the source pixels: 3 RGB, 4 RGBA
    bool runs;
    std::vector<std::string> options;  // given to ImageMagick before the output name
    const char* format;               // ImageMagick's coder: bmp3 (40-byte header) or bmp (v4/v5)
    int bitCount;                      // expected in the file
    uint32_t compression;
};

TEST_F(ImageMagickTest, ReadsFilesImageMagickWrites)
{
    const WrittenCase cases[] = {
        {"24-bit", 7, 5, 3, false, {"-type", "TrueColor"}, "bmp3", 24, 0},
        {"24-bit, odd width 3", 3, 4, 3, false, {"-type", "TrueColor"}, "bmp3", 24, 0},
        {"24-bit, v5 header", 5, 3, 3, false, {"-type", "TrueColor"}, "bmp", 24, 0},
        {"24-bit 1x1", 1, 1, 3, false, {"-type", "TrueColor"}, "bmp3", 24, 0},
        {"32-bit with alpha", 5, 3, 4, false, {"-type", "TrueColorAlpha"}, "bmp", 32, 3},
        {"32-bit with alpha 1x1", 1, 1, 4, false, {"-type", "TrueColorAlpha"}, "bmp", 32, 3},
        {"8-bit palette", 7, 5, 3, false, {"-type", "Palette", "-compress", "None"}, "bmp3", 8, 0},
        {"8-bit palette, width 9", 9, 2, 3, false, {"-type", "Palette", "-compress", "None"}, "bmp3", 8, 0},
        {"8-bit RLE8", 7, 5, 3, false, {"-type", "Palette", "-compress", "RLE"}, "bmp3", 8, 1},
        {"8-bit RLE8 with runs", 29, 6, 3, true, {"-type", "Palette", "-compress", "RLE"}, "bmp3", 8, 1},
        {"8-bit by default (v5 header, RLE8)", 13, 7, 3, true, {"-type", "Palette"}, "bmp", 8, 1},
    };
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = c.channels == 4 ? "rgba" : "rgb";
        const std::string source = dir.write("source.raw", pattern(c.width, c.height, c.channels, c.runs));
        const std::string path = dir.path("t.bmp");
        std::vector<std::string> args = {"-size", std::to_string(c.width) + "x" + std::to_string(c.height),
                                         "-depth", "8", raw + ":" + source};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(std::string(c.format) + ":" + path);
        Bytes ignored;
        ASSERT_TRUE(runProgram(convert, args, ignored)) << "writing with " << CONVERT;

        const Bytes file = bmptest::readFile(path);
        ASSERT_GE(file.size(), 54u);
        ASSERT_EQ(file[28], c.bitCount) << "ImageMagick chose another depth";
        ASSERT_EQ(get32(file, 30), c.compression);

        Image::Bmp bmp;
        ASSERT_TRUE(bmp.read(path.c_str())) << bmp.getError();
        EXPECT_EQ(bmp.getWidth(), c.width);
        EXPECT_EQ(bmp.getHeight(), c.height);
        EXPECT_EQ(bmp.getBitCount(), c.bitCount);
        const Bytes expected = decoded(path, raw);
        if (c.bitCount == 8)
            EXPECT_EQ(throughColourTable(file, bmp.getData(), bmp.getDataSize()), expected);
        else
            EXPECT_EQ(bytesOf(bmp.getDataRGB(), bmp.getDataSize()), expected);
    }
}

TEST_F(ImageMagickTest, ImageMagickReadsFilesSaveWrites)
{
    for (int channels : {1, 3, 4}) {
        for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {6, -3}, {7, 4}, {5, -1}}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(width) + " x " +
                         std::to_string(height));
            const int rows = std::abs(height);
            const Bytes pixels = pattern(width, rows, channels, false);
            const std::string path = dir.path("saved.bmp");
            Image::Bmp bmp;
            ASSERT_TRUE(bmp.save(path.c_str(), width, height, channels, pixels.data())) << bmp.getError();

            // What ImageMagick shows top-down: the rows as given for a negative height, else reversed.
            Bytes topDown = pixels;
            if (height > 0) Image::Bmp::flipImage(topDown.data(), width, rows, channels);
            Bytes expected;
            for (size_t i = 0; i < topDown.size(); i += size_t(channels)) {
                if (channels == 1)
                    expected.insert(expected.end(), {topDown[i], topDown[i], topDown[i]});
                else
                    expected.insert(expected.end(), {topDown[i], topDown[i + 1], topDown[i + 2]});
            }
            EXPECT_EQ(decoded(path, "rgb"), expected);
        }
    }
}

}  // namespace
