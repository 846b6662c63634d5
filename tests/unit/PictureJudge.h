// Outside decoders (Pillow, ImageMagick) as judges of a picture's true colours.
#pragma once

#include "image/Picture.h"
#include "tests/unit/BmpFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace bmptest {

// Debian's own Python, where Pillow is installed; the python3 on PATH may be another.
inline const char* const PYTHON = "/usr/bin/python3";

// An outside decoder's picture: RGB, or RGBA where the decoder gives an alpha channel.
struct Judged {
    bool decoded = false;
    std::string reason;  // why it did not decode
    int width = 0, height = 0, channels = 0;
    Bytes pixels;
};

// Pillow's pictures of the files, in one process: palettes and grey as RGB, RGBA where Pillow
// reads an alpha channel or a transparent colour.
inline std::vector<Judged> pillowTrueColours(const std::vector<std::string>& paths, const TempDir& dir)
{
    static const char* const SCRIPT = R"(
import os, sys
from PIL import Image
out = sys.argv[1]
for i, path in enumerate(sys.argv[2:]):
    try:
        image = Image.open(path)
        image.load()
        alpha = image.mode in ('RGBA', 'LA', 'PA') or 'transparency' in image.info
        image = image.convert('RGBA' if alpha else 'RGB')
        open(os.path.join(out, '%d.raw' % i), 'wb').write(image.tobytes())
        print('ok %d %d %d' % (len(image.mode), image.width, image.height))
    except Exception as e:
        print('no ' + str(e).replace('\n', ' '))
)";
    std::vector<std::string> args = {"-c", SCRIPT, dir.path()};
    args.insert(args.end(), paths.begin(), paths.end());
    Bytes out;
    std::vector<Judged> judged(paths.size());
    if (!runProgram(PYTHON, args, out)) return judged;
    std::istringstream lines(std::string(out.begin(), out.end()));
    std::string line;
    for (size_t i = 0; i < paths.size() && std::getline(lines, line); ++i) {
        Judged& j = judged[i];
        if (std::sscanf(line.c_str(), "ok %d %d %d", &j.channels, &j.width, &j.height) == 3) {
            j.pixels = readFile(dir.path(std::to_string(i) + ".raw"));
            j.decoded = j.pixels.size() == size_t(j.width) * size_t(j.height) * size_t(j.channels);
        } else {
            j.reason = line.substr(std::min<size_t>(3, line.size()));
        }
    }
    return judged;
}

// ImageMagick's picture of the file: RGBA where it reads an alpha channel, else RGB.
inline Judged imageMagickTrueColours(const std::string& path, const TempDir& dir)
{
    Judged j;
    const std::string program = findOnPath("convert-im6.q16");
    const std::string raw = dir.path("imagemagick.rgba");
    // ImageMagick exits with an error for some files it still gives a whole picture of (a
    // run-length file that ends early): the picture counts where it has every pixel.
    Bytes out;
    if (program.empty()) return j;
    std::remove(raw.c_str());
    runProgram(program, {path, "-format", "%w %h %[channels]\n", "-write", "info:-", "-depth", "8", "rgba:" + raw}, out);
    char kind[32] = {};
    if (std::sscanf(std::string(out.begin(), out.end()).c_str(), "%d %d %31s", &j.width, &j.height, kind) != 3) return j;
    const Bytes rgba = readFile(raw);
    j.channels = std::string(kind).find('a') != std::string::npos ? 4 : 3;
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4) j.pixels.insert(j.pixels.end(), rgba.begin() + long(i), rgba.begin() + long(i) + j.channels);
    j.decoded = j.pixels.size() == size_t(j.width) * size_t(j.height) * size_t(j.channels);
    return j;
}

// Our picture against a judge's, every colour within `tolerance` levels; grey counts as RGB. An
// alpha channel is compared where both have one; where only the judge has one, it must be opaque.
// A channel of fewer than 8 significant bits (`bits`, red, green, blue, alpha; null for 8 each) is
// compared by those bits alone, exactly: decoders widen them differently.
inline void expectSameColours(const icosphere::Image::Picture& picture, const Judged& judge, int tolerance = 1,
                              const int* bits = nullptr)
{
    ASSERT_TRUE(judge.decoded);
    ASSERT_EQ(picture.getWidth(), judge.width);
    ASSERT_EQ(picture.getHeight(), judge.height);
    const int n = picture.getChannels();
    const bool ourAlpha = n == 2 || n == 4;
    const size_t count = size_t(judge.width) * size_t(judge.height);
    int worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* ours = picture.getPixels() + i * size_t(n);
        const unsigned char* theirs = judge.pixels.data() + i * size_t(judge.channels);
        for (int c = 0; c < judge.channels; ++c) {
            int mine = 255;
            if (c < 3) mine = ours[n < 3 ? 0 : c];
            else if (ourAlpha) mine = ours[n - 1];
            const int drop = bits && bits[c] < 8 ? 8 - bits[c] : 0;
            const int d = drop ? ((mine >> drop) != (theirs[c] >> drop)) * (tolerance + 1) : std::abs(mine - int(theirs[c]));
            if (d > worst) {
                worst = d;
                worstAt = i * 4 + size_t(c);
            }
        }
    }
    EXPECT_LE(worst, tolerance) << "pixel " << worstAt / 4 << " (x " << worstAt / 4 % size_t(judge.width) << ", y "
                                << worstAt / 4 / size_t(judge.width) << "), channel " << worstAt % 4;
}

}  // namespace bmptest
