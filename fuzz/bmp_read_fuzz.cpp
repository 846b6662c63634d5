// libFuzzer target: Image::Bmp::read on any bytes, given to it as a file that lives in memory.
#include "image/Bmp.h"

#include "fuzz/MemoryFile.h"

#include <cstdint>

using namespace icosphere;

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzzing::MemoryFile input("bmp_read_fuzz");
    input.write(data, size);

    // Half the inputs meet a low pixel limit, so that the refusal and the boundary are both fuzzed.
    Image::Bmp bmp;
    const uint64_t limit = size % 2 ? Image::Bmp::DEFAULT_PIXEL_LIMIT : 4096;
    bmp.setPixelLimit(limit);
    if (!bmp.read(input.path.c_str())) {
        check(bmp.getData() == nullptr && bmp.getDataRGB() == nullptr && bmp.getWidth() == 0);
        check(bmp.getError() != "No error.");
        return 0;
    }
    const int64_t expectedSize = int64_t(bmp.getWidth()) * bmp.getHeight() * bmp.getBitCount() / 8;
    check(bmp.getWidth() > 0 && bmp.getHeight() > 0 && bmp.getBitCount() >= 8);
    check(uint64_t(bmp.getWidth()) * uint64_t(bmp.getHeight()) <= limit);
    check(bmp.getDataSize() == expectedSize && bmp.getData() && bmp.getDataRGB());

    // Every byte the object claims is touched, so that the sanitizers check the sizes.
    const unsigned char* pixels = bmp.getData();
    const unsigned char* rgb = bmp.getDataRGB();
    const int channels = bmp.getBitCount() == 24 || bmp.getBitCount() == 32 ? bmp.getBitCount() / 8 : 0;
    for (int i = 0; i < bmp.getDataSize(); ++i) {
        const int k = channels ? i % channels : 1;  // byte within its pixel
        check(rgb[i] == pixels[k == 0 ? i + 2 : k == 2 ? i - 2 : i]);
    }

    // The colour table is a whole number of entries, at most 256; masks belong to the deeper images.
    const int entries = bmp.getPaletteSize();
    check(entries >= 0 && entries <= 256 && (entries == 0 || bmp.getBitCount() == 8));
    uint32_t table = 0;
    for (int i = 0; i < 3 * entries; ++i) table += bmp.getPalette()[i];
    check(table <= 255u * 3 * 256);
    const bool masked = bmp.getBitCount() == 16 || bmp.getBitCount() == 24 || bmp.getBitCount() == 32;
    check(masked || (bmp.getBitMasks()[0] | bmp.getBitMasks()[1] | bmp.getBitMasks()[2] | bmp.getBitMasks()[3]) == 0);

    Image::Bmp copy(bmp);
    check(copy.getDataSize() == bmp.getDataSize() && copy.getPaletteSize() == entries);
    copy = bmp;
    return 0;
}
