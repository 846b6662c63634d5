// Windows bitmap files read into unpadded top-down pixel arrays, and written from them.
#pragma once

#include <memory>
#include <string>

namespace Image {

class Bmp {
public:
    Bmp();
    Bmp(const Bmp& rhs);
    ~Bmp();
    Bmp& operator=(const Bmp& rhs);

    // Empties the object: numbers 0, no arrays, "No error.".
    void init();

    // Reads an 8-bit or deeper BMP (uncompressed, BI_RLE8, or BI_BITFIELDS with masks of at most
    // 8 bits). Returns false and keeps the reason in getError(); the object is then empty.
    bool read(const char* fileName);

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
    const std::string& getError() const { return errorMessage; }

    // Decodes BI_RLE8 codes, encSize bytes, into outData: rows of `width` bytes, first row first,
    // outSize / width whole rows. End-of-line moves to the start of the next row, delta moves
    // right and on by its two bytes, pixels past a row's end are dropped, and every byte that no
    // code writes is 0. Never reads or writes outside the two sizes.
    // Returns true when the codes end with the end-of-bitmap code; false when the input runs out
    // first or a code other than end-of-bitmap follows the last row (what was decoded is kept);
    // false with nothing written for a null pointer, a negative size or a width below 1.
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
    bool fail(const char* message);
    void allocate(int size);

    int width;
    int height;
    int bitCount;
    int dataSize;
    // data and dataRGB are the two parts of this one block: a re-read of the same size then gets
    // warm memory back from the heap instead of fresh pages.
    std::unique_ptr<unsigned char[]> storage;
    unsigned char* data;
    unsigned char* dataRGB;
    std::string errorMessage;
};

}  // namespace Image
