// Feeds any text to the font descriptor parser, then measures strings with the tables it read.
#include "text/BitmapFontData.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace icosphere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The descriptor is a zero-terminated text: like loadFont, the parser sees it up to a zero byte.
    const std::string input(reinterpret_cast<const char*>(data), size);
    BitmapFontData font;
    font.parseDescriptor(input.c_str());
    font.initUVs();
    font.getTextWidth(input.c_str());
    font.getTextWidth("Press SPACE to change the subdivision");
    // Scales the numbers could make absurd: a huge factor, a negative one, one read from the input.
    font.setScale(1e30f, 1);
    font.getTextWidth(input.c_str());
    font.setScale(size ? -float(data[0]) : 0.0f, 1);
    font.getTextWidth(input.c_str());

    std::string field, value;
    BitmapFontData::getFieldAndValue(input, field, value);
    BitmapFontData::trimQuotes(value);
    return 0;
}
