// The built-in font: a descriptor text and its 256 x 80 glyph sheet, made by tools/make_font.
#pragma once

namespace icosphere {

// Zero-terminated descriptor text (lines ended by line feeds), for BitmapFontData::loadFont.
extern const char* fontCourier20;
// 256 x 80 pixels, one byte each, 0 where empty and 255 where inked, top row first.
extern const unsigned char bitmapCourier20[20480];

}  // namespace icosphere
