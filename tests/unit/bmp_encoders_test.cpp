// Image::Bmp on files that Debian's encoders write at test time (ImageMagick, Pillow, netpbm),
// each compared with Pillow's decode of the same file, and so is Image::Picture's true colours.
#include "image/Bmp.h"
#include "tests/unit/BmpFixture.h"
#include "tests/unit/PictureJudge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace icosphere;

using bmptest::Bytes;
using bmptest::bytesOf;
using bmptest::get32;
using bmptest::put32;

namespace {

using bmptest::PYTHON;

// `write MODE W H RGBA_FILE OUT`: Pillow saves the RGBA pixels as a BMP of MODE (P: 16 colours).
// `decode FILE`: a line "MODE W H", then Pillow's pixels (P and L: indices; RGB; RGBA).
const char* PILLOW_SCRIPT = R"(
import sys
from PIL import Image
if sys.argv[1] == 'write':
    mode, size, source, out = sys.argv[2], (int(sys.argv[3]), int(sys.argv[4])), sys.argv[5], sys.argv[6]
    image = Image.frombytes('RGBA', size, open(source, 'rb').read())
    if mode == 'P':
        image = image.convert('RGB').quantize(16)
    elif mode != 'RGBA':
        image = image.convert(mode)
    image.save(out, 'BMP')
else:
    image = Image.open(sys.argv[2])
    image.load()
    if image.mode not in ('P', 'L', 'RGB', 'RGBA'):
        image = image.convert('RGB')
    sys.stdout.buffer.write(('%s %d %d\n' % (image.mode, image.width, image.height)).encode())
    sys.stdout.buffer.write(image.tobytes())
)";

const int WIDTH = 13;  // odd, so that every row of 8, 16 and 24 bits is padded
const int HEIGHT = 6;

// RGBA pixels with a few colours (so that palettes hold them all) and white at the bottom left,
// where the first stored words of a bottom-up file are.
Bytes rgbaPattern()
{
    Bytes p;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const int key = x / 2 + 3 * y;  // 22 colours: more than a 4-bit palette holds
            const bool white = y == HEIGHT - 1 && x < 2;
            p.insert(p.end(), {uint8_t(white ? 255 : key * 23), uint8_t(white ? 255 : 200 - key * 17),
                               uint8_t(white ? 255 : (key * 71) % 256), uint8_t(x * 19 + y * 7)});
        }
    }
    return p;
}

Bytes rgbOf(const Bytes& rgba)
{
    Bytes rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
}

struct PillowImage {
    std::string mode;
    int width = 0, height = 0;
    Bytes pixels;
};

class EncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const std::string& program : {std::string("convert-im6.q16"), std::string("ppmtobmp")})
            ASSERT_FALSE(bmptest::findOnPath(program).empty()) << program << " is not on PATH";
        Bytes out;
        ASSERT_TRUE(runProgram(PYTHON, {"-c", "import PIL"}, out)) << "Pillow (python3-pil) is missing";

        const Bytes rgba = rgbaPattern();
        rgbaPath = dir.write("source.rgba", rgba);
        rgbPath = dir.write("source.rgb", rgbOf(rgba));
        Bytes ppm;
        const std::string head = "P6\n" + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + "\n255\n";
        ppm.insert(ppm.end(), head.begin(), head.end());
        const Bytes rgb = rgbOf(rgba);
        ppm.insert(ppm.end(), rgb.begin(), rgb.end());
        ppmPath = dir.write("source.ppm", ppm);
    }

    static bool runProgram(const std::string& name, const std::vector<std::string>& args, Bytes& out)
    {
        const std::string program = name[0] == '/' ? name : bmptest::findOnPath(name);
        return !program.empty() && bmptest::runProgram(program, args, out);
    }

    // Writes `output` ("coder:path") with ImageMagick from the RGB source.
    bool imageMagick(const std::vector<std::string>& options, const std::string& output)
    {
        std::vector<std::string> args = {"-size", std::to_string(WIDTH) + "x" + std::to_string(HEIGHT), "-depth", "8",
                                         "rgb:" + rgbPath};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(output);
        Bytes ignored;
        return runProgram("convert-im6.q16", args, ignored);
    }

    PillowImage pillowDecode(const std::string& path)
    {
        Bytes out;
        PillowImage image;
        if (!runProgram(PYTHON, {"-c", PILLOW_SCRIPT, "decode", path}, out)) return image;
        const auto end = std::find(out.begin(), out.end(), '\n');
        if (end == out.end()) return image;
        char mode[8] = {};
        if (std::sscanf(std::string(out.begin(), end).c_str(), "%7s %d %d", mode, &image.width, &image.height) != 3)
            return image;
        image.mode = mode;
        image.pixels.assign(end + 1, out.end());
        return image;
    }

    // Image::Picture's true colours of the file against Pillow's.
    void expectPictureAsPillow(const std::string& path)
    {
        Image::Picture picture;
        ASSERT_TRUE(picture.load(path.c_str())) << picture.getError();
        bmptest::expectSameColours(picture, bmptest::pillowTrueColours({path}, dir)[0]);
    }

    bmptest::TempDir dir;
    std::string rgbaPath, rgbPath, ppmPath;
};

int bitsSet(uint32_t v)
{
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

int lowestBit(uint32_t v)
{
    int n = 0;
    for (; v && !(v & 1); v >>= 1) ++n;
    return n;
}

// Our pixels against Pillow's: 8-bit indices as they are, 24 and 32 bits through getDataRGB()
// (32-bit alpha against the source), 16-bit words by their fields against the top bits of
// Pillow's 8-bit channels (however an encoder widens 5 or 6 bits, those stay).
void expectSameAsPillow(const Image::Bmp& bmp, const Bytes& file, const PillowImage& pillow, const Bytes& alpha)
{
    ASSERT_EQ(pillow.width, bmp.getWidth());
    ASSERT_EQ(pillow.height, bmp.getHeight());
    const size_t pixels = size_t(bmp.getWidth()) * size_t(bmp.getHeight());
    const Bytes rgb = bytesOf(bmp.getDataRGB(), bmp.getDataSize());
    switch (bmp.getBitCount()) {
    case 8:
        EXPECT_TRUE(pillow.mode == "P" || pillow.mode == "L") << pillow.mode;
        EXPECT_EQ(bytesOf(bmp.getData(), bmp.getDataSize()), pillow.pixels);
        break;
    case 24:
        EXPECT_EQ(pillow.mode, "RGB");
        EXPECT_EQ(rgb, pillow.pixels);
        break;
    case 32: {
        ASSERT_EQ(pillow.mode, "RGB");  // Pillow drops the fourth byte of 32-bit BI_RGB
        Bytes colours, fourth;
        for (size_t i = 0; i < rgb.size(); i += 4) {
            colours.insert(colours.end(), {rgb[i], rgb[i + 1], rgb[i + 2]});
            fourth.push_back(rgb[i + 3]);
        }
        EXPECT_EQ(colours, pillow.pixels);
        EXPECT_EQ(fourth, alpha);
        break;
    }
    case 16: {
        ASSERT_EQ(pillow.mode, "RGB");
        const bool bitFields = get32(file, 30) == 3;
        const uint32_t masks[3] = {bitFields ? get32(file, 54) : 0x7C00u, bitFields ? get32(file, 58) : 0x03E0u,
                                   bitFields ? get32(file, 62) : 0x001Fu};
        ASSERT_EQ(pillow.pixels.size(), 3 * pixels);
        for (size_t i = 0; i < pixels; ++i) {
            const uint32_t word = bmp.getData()[2 * i] | uint32_t(bmp.getData()[2 * i + 1]) << 8;
            for (int c = 0; c < 3; ++c) {
                const uint32_t field = (word & masks[c]) >> lowestBit(masks[c]);
                ASSERT_EQ(uint32_t(pillow.pixels[3 * i + size_t(c)] >> (8 - bitsSet(masks[c]))), field)
                    << "pixel " << i << ", channel " << c;
            }
        }
        break;
    }
    default:
        ADD_FAILURE() << "unexpected bit count " << bmp.getBitCount();
    }
}

struct EncoderCase {
    const char* name;
    // IM (ImageMagick, from the RGB source), PIL (Pillow, from the RGBA source, a mode) or a
    // program that writes the file to standard output; OUT and PPM are filled in.
    std::vector<std::string> command;
    uint32_t infoSize;  // expected in the file, so that the case tests what it says
    int bitCount;
    int compression;  // -1: none (OS/2 1.x)
};

TEST_F(EncoderTest, ReadsWhatEveryEncoderWritesAsPillowDoes)
{
    const EncoderCase cases[] = {
        {"ImageMagick bmp3: 24-bit", {"IM", "-type", "TrueColor", "bmp3:OUT"}, 40, 24, 0},
        {"ImageMagick bmp: 24-bit, v5 header", {"IM", "-type", "TrueColor", "bmp:OUT"}, 124, 24, 0},
        {"ImageMagick bmp: RGB565", {"IM", "-define", "bmp:subtype=RGB565", "bmp:OUT"}, 124, 16, 3},
        {"ImageMagick bmp: RGB555", {"IM", "-define", "bmp:subtype=RGB555", "bmp:OUT"}, 124, 16, 3},
        {"ImageMagick bmp3: 8-bit palette", {"IM", "-type", "Palette", "-compress", "None", "bmp3:OUT"}, 40,
         8, 0},
        {"ImageMagick bmp3: RLE8", {"IM", "-type", "Palette", "-compress", "RLE", "bmp3:OUT"}, 40, 8, 1},
        {"ImageMagick bmp2: 24-bit, OS/2 1.x", {"IM", "-type", "TrueColor", "bmp2:OUT"}, 12, 24, -1},
        {"ImageMagick bmp2: 8-bit palette, OS/2 1.x", {"IM", "-type", "Palette", "bmp2:OUT"}, 12, 8, -1},
        {"Pillow RGB", {"PIL", "RGB"}, 40, 24, 0},
        {"Pillow RGBA", {"PIL", "RGBA"}, 40, 32, 0},
        {"Pillow L", {"PIL", "L"}, 40, 8, 0},
        {"Pillow P", {"PIL", "P"}, 40, 8, 0},
        {"ppmtobmp 24-bit", {"ppmtobmp", "-windows", "-bpp=24", "PPM"}, 40, 24, 0},
        {"ppmtobmp 8-bit", {"ppmtobmp", "-windows", "-bpp=8", "PPM"}, 40, 8, 0},
        {"ppmtobmp -os2 24-bit", {"ppmtobmp", "-os2", "-bpp=24", "PPM"}, 12, 24, -1},
        {"ppmtobmp -os2 8-bit", {"ppmtobmp", "-os2", "-bpp=8", "PPM"}, 12, 8, -1},
    };
    const Bytes source = rgbaPattern();
    Bytes alpha;
    for (size_t i = 3; i < source.size(); i += 4) alpha.push_back(source[i]);

    for (const EncoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path("encoded.bmp");
        const std::string& tool = c.command[0];
        std::vector<std::string> args(c.command.begin() + 1, c.command.end());
        for (std::string& a : args) {
            if (a.size() >= 3 && a.compare(a.size() - 3, 3, "OUT") == 0) a.replace(a.size() - 3, 3, path);
            if (a == "PPM") a = ppmPath;
        }
        Bytes out;
        if (tool == "IM") {
            ASSERT_TRUE(imageMagick({args.begin(), args.end() - 1}, args.back())) << "ImageMagick failed";
        } else if (tool == "PIL") {
            ASSERT_TRUE(runProgram(PYTHON, {"-c", PILLOW_SCRIPT, "write", args[0], std::to_string(WIDTH),
                                            std::to_string(HEIGHT), rgbaPath, path},
                                   out))
                << "Pillow failed";
        } else {
            ASSERT_TRUE(runProgram(tool, args, out)) << tool << " failed";
            dir.write("encoded.bmp", out);
        }

        const Bytes file = bmptest::readFile(path);
        ASSERT_GE(file.size(), 26u);
        ASSERT_EQ(get32(file, 14), c.infoSize) << "the encoder wrote another header";
        ASSERT_EQ(int(file[c.infoSize == 12 ? 24 : 28]), c.bitCount) << "the encoder chose another depth";
        if (c.compression >= 0) {
            ASSERT_EQ(int(get32(file, 30)), c.compression);
        }

        Image::Bmp bmp;
        ASSERT_TRUE(bmp.read(path.c_str())) << bmp.getError();
        EXPECT_EQ(bmp.getBitCount(), c.bitCount);
        expectSameAsPillow(bmp, file, pillowDecode(path), alpha);
        expectPictureAsPillow(path);
    }
}

// What video tools write for RGB565: a 40-byte header, then three masks, then the pixels, whose
// first two words (white here) lie where a fourth mask would be. Made from ImageMagick's v5 file.
TEST_F(EncoderTest, ReadsRgb565BehindA40ByteHeaderAsPillowDoes)
{
    const std::string v5 = dir.path("v5.bmp");
    ASSERT_TRUE(imageMagick({"-define", "bmp:subtype=RGB565"}, "bmp:" + v5));
    const Bytes original = bmptest::readFile(v5);
    ASSERT_EQ(get32(original, 14), 124u);
    const uint32_t offset = get32(original, 10);

    Bytes file(original.begin(), original.begin() + 66);  // file header, 40 header bytes, 3 masks
    put32(file, 14, 40);
    put32(file, 10, 66);
    file.insert(file.end(), original.begin() + offset, original.end());
    put32(file, 2, uint32_t(file.size()));
    ASSERT_EQ(get32(file, 66), 0xFFFFFFFFu) << "the first two pixels are not white";
    const std::string path = dir.write("rgb565-40.bmp", file);

    Image::Bmp bmp;
    ASSERT_TRUE(bmp.read(path.c_str())) << bmp.getError();
    expectSameAsPillow(bmp, file, pillowDecode(path), {});
    expectPictureAsPillow(path);
}

// Encoders that leave out the end-of-bitmap code: ImageMagick's RLE8 file without it (and
// without the end of line before it) still holds the whole picture; cut halfway, it does not.
TEST_F(EncoderTest, ReadsRle8WithoutItsEndCodeOnlyWhenComplete)
{
    const std::string full = dir.path("full.bmp");
    ASSERT_TRUE(imageMagick({"-type", "Palette", "-compress", "RLE"}, "bmp3:" + full));
    const Bytes original = bmptest::readFile(full);
    ASSERT_EQ(get32(original, 30), 1u);
    ASSERT_EQ(Bytes(original.end() - 4, original.end()), (Bytes{0, 0, 0, 1})) << "no end of line, end of bitmap";

    Image::Bmp reference;
    ASSERT_TRUE(reference.read(full.c_str())) << reference.getError();
    for (size_t cut : {2, 4}) {
        SCOPED_TRACE(cut);
        const std::string path = dir.write("cut.bmp", Bytes(original.begin(), original.end() - long(cut)));
        Image::Bmp bmp;
        ASSERT_TRUE(bmp.read(path.c_str())) << bmp.getError();
        EXPECT_EQ(bytesOf(bmp.getData(), bmp.getDataSize()), bytesOf(reference.getData(), reference.getDataSize()));
        expectSameAsPillow(bmp, original, pillowDecode(path), {});
        expectPictureAsPillow(path);
    }
    const size_t half = get32(original, 10) + (original.size() - get32(original, 10)) / 2;
    const std::string shortPath = dir.write("short.bmp", Bytes(original.begin(), original.begin() + long(half)));
    Image::Bmp bmp;
    EXPECT_FALSE(bmp.read(shortPath.c_str()));
    EXPECT_EQ(bmp.getError(), "Run-length data is truncated or corrupt.");
}

}  // namespace
