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
// 3 RGB, 4 RGBA, as the picture is meant to be shown. Failures return false and keep the reason
// in getError().
class Picture {
public:
    // The BMP reader's, for every kind of file.
    static constexpr std::uint64_t DEFAULT_PIXEL_LIMIT = Bmp::DEFAULT_PIXEL_LIMIT;

    enum class Format { None, Bmp, Png, Jpeg };

    Picture() = default;
    // Takes width * height * channels bytes; an inconsistent size leaves the picture empty with
    // the reason in getError().
    Picture(int width, int height, int channels, std::vector<unsigned char> pixels);

    // Reads a BMP, PNG or JPEG file, chosen by its first bytes, not its name. Only regular files
    // are read, as a stream: memory follows the picture's size, not the file's. Sizes above the
    // pixel limit, and sizes more than the file's image data could hold, are refused from the
    // headers, before anything is allocated for the pixels. A JPEG's EXIF orientation is applied
    // to the pixels; a BMP's palette or bit-field masks give its true colours. On failure the
    // picture is empty.
    //
    // With `jpeg` given, reading a JPEG file also gives the bytes to put it in another file as a
    // JPEG (a glTF image, a texture beside an OBJ), upright: the file's own bytes up to its
    // end-of-image marker when its orientation is 1 or it has none; else the file turned upright
    // with no EXIF or other metadata left: losslessly where the turn moves no partial block of
    // 8 or 16 pixels (phone photos are whole blocks), else encoded again from the pixels at
    // quality 95 without chroma subsampling. Those bytes decode to this picture: the same pixels
    // where kept, within the rounding of the transform or the encoder else. `jpeg` is emptied
    // for other formats and on failure.
    //
    // With a max side set (setMaxSide) and no `jpeg` asked for, a picture with a longer side comes
    // out at fitWithin's size (image/Resample), as boxFilter makes it: a JPEG decoded at the
    // smallest of the codec's scales that covers that size, a PNG read row by row into the filter,
    // so that memory follows the result, not the picture; BMP files and interlaced PNGs are read
    // whole first. getSourceWidth() and getSourceHeight() keep the size before.
    bool load(const char* fileName, std::vector<unsigned char>* jpeg = nullptr);
    // The same from a file's bytes in memory (size bytes from `bytes`, not kept).
    bool decode(const unsigned char* bytes, std::size_t size, std::vector<unsigned char>* jpeg = nullptr);

    // Checks a file as far as it can without decoding its image data, which for a large PNG that
    // compresses well takes seconds: a PNG's or JPEG's structure, headers and size with load()'s
    // messages, and every chunk's checksum of a PNG; a BMP is read whole. For a file that must be
    // known good before anything else is done; what only a decode finds (image data that does not
    // inflate, a JPEG's fatal scan errors) is left to load(). The picture is left empty but for
    // getFormat(), getOrientation() and the source size.
    bool check(const char* fileName);
    // Reads a picture to carry it into another file (a glTF image, a texture beside an OBJ) in
    // as few bytes as it has: a PNG, or a JPEG upright as stored, is checked as check() does and
    // `file` gets its own bytes up to its end chunk or end-of-image marker, the picture left as by
    // check(). A JPEG that its orientation turns is loaded as load(fileName, &file) loads it, and
    // a BMP is loaded whole with `file` empty, to be encoded.
    bool loadAsFile(const char* fileName, std::vector<unsigned char>& file);

    // Appends the picture as a PNG file's bytes to `out`; false for an empty picture.
    bool encodePng(std::vector<unsigned char>& out);
    // Writes the PNG file; on failure no file is left behind.
    bool savePng(const char* fileName);

    // Reverses the row order, e.g. for rows read bottom-up from a framebuffer.
    void flipRows();

    void setPixelLimit(std::uint64_t limit) { pixelLimit = limit; }
    std::uint64_t getPixelLimit() const { return pixelLimit; }
    // The longest side load() and decode() give; 0 (the default) or less: as stored.
    void setMaxSide(int side) { maxSide = side; }
    int getMaxSide() const { return maxSide; }

    // The format of the file or bytes read last; None while empty and for pictures made in memory.
    Format getFormat() const { return format; }
    // The EXIF orientation (1 to 8) of the JPEG read last, already applied to the pixels: 6, for
    // one, means the stored rows were turned a quarter clockwise. 1 for other pictures.
    int getOrientation() const { return orientation; }

    bool empty() const { return pixels.empty(); }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getChannels() const { return channels; }
    // The size of the file or bytes read last, upright, before it was fitted within the max side;
    // 0 while empty and for pictures made in memory.
    int getSourceWidth() const { return sourceWidth; }
    int getSourceHeight() const { return sourceHeight; }
    const unsigned char* getPixels() const { return pixels.data(); }
    std::size_t getSize() const { return pixels.size(); }
    const std::string& getError() const { return errorMessage; }

private:
    bool fail(const std::string& message);
    // load(), check() and loadAsFile(): the file opened once, then read as the mode says.
    enum class Reading { Whole, Check, Carry };
    bool read(const char* fileName, Reading mode, std::vector<unsigned char>* bytes);
    // Takes a decoded picture; true.
    bool keep(Format kind, int w, int h, int n, int exifOrientation, int fromWidth, int fromHeight,
              std::vector<unsigned char>& decoded);
    void clear();

    int width = 0;
    int height = 0;
    int channels = 0;
    Format format = Format::None;
    int orientation = 1;
    int sourceWidth = 0;
    int sourceHeight = 0;
    std::vector<unsigned char> pixels;
    std::uint64_t pixelLimit = DEFAULT_PIXEL_LIMIT;
    int maxSide = 0;
    std::string errorMessage = "No error.";
};

}  // namespace Image

}  // namespace icosphere
