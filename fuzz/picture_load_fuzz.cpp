// libFuzzer target: Image::Picture::load on any bytes, BMP, PNG or JPEG by their first bytes, and
// the bytes it gives a JPEG to embed.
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
    // Half the inputs also ask for a JPEG's bytes to embed.
    std::vector<unsigned char> jpeg = {1};
    const bool embed = size % 2 == 0;
    if (!picture.load(input.path.c_str(), embed ? &jpeg : nullptr)) {
        check(picture.empty() && picture.getWidth() == 0 && picture.getError() != "No error.");
        check(picture.getFormat() == Image::Picture::Format::None && (!embed || jpeg.empty()));
        return 0;
    }
    check(picture.getWidth() > 0 && picture.getHeight() > 0);
    check(picture.getChannels() >= 1 && picture.getChannels() <= 4);
    check(uint64_t(picture.getWidth()) * uint64_t(picture.getHeight()) <= picture.getPixelLimit());
    check(picture.getSize() == size_t(picture.getWidth()) * size_t(picture.getHeight()) * size_t(picture.getChannels()));
    check(picture.getFormat() != Image::Picture::Format::None);
    check(picture.getOrientation() >= 1 && picture.getOrientation() <= 8);

    // Every byte is read, so that the sanitizers check the size, and the picture encodes again.
    uint64_t sum = 0;
    for (size_t i = 0; i < picture.getSize(); ++i) sum += picture.getPixels()[i];
    check(sum <= 255 * uint64_t(picture.getSize()));
    std::vector<unsigned char> png;
    check(picture.encodePng(png) && !png.empty());

    // The bytes to embed are an upright JPEG of the same size.
    if (embed) {
        check(jpeg.empty() == (picture.getFormat() != Image::Picture::Format::Jpeg));
        if (jpeg.empty()) return 0;
        Image::Picture again;
        again.setPixelLimit(picture.getPixelLimit());
        check(again.decode(jpeg.data(), jpeg.size()) && again.getOrientation() == 1);
        check(again.getWidth() == picture.getWidth() && again.getHeight() == picture.getHeight());
    }
    return 0;
}
