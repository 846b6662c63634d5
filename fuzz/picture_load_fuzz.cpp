// libFuzzer target: Image::Picture::load on any bytes, BMP, PNG or JPEG by their first bytes.
#include "image/Picture.h"

#include "fuzz/MemoryFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace icosphere;

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzzing::MemoryFile input("picture_load_fuzz");
    input.write(data, size);

    Image::Picture picture;
    // Small enough that no input can make a run allocate more than a few megabytes of pixels.
    picture.setPixelLimit(1 << 20);
    if (!picture.load(input.path.c_str())) {
        check(picture.empty() && picture.getWidth() == 0 && picture.getError() != "No error.");
        return 0;
    }
    check(picture.getWidth() > 0 && picture.getHeight() > 0);
    check(picture.getChannels() >= 1 && picture.getChannels() <= 4);
    check(uint64_t(picture.getWidth()) * uint64_t(picture.getHeight()) <= picture.getPixelLimit());
    check(picture.getSize() == size_t(picture.getWidth()) * size_t(picture.getHeight()) * size_t(picture.getChannels()));

    // Every byte is read, so that the sanitizers check the size, and the picture encodes again.
    uint64_t sum = 0;
    for (size_t i = 0; i < picture.getSize(); ++i) sum += picture.getPixels()[i];
    check(sum <= 255 * uint64_t(picture.getSize()));
    std::vector<unsigned char> png;
    check(picture.encodePng(png) && !png.empty());
    return 0;
}
