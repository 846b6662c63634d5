// BitmapFontData without GL: descriptor parsing, texture coordinates, projection and measurement.
#include "text/BitmapFontData.h"

#include "text/Tokenizer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace icosphere {

namespace {

// Stands in for every id without a glyph. It lives as long as the program because glyph() hands
// out a reference to it.
const BitmapCharacter NO_GLYPH;

}  // namespace

BitmapFontData::BitmapFontData() : color(1, 1, 1, 1), scale(1, 1) {}

// Works in two levels: one tokenizer cuts the text into lines, the other cuts each line into
// words. The tables are added to and not emptied, so loadFont calls releaseGlyphs() first, and
// initUVs() afterwards once the sheet size and all glyphs are known.
void BitmapFontData::parseDescriptor(const char* descriptor)
{
    if (!descriptor) return;
    // Blank lines give no token; a carriage return left at a line's end is whitespace to the words.
    Tokenizer lines(descriptor, "\n");
    Tokenizer words;
    for (std::string line = lines.next(); !line.empty(); line = lines.next()) {
        words.set(line, DEFAULT_DELIMITER);
        // Taking the tag moves words on, so the parser chosen below starts at the first key=value
        // pair.
        const std::string tag = words.next();
        if (tag == "common")
            parseCommon(words);
        else if (tag == "chars")
            parseCharacterCount(words);
        else if (tag == "char")
            parseCharacter(words);
        else if (tag == "kerning")
            parseKerning(words);
        // "info", "page" (the sheet comes as loadFont's argument) and anything else: skipped.
    }
}

// Only the keys present are written. With scaleW=256 the width becomes 256 and its inverse 1/256,
// which initUVs() later multiplies by.
void BitmapFontData::parseCommon(Tokenizer& words)
{
    std::string field;
    int16_t value;
    for (std::string word = words.next(); !word.empty(); word = words.next()) {
        getFieldAndValue(word, field, value);
        if (field == "lineHeight") {
            lineHeight = value;
        } else if (field == "base") {
            base = value;
        } else if (field == "scaleW") {
            scaleW = value;
            invScaleW = 1.0f / float(value);  // infinite for 0: the load goes on, nothing useful draws
        } else if (field == "scaleH") {
            scaleH = value;
            invScaleH = 1.0f / float(value);
        }
    }
}

void BitmapFontData::parseCharacterCount(Tokenizer& words)
{
    std::string field;
    int16_t value;
    for (std::string word = words.next(); !word.empty(); word = words.next()) {
        getFieldAndValue(word, field, value);
        if (field == "count") characterCount = value;
    }
}

void BitmapFontData::parseCharacter(Tokenizer& words)
{
    std::string field;
    int16_t value;
    int16_t id = 0;  // keys before "id" go to glyph 0
    for (std::string word = words.next(); !word.empty(); word = words.next()) {
        getFieldAndValue(word, field, value);
        if (field == "id") {
            id = value;
            characters[id] = BitmapCharacter();  // a repeated id replaces the glyph wholly
            continue;
        }
        // The key picks the member and a single assignment below stores the value. An unknown key
        // leaves this null and is skipped, without creating a glyph.
        int16_t BitmapCharacter::*member = nullptr;
        if (field == "x")
            member = &BitmapCharacter::x;
        else if (field == "y")
            member = &BitmapCharacter::y;
        else if (field == "width")
            member = &BitmapCharacter::width;
        else if (field == "height")
            member = &BitmapCharacter::height;
        else if (field == "xoffset")
            member = &BitmapCharacter::xoffset;
        else if (field == "yoffset")
            member = &BitmapCharacter::yoffset;
        else if (field == "xadvance")
            member = &BitmapCharacter::xadvance;
        else if (field == "page")
            member = &BitmapCharacter::page;
        if (member) characters[id].*member = value;
    }
}

// The entry is stored when "amount" is read, so "first" and "second" have to stand before it on
// the line. "first=65 second=86 amount=-2" stores -2 under (65, 86).
void BitmapFontData::parseKerning(Tokenizer& words)
{
    std::string field;
    int16_t value;
    std::pair<int16_t, int16_t> pair(0, 0);
    for (std::string word = words.next(); !word.empty(); word = words.next()) {
        getFieldAndValue(word, field, value);
        if (field == "first")
            pair.first = value;
        else if (field == "second")
            pair.second = value;
        else if (field == "amount")
            kernings[pair] = value;
    }
}

void BitmapFontData::getFieldAndValue(const std::string& word, std::string& field, int16_t& value)
{
    std::string text;
    getFieldAndValue(word, field, text);
    size_t i = 0;
    while (i < text.size() && DEFAULT_DELIMITER.find(text[i]) != std::string::npos) ++i;
    bool negative = false;
    // The sign is consumed here, so the digits start at the new i. A second sign would end the
    // number at once and give 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long magnitude = 0;
    // Accumulates only up to just past the int16 range, so any number of digits saturates.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (magnitude <= INT16_MAX + 1L) magnitude = magnitude * 10 + (text[i] - '0');
    // "-32768" arrives here exactly. "99999" stops growing once it is past 32768 and is cut to
    // 32767 below; the magnitude never exceeds 327689, which fits any long.
    long number = negative ? -magnitude : magnitude;
    value = int16_t(number < INT16_MIN ? INT16_MIN : number > INT16_MAX ? INT16_MAX : number);
}

void BitmapFontData::getFieldAndValue(const std::string& word, std::string& field, std::string& value)
{
    Tokenizer parts(word, "=");
    field = parts.next();
    value = parts.next();
}

void BitmapFontData::trimQuotes(std::string& text)
{
    // With two characters or fewer nothing lies between the ends. The test also keeps an empty
    // string from substr(1), which would throw. The characters dropped are not checked to be
    // quotes.
    if (text.size() <= 2)
        text.clear();
    else
        text = text.substr(1, text.size() - 2);
}

// With a 256 pixel wide sheet, a glyph at x = 64 of width 32 gets s1 = 0.25 and s2 = 0.375. The
// sums are made in int, so two large int16 values cannot overflow.
void BitmapFontData::initUVs()
{
    for (auto& entry : characters) {
        BitmapCharacter& c = entry.second;
        c.s1 = float(c.x) * invScaleW;
        c.t1 = float(c.y) * invScaleH;
        c.s2 = float(c.x + c.width) * invScaleW;
        c.t2 = float(c.y + c.height) * invScaleH;
    }
}

void BitmapFontData::setWindowSize(int width, int height)
{
    projection = Matrix4::ortho(0, float(width), 0, float(height), -1, 1);
}

void BitmapFontData::setColor(float r, float g, float b, float a)
{
    color = Vector4(r, g, b, a);
}

// The pointer must lead to four floats.
void BitmapFontData::setColor(const float* rgba)
{
    if (rgba) color = Vector4(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void BitmapFontData::setColor(const Vector4& rgba)
{
    color = rgba;
}

void BitmapFontData::setScale(float x, float y)
{
    scale = Vector2(x, y);
}

void BitmapFontData::setScale(const Vector2& xy)
{
    scale = xy;
}

void BitmapFontData::setAngle(float degrees)
{
    angle = degrees;
}

int16_t BitmapFontData::glyphId(char c)
{
    // Where char is signed, byte 0xE9 would otherwise become -23 and miss glyph 233.
    return int16_t(static_cast<unsigned char>(c));
}

const BitmapCharacter& BitmapFontData::glyph(int16_t id) const
{
    // find and not operator[], so that looking up a missing id adds nothing to the table.
    auto found = characters.find(id);
    return found == characters.end() ? NO_GLYPH : found->second;
}

int16_t BitmapFontData::kerning(int16_t previous, int16_t current) const
{
    auto found = kernings.find(std::make_pair(previous, current));
    return found == kernings.end() ? int16_t(0) : found->second;
}

// 7.6 gives 8, while -7.6 gives -7, since the conversion to int cuts toward zero.
int BitmapFontData::roundToPixel(float v)
{
    // Held to the int range (a NaN gives 0) so that absurd fonts, scales and places cannot overflow.
    double rounded = double(v) + 0.5;
    // Has to come before the range tests: a NaN fails every comparison and would reach the
    // conversion, which is undefined for it.
    if (std::isnan(rounded)) return 0;
    if (rounded >= double(INT_MAX)) return INT_MAX;
    if (rounded <= double(INT_MIN)) return INT_MIN;
    return int(rounded);
}

// Shared by getTextWidth and drawText, so that both round the same pen position alike.
int BitmapFontData::roundWidth(long long pen) const
{
    // pen * scale.x in single precision.
    return roundToPixel(float(pen) * scale.x);
}

// Follows the same pen steps as drawText, and the two must change together. Advances of 10 and 12
// with a kerning of -2 give 20; at a scale of 1.5 that is 30.
int BitmapFontData::getTextWidth(const char* text) const
{
    if (!text) return 0;
    long long pen = 0;  // wider than int: a long text of huge advances must not overflow
    // The first character is looked up as the pair (0, id), which is normally absent and adds
    // nothing.
    int16_t previous = 0;
    for (const char* p = text; *p; ++p) {
        int16_t id = glyphId(*p);
        pen += kerning(previous, id) + glyph(id).xadvance;
        previous = id;
    }
    return roundWidth(pen);
}

int BitmapFontData::getTextDescent(const char* text) const
{
    if (!text) return 0;
    // Starting at 0 means that ink ending above the baseline never makes the result negative.
    int descent = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') continue;
        const BitmapCharacter& c = glyph(glyphId(*p));
        // With base 26, a glyph of yoffset 12 and height 18 reaches 12 + 18 - 26 = 4 rows below
        // the baseline. Without the height test, an empty glyph placed low would count as ink.
        if (c.height > 0) descent = std::max(descent, c.yoffset + c.height - base);
    }
    return roundToPixel(float(descent) * scale.y);
}

}  // namespace icosphere
