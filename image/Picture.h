// A decoded picture of any common file kind: BMP, PNG or JPEG in, PNG out.
#pragma once

#include "Bmp.h"  // relative, so that <icosphere/image/Picture.h> compiles too

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace icosphere {

namespace Image {

// Pixels in rows top-down without padding, `channels` bytes a pixel: 1 grey, 2 grey and alpha,
// 3 RGB, 4 RGBA. Failures return false and keep the reason in getError().
class Picture {
public:
    // The BMP reader's, for every kind of file.
    static constexpr std::uint64_t DEFAULT_PIXEL_LIMIT = Bmp::DEFAULT_PIXEL_LIMIT;

    Picture() = default;
    // Takes width * height * channels bytes; an inconsistent size leaves the picture empty with
    // the reason in getError().
    Picture(int width, int height, int channels, std::vector<unsigned char> pixels);

    // Reads a BMP, PNG or JPEG file, chosen by its first bytes, not its name. Only regular files
    // are read. Picture sizes above the pixel limit are refused from the header, before anything
    // is allocated for them. On failure the picture is empty.
    bool load(const char* fileName);
    // The same from bytes in memory (PNG and JPEG; BMP files only through load).
    bool decode(const unsigned char* bytes, std::size_t size);

    // Appends the picture as a PNG file's bytes to `out`; false for an empty picture.
    bool encodePng(std::vector<unsigned char>& out);
    // Writes the PNG file; on failure no file is left behind.
    bool savePng(const char* fileName);

    // Reverses the row order, e.g. for rows read bottom-up from a framebuffer.
    void flipRows();

    void setPixelLimit(std::uint64_t limit) { pixelLimit = limit; }
    std::uint64_t getPixelLimit() const { return pixelLimit; }

    bool empty() const { return pixels.empty(); }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getChannels() const { return channels; }
    const unsigned char* getPixels() const { return pixels.data(); }
    std::size_t getSize() const { return pixels.size(); }
    const std::string& getError() const { return errorMessage; }

private:
    bool fail(const std::string& message);
    // False, with the reason kept, for a size above the limit or one the data cannot hold.
    bool checkSize(const char* kind, std::uint64_t w, std::uint64_t h, bool tooShort);
    bool decodePng(const unsigned char* bytes, std::size_t size);
    bool decodeJpeg(const unsigned char* bytes, std::size_t size);
    void clear();

    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;
    std::uint64_t pixelLimit = DEFAULT_PIXEL_LIMIT;
    std::string errorMessage = "No error.";
};

}  // namespace Image

}  // namespace icosphere
