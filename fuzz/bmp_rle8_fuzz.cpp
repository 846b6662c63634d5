// libFuzzer target: Image::Bmp::decodeRLE8 on any codes, into an output of exactly its size.
#include "image/Bmp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace icosphere;

namespace {

int32_t le32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A BMP file (the seeds) gives its width, height and pixel data; anything else gives a small
    // size in its first two bytes and codes after them.
    int width = 0, rows = 0;
    size_t offset = 0;
    if (size >= 54 && data[0] == 'B' && data[1] == 'M') {
        width = std::clamp(le32(data + 18), 1, 512);
        rows = std::clamp(std::abs(std::max(le32(data + 22), -512)), 1, 512);
        offset = std::min(size_t(uint32_t(le32(data + 10))), size);
    } else if (size >= 2) {
        width = 1 + data[0] % 64;
        rows = 1 + data[1] % 64;
        offset = 2;
    } else {
        return 0;
    }
    // Some outputs end inside a row.
    const int outSize = width * rows - int((size - offset) % size_t(width));

    // libFuzzer's input ends where the codes end; the output is exactly outSize bytes.
    std::vector<unsigned char> out(size_t(outSize), 0xAA);
    const int codeSize = int(std::min<size_t>(size - offset, 1 << 20));
    Image::Bmp::decodeRLE8(data + offset, codeSize, out.data(), outSize, width);

    // Bytes past the last whole row are never written, so they stay as the decoder cleared them.
    for (size_t i = size_t(outSize / width) * size_t(width); i < out.size(); ++i)
        if (out[i] != 0) std::abort();
    return 0;
}
