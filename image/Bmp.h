// Windows bitmap files read into unpadded top-down pixel arrays, and written from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace icosphere {

namespace files {
class Reader;
}

namespace Image {

class Bmp {
public:
    // Pixels (width x height) a read accepts unless told otherwise: 16384 x 8192, the largest 2:1
    // texture common OpenGL implementations take.
    static constexpr std::uint64_t DEFAULT_PIXEL_LIMIT = std::uint64_t(1) << 27;

    Bmp();
    Bmp(const Bmp& rhs);
    ~Bmp();
    Bmp& operator=(const Bmp& rhs);

    // Empties the object: numbers 0, no arrays, "No error."; the pixel limit stays.
    void init();

    // Reads an 8-bit or deeper BMP from a regular file: Windows headers (uncompressed, BI_RLE8, or
    // BI_BITFIELDS with masks of at most 8 bits) and OS/2 1.x and 2.x headers (uncompressed or
    // RLE8). Refuses images of more than getPixelLimit() pixels before allocating anything, and
    // a directory, FIFO or device at once, without waiting on it.
    // Returns false and keeps the reason in getError(); the object is then empty.
    bool read(const char* fileName);
    // The same from a BMP file's bytes in memory (size bytes from `bytes`, not kept), with the
    // same checks and messages; null bytes fail with "BMP data is not defined (NULL pointer).".
    bool read(const unsigned char* bytes, std::size_t size);
    // The same from a reader's start (files/RegularFile): a file opened once for its format to be
    // told and then read, or bytes.
    bool readFrom(files::Reader& in);

    // The most pixels (width x height) read() accepts, kept by this object and its copies until
    // set again; 0 refuses every image. DEFAULT_PIXEL_LIMIT at construction.
    void setPixelLimit(std::uint64_t pixels) { pixelLimit = pixels; }
    std::uint64_t getPixelLimit() const { return pixelLimit; }

    // Writes an uncompressed BMP of width x |height| pixels of channelCount bytes (1 grey, 3 RGB,
    // 4 RGBA), rows of `data` in the order given; a negative height marks them top-down.
    // Only getError() of the object changes. Returns false with the reason kept there.
    bool save(const char* fileName, int width, int height, int channelCount, const unsigned char* data);

    void printSelf() const;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getBitCount() const { return bitCount; }
    int getDataSize() const { return dataSize; }
    // Pixels in the file's channel order, rows top-down, no padding; null while empty.
    const unsigned char* getData() const { return data; }
    // As getData(), with red and blue exchanged for 24- and 32-bit images.
    const unsigned char* getDataRGB() const { return dataRGB; }
    // The colour table that the bytes of an 8-bit image index: getPaletteSize() entries (0 to 256)
    // of red, green and blue, as many as the file holds and its header counts. None (size 0) for
    // other depths; an index at or past the size has no colour.
    const unsigned char* getPalette() const { return paletteColours; }
    int getPaletteSize() const { return paletteSize; }
    // The red, green, blue and alpha masks of the little-endian pixel values of a 16-, 24- or
    // 32-bit image: the file's with BI_BITFIELDS (alpha 0 where its header has no alpha mask),
    // else those of uncompressed files, 5-5-5 for 16 bits and 8-8-8 for 24 and 32, alpha 0.
    // All 0 for other depths.
    const std::uint32_t* getBitMasks() const { return bitMasks; }
    // How the file stored the pixels: 0 uncompressed, 1 run-length (BI_RLE8), 3 bit fields.
    int getCompression() const { return compression; }
    const std::string& getError() const { return errorMessage; }

    // Decodes BI_RLE8 codes, encSize bytes, into outData: rows of `width` bytes, first row first,
    // outSize / width whole rows. End-of-line moves to the start of the next row, delta moves
    // right and on by its two bytes, pixels past a row's end are dropped, and every byte that no
    // code writes is 0. Never reads or writes outside the two sizes.
    // Returns true when the codes end with the end-of-bitmap code, or end exactly at encSize once
    // pixels have been written to the end of the last row (an end of line may follow); false
    // when the input runs out before that, ends inside a code, or a code other than end-of-bitmap
    // follows the last row (what was decoded is kept); false with nothing written for a null
    // pointer, a negative size or a width below 1.
    static bool decodeRLE8(const unsigned char* encData, int encSize, unsigned char* outData, int outSize,
                           int width);
    // Reverses the order of `height` rows of width * channelCount bytes in place.
    static void flipImage(unsigned char* data, int width, int height, int channelCount);
    // Exchanges bytes 0 and 2 of every pixel; nothing for channelCount < 3 or a partial pixel.
    static void swapRedBlue(unsigned char* data, int dataSize, int channelCount);
    // Number of distinct byte values (0 to 256) among dataSize bytes.
    static int getColorCount(const unsigned char* data, int dataSize);
    // Fills paletteSize / 4 entries (blue, green, red, reserved) = (i, i, i, 0), i modulo 256.
    static void buildGrayScalePalette(unsigned char* palette, int paletteSize);
    // The letters of "RGBA" from the largest mask value to the smallest.
    static std::string orderBitMasks(unsigned int redMask, unsigned int greenMask, unsigned int blueMask,
                                     unsigned int alphaMask);

private:
    bool fail(const std::string& message);
    void allocate(int size);

    int width;
    int height;
    int bitCount;
    int dataSize;
    // data and dataRGB are the two halves of this one block.
    std::unique_ptr<unsigned char[]> storage;
    unsigned char* data;
    unsigned char* dataRGB;
    std::string errorMessage;
    std::uint64_t pixelLimit;
    unsigned char paletteColours[256 * 3];
    int paletteSize;
    std::uint32_t bitMasks[4];
    int compression;
};

}  // namespace Image

}  // namespace icosphere
