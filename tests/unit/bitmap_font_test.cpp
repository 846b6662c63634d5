// BitmapFontData without GL: descriptor lines, the number rule, texture coordinates, measuring.
#include "text/BitmapFontData.h"
#include "text/Courier20.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace icosphere;

namespace {

// Feeds descriptor text to BitmapFontData and compares the glyphs, kerning pairs, metrics and
// measured sizes with exact expected numbers. Most tests go through parse, which reads the text
// first and computes texture coordinates second, because those need both the glyph rectangles and
// the sheet size. Measuring then works on the stored glyphs, kernings and scale. The rules for
// single words are tested directly on the static helpers getFieldAndValue and trimQuotes.
const char* const INSTRUCTION = "Press SPACE to change the subdivision";

// A four-glyph font of the same shape as the built-in one, small enough to read in a test.
const std::string SMALL_FONT =
    "info face=\"Tiny\" size=8\n"
    "common lineHeight=10 base=8 scaleW=64 scaleH=32 pages=1\n"
    "page id=0 data=\"tiny\"\n"
    "chars count=3\n"
    "char id=65 x=1 y=2 width=5 height=6 xoffset=1 yoffset=2 xadvance=7 page=0 chnl=15\n"
    "char id=86 x=8 y=2 width=5 height=6 xoffset=0 yoffset=2 xadvance=7 page=0 chnl=15\n"
    "char id=233 x=16 y=0 width=4 height=8 xoffset=1 yoffset=0 xadvance=6 page=0 chnl=15\n"
    "kerning first=65 second=86 amount=-2\n";

// The search resumes after the inserted text. With "\n" replaced by "\r\n" it would otherwise find
// the line feed it has just put in and never end. For the same reason `from` must not be empty.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Can be called again on the same font: what earlier text set stays unless the new text overwrites
// it, and some tests below rely on that.
void parse(BitmapFontData& font, const std::string& descriptor)
{
    font.parseDescriptor(descriptor.c_str());
    font.initUVs();
}

// Texture coordinates are compared exactly, which holds because equal integers go through the same
// arithmetic in both fonts.
void expectSameGlyph(const BitmapCharacter& a, const BitmapCharacter& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.xoffset, b.xoffset);
    EXPECT_EQ(a.yoffset, b.yoffset);
    EXPECT_EQ(a.xadvance, b.xadvance);
    EXPECT_EQ(a.page, b.page);
    EXPECT_EQ(a.s1, b.s1);
    EXPECT_EQ(a.t1, b.t1);
    EXPECT_EQ(a.s2, b.s2);
    EXPECT_EQ(a.t2, b.t2);
}

void expectSameFont(const BitmapFontData& a, const BitmapFontData& b)
{
    EXPECT_EQ(a.lineHeight, b.lineHeight);
    EXPECT_EQ(a.base, b.base);
    EXPECT_EQ(a.scaleW, b.scaleW);
    EXPECT_EQ(a.scaleH, b.scaleH);
    EXPECT_EQ(a.characterCount, b.characterCount);
    // With equal sizes, finding each key of one map in the other proves that the key sets are the
    // same. This is an ASSERT so that the loop does not run on maps that differ in size.
    ASSERT_EQ(a.characters.size(), b.characters.size());
    for (const auto& entry : a.characters) {
        SCOPED_TRACE(entry.first);
        // Must stop here on a missing glyph, since at() below would throw.
        ASSERT_EQ(b.characters.count(entry.first), 1u);
        expectSameGlyph(entry.second, b.characters.at(entry.first));
    }
    EXPECT_EQ(a.kernings, b.kernings);
}

TEST(BitmapFontData, StartsEmptyWithUnitReciprocals)
{
    BitmapFontData font;
    EXPECT_EQ(font.lineHeight, 0);
    EXPECT_EQ(font.base, 0);
    EXPECT_EQ(font.scaleW, 0);
    EXPECT_EQ(font.scaleH, 0);
    // The sheet size is 0 but its reciprocal starts at 1, so texture coordinates computed without
    // a "common" line are plain pixel numbers.
    EXPECT_EQ(font.invScaleW, 1.0f);
    EXPECT_EQ(font.invScaleH, 1.0f);
    EXPECT_TRUE(font.characters.empty());
    EXPECT_TRUE(font.kernings.empty());
    EXPECT_TRUE(font.textureIds.empty());
    EXPECT_EQ(font.getColor().x, 1.0f);
    EXPECT_EQ(font.getColor().w, 1.0f);
    EXPECT_EQ(font.getScale().x, 1.0f);
    EXPECT_EQ(font.getScale().y, 1.0f);
    EXPECT_EQ(font.getAngle(), 0.0f);
    // Two samples of an identity matrix: 1 on the diagonal and 0 in the translation.
    EXPECT_EQ(font.getProjection()[0], 1.0f);
    EXPECT_EQ(font.getProjection()[12], 0.0f);
    // Destroying a font that holds no GL object makes no GL call: this test has no context at all.
}

TEST(BitmapFontData, ReadsTheBuiltInDescriptor)
{
    BitmapFontData font;
    parse(font, fontCourier20);
    EXPECT_EQ(font.characters.size(), 191u);
    EXPECT_EQ(font.characterCount, 191);
    EXPECT_TRUE(font.kernings.empty());
    EXPECT_EQ(font.lineHeight, 20);
    EXPECT_EQ(font.base, 15);
    EXPECT_EQ(font.scaleW, 256);
    EXPECT_EQ(font.scaleH, 80);
    // 1 / 256 is 0.00390625, and the next line's 1 / 80 is 0.0125.
    EXPECT_EQ(font.invScaleW, 0.00390625f);
    EXPECT_EQ(font.invScaleH, 0.0125f);

    const BitmapCharacter& a = font.characters.at(65);
    EXPECT_EQ(a.x, 18);
    EXPECT_EQ(a.y, 32);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(a.height, 12);
    // Left edge 18 / 256 and top edge 32 / 80; the far edges add the size first: (18 + 8) / 256 =
    // 0.1015625 and (32 + 12) / 80 = 0.55.
    EXPECT_EQ(a.s1, 0.0703125f);
    EXPECT_EQ(a.t1, 0.4f);
    EXPECT_EQ(a.s2, 0.1015625f);
    EXPECT_EQ(a.t2, 0.55f);
}

TEST(BitmapFontData, MeasuresAdvancesAndKerningTimesTheHorizontalScale)
{
    BitmapFontData font;
    parse(font, fontCourier20);
    // 37 characters of 10 pixels each.
    EXPECT_EQ(font.getTextWidth(INSTRUCTION), 370);
    EXPECT_EQ(font.getTextWidth(""), 0);
    EXPECT_EQ(font.getTextWidth(nullptr), 0);
    // Three glyphs of 10. Where char is signed the byte E9 is negative, so it must be read as
    // unsigned to reach id 233.
    EXPECT_EQ(font.getTextWidth("\xE9t\xE9"), 30);  // Latin-1 bytes reach glyphs 160 to 255
    EXPECT_EQ(font.getTextWidth("a\x7F\x80\n"), 10);  // no glyph: no advance
    font.setScale(2, 1);
    EXPECT_EQ(font.getTextWidth(INSTRUCTION), 740);
    // The vertical scale of 3 plays no part in the width.
    font.setScale(Vector2(0.25f, 3));
    EXPECT_EQ(font.getTextWidth("ab"), 5);   // 20 * 0.25 + 0.5 = 5.5, truncated
    font.setScale(-1, 1);
    EXPECT_EQ(font.getTextWidth("ab"), -19);  // -20 + 0.5 truncated toward zero

    BitmapFontData small;
    parse(small, SMALL_FONT);
    EXPECT_EQ(small.getTextWidth("A"), 7);
    EXPECT_EQ(small.getTextWidth("AV"), 12);  // 7 + 7 - 2
    // Kerning pairs are ordered: the font has one for A then V, none for V then A, so this is 7 +
    // 7.
    EXPECT_EQ(small.getTextWidth("VA"), 14);
    EXPECT_EQ(small.getTextWidth("\xE9"), 6);
}

TEST(BitmapFontData, DescentIsTheLowestInkBelowTheBaseline)
{
    // Base 8: A sits on the baseline, g reaches 3 rows below it, the apostrophe ends above it,
    // and the space's rectangle reaches 4 below, but a space has no ink.
    BitmapFontData font;
    // Descent is yoffset + height - base, and never below 0: A gives 2 + 6 - 8 = 0, g gives 4 + 7
    // - 8 = 3, and the apostrophe gives 1 + 3 - 8 = -4, which counts as 0.
    parse(font, SMALL_FONT + "char id=103 x=24 y=0 width=5 height=7 xoffset=0 yoffset=4 xadvance=6 page=0\n"
                             "char id=39 x=30 y=0 width=2 height=3 xoffset=0 yoffset=1 xadvance=3 page=0\n"
                             "char id=32 x=0 y=0 width=6 height=12 xoffset=0 yoffset=0 xadvance=6 page=0\n");
    struct Case { const char* text; int descent; };
    // A text gives the largest descent among its glyphs, so "AgA" is 3. "Z" has no glyph and adds
    // nothing; empty and null texts give 0.
    const Case cases[] = {
        {"A", 0}, {"g", 3}, {"AgA", 3}, {"'", 0}, {" ", 0}, {"A A", 0}, {"Z", 0}, {"", 0}, {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(font.getTextDescent(c.text), c.descent);
    }
    font.setScale(1, 2);
    EXPECT_EQ(font.getTextDescent("g"), 6) << "times the vertical scale";

    BitmapFontData builtIn;
    parse(builtIn, fontCourier20);
    EXPECT_GT(builtIn.getTextDescent(INSTRUCTION), 0) << "its g and p have descenders";
    EXPECT_EQ(builtIn.getTextDescent("SPACE"), 0);
}

TEST(BitmapFontData, KerningOfTheFirstCharacterPairsItWithZero)
{
    BitmapFontData font;
    // The character before the first one counts as 0, so a pair with first=0 applies at the start
    // of a text: 3 + 7 = 10 for "A".
    parse(font, SMALL_FONT + "kerning first=0 second=65 amount=3\n");
    EXPECT_EQ(font.getTextWidth("A"), 10);
    // Here A follows V, so the pair of 0 and A does not apply and the width stays 7 + 7.
    EXPECT_EQ(font.getTextWidth("VA"), 14);
    // A character without a glyph still advances by its kerning.
    parse(font, "kerning first=65 second=66 amount=4\n");
    // The second parse kept the glyphs and the earlier pairs. The sum is 3 for A at the start, 7
    // for A's advance and 4 for the pair A, B; B itself has no glyph and adds no advance.
    EXPECT_EQ(font.getTextWidth("AB"), 3 + 7 + 4);
}

TEST(BitmapFontData, CrLfAndLfLineEndsReadTheSame)
{
    BitmapFontData lf, crlf;
    parse(lf, SMALL_FONT);
    // Every line now ends in a carriage return that must not become part of the last word, neither
    // of a number nor of a tag.
    parse(crlf, replaceAll(SMALL_FONT, "\n", "\r\n"));
    expectSameFont(lf, crlf);
    EXPECT_EQ(crlf.characters.size(), 3u);
    EXPECT_EQ(crlf.scaleH, 32);  // the last key of a line, right before "\r"

    BitmapFontData builtIn, builtInCrlf;
    parse(builtIn, fontCourier20);
    // Repeats the comparison on the full descriptor, with its 191 glyphs.
    parse(builtInCrlf, replaceAll(fontCourier20, "\n", "\r\n"));
    expectSameFont(builtIn, builtInCrlf);
}

TEST(BitmapFontData, ReadsTheLastLineWithoutLineFeedAndSkipsBlankOnes)
{
    BitmapFontData font;
    // The text ends right after "width=4", so the last word must be taken at the end of the string
    // too. The line of a tab and a space counts as blank.
    parse(font, "\n\n\ncommon base=9\n\n\t \nchar id=70 x=3 width=4");
    EXPECT_EQ(font.base, 9);
    ASSERT_EQ(font.characters.count(70), 1u);
    EXPECT_EQ(font.characters.at(70).x, 3);
    EXPECT_EQ(font.characters.at(70).width, 4);
}

TEST(BitmapFontData, DispatchesLinesByTheirExactTag)
{
    BitmapFontData font;
    // Only the last line carries the exact tag "common", and its indent, repeated spaces and tab
    // do not matter. Tags are case-sensitive and match as whole words, and "chars" takes the count
    // but leaves base alone.
    parse(font,
          "Common base=3\n"
          "commons base=4\n"
          "info base=5\n"
          "page base=6 id=7\n"
          "chars count=12 base=2\n"
          "CHAR id=65 x=1\n"
          "xchar id=66\n"
          "   common    lineHeight=11\tbase=8  \n");
    EXPECT_EQ(font.base, 8);
    EXPECT_EQ(font.lineHeight, 11);
    EXPECT_EQ(font.characterCount, 12);
    // Neither "CHAR" nor "xchar" makes a glyph, although both lines have a valid id.
    EXPECT_TRUE(font.characters.empty());
}

TEST(BitmapFontData, RepeatedIdReplacesTheWholeGlyph)
{
    BitmapFontData font;
    parse(font,
          "char id=65 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7 page=1\n"
          "char id=65 x=9 width=8\n");
    ASSERT_EQ(font.characters.size(), 1u);
    // Fields the second line does not name must equal those of a fresh BitmapCharacter, not the
    // values of the first line; y, for example, is no longer 2.
    BitmapCharacter expected;
    expected.x = 9;
    expected.width = 8;
    expected.s1 = 9.0f;  // no common line: the reciprocals are still 1
    // The right edge is (9 + 8) * 1 = 17.
    expected.s2 = 17.0f;
    expectSameGlyph(font.characters.at(65), expected);
}

TEST(BitmapFontData, KeysBeforeTheIdGoToGlyphZero)
{
    BitmapFontData font;
    // Until an id is read the keys go to glyph 0, so this one line makes two glyphs. The unknown
    // key "colour" is passed over without ending the line.
    parse(font, "char x=4 y=5 id=66 width=6 chnl=15 colour=3\n");
    ASSERT_EQ(font.characters.size(), 2u);
    EXPECT_EQ(font.characters.at(0).x, 4);
    EXPECT_EQ(font.characters.at(0).y, 5);
    // The x read before the id stays with glyph 0 and is not carried over.
    EXPECT_EQ(font.characters.at(66).x, 0);
    EXPECT_EQ(font.characters.at(66).width, 6);
}

TEST(BitmapFontData, KerningAmountIsStoredUnderThePairSoFar)
{
    BitmapFontData font;
    parse(font,
          "kerning first=65 second=86 amount=-2\n"
          "kerning first=65 second=86 amount=-3\n"
          "kerning amount=4 first=1 second=2\n"
          "kerning second=7 amount=5\n"
          "kerning first=8 second=9\n");
    // An amount is stored the moment it is read. In the third line the pair is still 0, 0 and the
    // keys after it change nothing; in the fourth only `second` is known. The last line has no
    // amount and stores nothing, and a repeated pair keeps the later value, -3.
    BitmapFontData::KerningMap expected = {{{65, 86}, -3}, {{0, 0}, 4}, {{0, 7}, 5}};
    EXPECT_EQ(font.kernings, expected);
}

TEST(BitmapFontData, MissingCommonLineKeepsEarlierMetrics)
{
    BitmapFontData font;
    parse(font, "common lineHeight=20 base=15 scaleW=256 scaleH=80\n");
    // No "common" line this time, so the sheet of the first parse still counts: 128 / 256 = 0.5,
    // 40 / 80 = 0.5 and (40 + 40) / 80 = 1.
    parse(font, "char id=65 x=128 y=40 width=1 height=40\n");
    EXPECT_EQ(font.base, 15);
    EXPECT_EQ(font.characters.at(65).s1, 0.5f);
    EXPECT_EQ(font.characters.at(65).t1, 0.5f);
    EXPECT_EQ(font.characters.at(65).t2, 1.0f);
}

TEST(BitmapFontData, ZeroSheetSizeGivesInfiniteReciprocal)
{
    BitmapFontData font;
    // A zero width divides to infinity in floating point, and (2 + 3) times that stays infinite.
    // The negative height is taken as it is: 8 * -0.25 = -2.
    parse(font, "common scaleW=0 scaleH=-4\nchar id=65 x=2 width=3 y=8\n");
    EXPECT_EQ(font.invScaleW, INFINITY);
    EXPECT_EQ(font.invScaleH, -0.25f);
    EXPECT_EQ(font.characters.at(65).s2, INFINITY);
    EXPECT_EQ(font.characters.at(65).t1, -2.0f);
}

// One word of a descriptor line with the key and the 16-bit number it must split into.
struct NumberCase {
    const char* word;
    const char* field;
    int16_t value;
};

TEST(BitmapFontData, ReadsNumbersAsSaturatedSignedDecimals)
{
    // Values beyond the 16-bit range stop at -32768 or 32767 instead of wrapping, even with 30
    // digits. Reading ends at the first character that is not a digit, so "12px" gives 12 and
    // "0x1F" gives 0; with no digit at the start the result is 0.
    const NumberCase cases[] = {
        {"xoffset=-1", "xoffset", -1},
        {"xoffset=+3", "xoffset", 3},
        {"width=40000", "width", 32767},
        {"width=-40000", "width", -32768},
        {"x=32767", "x", 32767},
        {"x=-32768", "x", -32768},
        {"x=32768", "x", 32767},
        {"x=123456789012345678901234567890", "x", 32767},
        {"x=-000000000000000000000000000012", "x", -12},
        {"x=12px", "x", 12},
        {"x=0x1F", "x", 0},
        {"x=\"5\"", "x", 0},
        {"x=abc", "x", 0},
        {"x=-", "x", 0},
        {"x=+-3", "x", 0},
        {"x= 3", "x", 3},  // leading whitespace is skipped, as stream extraction does
        {"x=1.9", "x", 1},
        {"x=5=7", "x", 5},
        {"x==5", "x", 5},
        {"x=", "x", 0},   // empty value: 0
        {"x", "x", 0},    // no equals sign: 0
        {"=5", "5", 0},   // the tokenizer skips the leading '='
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.word);
        // Both outputs start with values no case expects, so a call that left one untouched would
        // fail even where the answer is 0.
        std::string field = "stale";
        int16_t value = 99;
        BitmapFontData::getFieldAndValue(c.word, field, value);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(value, c.value);
    }
}

TEST(BitmapFontData, EmptyValueReadsZeroNotThePreviousNumber)
{
    BitmapFontData font;
    // "y=" follows a word that gave 5, so a number kept from the word before would show here. The
    // bare "width" must not swallow the next word either.
    parse(font, "char id=70 x=5 y= width height=3\n");
    EXPECT_EQ(font.characters.at(70).x, 5);
    EXPECT_EQ(font.characters.at(70).y, 0);
    EXPECT_EQ(font.characters.at(70).height, 3);
}

TEST(BitmapFontData, SplitsWordsIntoTextValues)
{
    std::string field, value;
    // With a string as the third argument the value is kept as text, quotes and inner space
    // included; splitting a line into words is not this function's work.
    BitmapFontData::getFieldAndValue("face=\"Courier New\"", field, value);
    EXPECT_EQ(field, "face");
    EXPECT_EQ(value, "\"Courier New\"");
    BitmapFontData::getFieldAndValue("data=\"bitmapCourier20\"", field, value);
    BitmapFontData::trimQuotes(value);
    EXPECT_EQ(value, "bitmapCourier20");
    BitmapFontData::getFieldAndValue("padding", field, value);
    EXPECT_EQ(field, "padding");
    // The value still held "bitmapCourier20" from the call before, so this shows that a word
    // without an equals sign clears it.
    EXPECT_EQ(value, "");

    // The first and last characters go whatever they are, single quotes included, and a text
    // shorter than two characters becomes empty.
    const std::pair<std::string, std::string> trims[] = {{"\"\"", ""}, {"x", ""}, {"", ""}, {"'ab'", "ab"}};
    for (const auto& t : trims) {
        std::string s = t.first;
        BitmapFontData::trimQuotes(s);
        EXPECT_EQ(s, t.second) << t.first;
    }
}

TEST(BitmapFontData, WindowProjectionMapsPixelsToClipSpace)
{
    BitmapFontData font;
    font.setWindowSize(500, 500);
    const float* m = font.getProjection().get();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Elements 0 and 5 are 2 / 500 = 0.004, and 12 and 13 shift by -1. A pixel x of 0 thus
        // maps to -1, and 500 maps to 500 * 0.004 - 1 = 1.
        float expected = i == 0 || i == 5 ? 0.004f : i == 10 || i == 12 || i == 13 ? -1.0f : i == 15 ? 1.0f : 0.0f;
        EXPECT_EQ(m[i], expected);
    }
    // Unequal sides show that each axis uses its own size: 2 / 640 across and 2 / 200 = 0.01 up.
    // With a square window a swap would go unseen.
    font.setWindowSize(640, 200);
    EXPECT_EQ(font.getProjection()[0], 2.0f / 640);
    EXPECT_EQ(font.getProjection()[5], 0.01f);
}

TEST(BitmapFontData, KeepsColourScaleAndAngle)
{
    BitmapFontData font;
    font.setColor(1, 1, 0, 1);
    EXPECT_EQ(font.getColor().z, 0.0f);
    const float rgba[4] = {0.25f, 0.5f, 0.75f, 0.125f};
    font.setColor(rgba);
    // A null pointer leaves the colour as it was, so the checks that follow must still find the
    // values of the array.
    font.setColor(nullptr);
    EXPECT_EQ(font.getColor().x, 0.25f);
    EXPECT_EQ(font.getColor().w, 0.125f);
    font.setColor(Vector4(0, 1, 0, 0.5f));
    EXPECT_EQ(font.getColor().y, 1.0f);
    font.setAngle(90);
    EXPECT_EQ(font.getAngle(), 90.0f);
}

}  // namespace
