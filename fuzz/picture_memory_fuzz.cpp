// libFuzzer target: pictures read from bytes in memory against the same bytes read as a file:
// Image::Bmp::read and Image::Picture::decode give what the file gives, and a decode within a
// small max side fits it.
#include "image/Bmp.h"
#include "image/Picture.h"

#include "fuzz/MemoryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace icosphere;

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzzing::MemoryFile input("picture_memory_fuzz");
    input.write(data, size);
    // The bytes in an array of exactly their size, so that the sanitizers see any step outside.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size + (size == 0)]);
    if (size) std::memcpy(bytes.get(), data, size);

    Image::Bmp fromFile, fromMemory;
    const bool bmpRead = fromFile.read(input.path.c_str());
    check(fromMemory.read(bytes.get(), size) == bmpRead && fromMemory.getError() == fromFile.getError());
    check(fromMemory.getDataSize() == fromFile.getDataSize());
    if (bmpRead) check(std::memcmp(fromMemory.getDataRGB(), fromFile.getDataRGB(), size_t(fromFile.getDataSize())) == 0);

    // Small enough that no input can make a run allocate more than a few megabytes of pixels.
    Image::Picture loaded, decoded;
    loaded.setPixelLimit(1 << 20);
    decoded.setPixelLimit(1 << 20);
    const bool ok = loaded.load(input.path.c_str());
    check(decoded.decode(bytes.get(), size) == ok && decoded.getError() == loaded.getError());
    check(decoded.getSize() == loaded.getSize() && decoded.getFormat() == loaded.getFormat());
    if (ok) check(std::memcmp(decoded.getPixels(), loaded.getPixels(), loaded.getSize()) == 0);

    Image::Picture fitted;
    fitted.setPixelLimit(1 << 20);
    const int side = 1 + int(size % 16);
    fitted.setMaxSide(side);
    if (fitted.decode(bytes.get(), size)) {
        check(fitted.getWidth() <= side && fitted.getHeight() <= side);
        check(fitted.getSize() == size_t(fitted.getWidth()) * size_t(fitted.getHeight()) * size_t(fitted.getChannels()));
        uint64_t sum = 0;
        for (size_t i = 0; i < fitted.getSize(); ++i) sum += fitted.getPixels()[i];
        check(sum <= 255 * uint64_t(fitted.getSize()));
    } else {
        check(fitted.empty() && fitted.getError() != "No error.");
    }
    return 0;
}
