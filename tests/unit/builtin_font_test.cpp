// The built-in font's data: the descriptor's shape and fixed rows, and the sheet under its rectangles.
#include "text/BitmapFontData.h"
#include "text/Courier20.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

// Checks the built-in font at three levels: the raw descriptor text, the glyph records parsed from
// it, and the sheet bytes those records point into. The fixture parses the descriptor anew for
// every test, and tests that care about line order or exact spelling go back to the raw string
// instead. Sizes, glyph ids and several whole rows are written out here, so a font with other
// dimensions or another glyph set needs these numbers changed along with its data.
const int SHEET_W = 256;
const int SHEET_H = 80;

// getline drops the newline and yields nothing after a final one, so "\na\n" gives two entries, ""
// and "a". That is why the descriptor's leading newline counts as a line and its last one does
// not.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The sheet is row-major with one byte per pixel: (18, 32) is byte 32 * 256 + 18 = 8210. There is
// no bounds check, so callers must keep x and y on the sheet.
unsigned char pixel(int x, int y)
{
    return bitmapCourier20[y * SHEET_W + x];
}

class BuiltInFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        font.parseDescriptor(fontCourier20);
        font.initUVs();
    }
    BitmapFontData font;
};

TEST_F(BuiltInFont, DescriptorHasTheFixedShape)
{
    const std::string text = fontCourier20;
    EXPECT_EQ(text.size(), std::strlen(fontCourier20));
    // Must stop here when empty, since front() and back() are undefined on an empty string.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '\n');
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find_first_of("\r\t\v\f"), std::string::npos);
    EXPECT_EQ(text.find("  "), std::string::npos);

    std::vector<std::string> l = lines(text);
    // 191 is 95 glyphs for ids 32 to 126 plus 96 for 160 to 255. The assertion also guards the
    // fixed indexes below.
    ASSERT_EQ(l.size(), 5u + 191u);  // empty, info, common, page, chars, then one line per glyph
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1].rfind("info face=\"", 0), 0u);
    // The info line's keys in their order; the values say how the sheet was made.
    const char* infoKeys[] = {" size=", " bold=0 ", " italic=0 ", " charset=\"\" ", " unicode=1 ", " stretchH=",
                              " smooth=0 ", " aa=1 ", " padding=0,0,0,0 ", " spacing=1,1 ", " outline=0"};
    size_t at = 0;
    for (const char* key : infoKeys) {
        SCOPED_TRACE(key);
        size_t found = l[1].find(key, at);
        ASSERT_NE(found, std::string::npos);
        // Steps past the leading space and no further, because neighbouring keys share a space:
        // the one that ends " bold=0 " also begins " italic=0 ". Skipping the whole key would lose
        // it.
        at = found + 1;
    }
    EXPECT_EQ(l[2],
              "common lineHeight=20 base=15 scaleW=256 scaleH=80 pages=1 packed=0 alphaChnl=1 redChnl=0 greenChnl=0 "
              "blueChnl=0");
    EXPECT_EQ(l[3], "page id=0 data=\"bitmapCourier20\"");
    EXPECT_EQ(l[4], "chars count=191");
    for (size_t i = 5; i < l.size(); ++i) {
        SCOPED_TRACE(l[i]);
        EXPECT_EQ(l[i].rfind("char id=", 0), 0u);
        EXPECT_NE(l[i].find(" xadvance=10 page=0 chnl=15"), std::string::npos);
    }
    EXPECT_EQ(text.find("kerning"), std::string::npos);
}

TEST_F(BuiltInFont, TellingRowsAreExact)
{
    const char* rows[] = {
        "char id=32 x=252 y=41 width=1 height=1 xoffset=0 yoffset=14 xadvance=10 page=0 chnl=15",
        "char id=65 x=18 y=32 width=8 height=12 xoffset=1 yoffset=3 xadvance=10 page=0 chnl=15",
        "char id=95 x=54 y=70 width=10 height=1 xoffset=0 yoffset=18 xadvance=10 page=0 chnl=15",
        "char id=103 x=99 y=44 width=8 height=12 xoffset=1 yoffset=6 xadvance=10 page=0 chnl=15",
        "char id=106 x=50 y=16 width=4 height=15 xoffset=2 yoffset=3 xadvance=10 page=0 chnl=15",
        "char id=160 x=254 y=41 width=1 height=1 xoffset=0 yoffset=14 xadvance=10 page=0 chnl=15",
        "char id=197 x=96 y=0 width=8 height=15 xoffset=1 yoffset=0 xadvance=10 page=0 chnl=15",
        "char id=255 x=11 y=16 width=8 height=15 xoffset=1 yoffset=3 xadvance=10 page=0 chnl=15",
    };
    const std::string text = fontCourier20;
    // The newlines on both sides force a whole-line match, so a row with extra text at either end
    // fails.
    for (const char* row : rows) EXPECT_NE(text.find(std::string("\n") + row + "\n"), std::string::npos) << row;
}

TEST_F(BuiltInFont, HoldsTheLatinGlyphsInIdOrder)
{
    std::vector<int> expected;
    for (int id = 32; id <= 126; ++id) expected.push_back(id);
    for (int id = 160; id <= 255; ++id) expected.push_back(id);
    std::vector<int> ids;
    for (const auto& entry : font.characters) ids.push_back(entry.first);
    EXPECT_EQ(ids, expected);
    // Ascending in the text too, not only in the map.
    int previous = -1;
    for (const std::string& line : lines(fontCourier20))
        if (line.rfind("char id=", 0) == 0) {
            // "char id=" is 8 characters long, and stoi stops at the space after the number. The
            // strict comparison below also catches a repeated id, which a container keyed by id
            // could hide.
            int id = std::stoi(line.substr(8));
            EXPECT_GT(id, previous);
            previous = id;
        }
    for (int c = 32; c <= 126; ++c) {
        char one[2] = {char(c), 0};
        EXPECT_EQ(font.getTextWidth(one), 10) << c;
    }
}

TEST_F(BuiltInFont, SheetIsOneBitWithEmptyBottomRows)
{
    for (int i = 0; i < SHEET_W * SHEET_H; ++i) ASSERT_TRUE(bitmapCourier20[i] == 0 || bitmapCourier20[i] == 255) << i;
    // Rows 77 to 79 stay blank, which agrees with the limit of 77 on glyph bottoms in the next
    // test.
    for (int y = 77; y < SHEET_H; ++y)
        for (int x = 0; x < SHEET_W; ++x) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
}

TEST_F(BuiltInFont, InkLiesInRectanglesCroppedToIt)
{
    // Maps every sheet pixel to the id of the glyph whose rectangle covers it, or -1 for none. The
    // first loop fills it, and the spacing and stray ink checks below rely on it being complete.
    std::vector<int> owner(SHEET_W * SHEET_H, -1);
    for (const auto& entry : font.characters) {
        const BitmapCharacter& c = entry.second;
        SCOPED_TRACE(entry.first);
        // These bounds come before the fill because they keep its indexes inside owner. They also
        // leave the last column, 255, free of glyphs.
        ASSERT_GE(c.x, 0);
        ASSERT_GE(c.y, 0);
        ASSERT_GE(c.width, 1);
        ASSERT_GE(c.height, 1);
        ASSERT_LE(c.x + c.width, SHEET_W - 1);
        ASSERT_LE(c.y + c.height, 77);
        for (int y = c.y; y < c.y + c.height; ++y)
            for (int x = c.x; x < c.x + c.width; ++x) {
                int& o = owner[y * SHEET_W + x];
                ASSERT_EQ(o, -1) << "rectangles overlap at " << x << "," << y;
                o = entry.first;
            }
        // Glyph positions stay inside the 10-pixel cell and the 20-pixel line.
        EXPECT_GE(c.xoffset, -1);
        // With the check above, a glyph may overhang its cell by one pixel on either side.
        EXPECT_LE(c.xoffset + c.width, 11);
        EXPECT_GE(c.yoffset, 0);
        EXPECT_LE(c.yoffset + c.height, 20);
        EXPECT_EQ(c.xadvance, 10);
        EXPECT_EQ(c.page, 0);
    }
    // One pixel of spacing: a rectangle grown by one on every side meets no other rectangle.
    for (const auto& entry : font.characters) {
        const BitmapCharacter& c = entry.second;
        // Both loops run one past the rectangle at each end. Glyph 32 at x=252 and glyph 160 at
        // x=254 are one pixel wide in the same row, so both grow into column 253 yet neither
        // reaches the other.
        for (int y = c.y - 1; y <= c.y + c.height; ++y)
            for (int x = c.x - 1; x <= c.x + c.width; ++x) {
                // A glyph on the sheet's edge grows off it: 197 starts at y=0, so its border
                // begins at y=-1.
                if (x < 0 || y < 0 || x >= SHEET_W || y >= SHEET_H) continue;
                int o = owner[y * SHEET_W + x];
                EXPECT_TRUE(o == -1 || o == entry.first) << entry.first << " touches " << o;
            }
    }
    for (int y = 0; y < SHEET_H; ++y)
        for (int x = 0; x < SHEET_W; ++x)
            if (pixel(x, y)) {
                ASSERT_NE(owner[y * SHEET_W + x], -1) << "stray ink at " << x << "," << y;
            }

    for (const auto& entry : font.characters) {
        const BitmapCharacter& c = entry.second;
        // The two spaces are 1 by 1 rectangles without ink, so they cannot pass the edge test.
        if (entry.first == 32 || entry.first == 160) continue;
        SCOPED_TRACE(entry.first);
        // A tight crop has ink in its first and last row and its first and last column. One inked
        // pixel per edge is enough, and a corner pixel counts for two edges.
        bool top = false, bottom = false, left = false, right = false;
        for (int x = c.x; x < c.x + c.width; ++x) {
            top = top || pixel(x, c.y);
            bottom = bottom || pixel(x, c.y + c.height - 1);
        }
        for (int y = c.y; y < c.y + c.height; ++y) {
            left = left || pixel(c.x, y);
            right = right || pixel(c.x + c.width - 1, y);
        }
        EXPECT_TRUE(top && bottom && left && right);
    }
}

TEST_F(BuiltInFont, BlankAndTellingGlyphsHoldTheirInk)
{
    auto inked = [](const BitmapCharacter& c) {
        int n = 0;
        for (int y = c.y; y < c.y + c.height; ++y)
            for (int x = c.x; x < c.x + c.width; ++x) n += pixel(x, y) == 255;
        return n;
    };
    EXPECT_EQ(inked(font.characters.at(32)), 0);
    EXPECT_EQ(inked(font.characters.at(160)), 0);
    // 30 of the 96 pixels in its 8 by 12 rectangle.
    EXPECT_EQ(inked(font.characters.at(65)), 30);
    EXPECT_EQ(inked(font.characters.at(95)), 10);  // one full row, 3 rows below the baseline
    // 'A' stands on the baseline, 12 rows tall; 'g' reaches from 9 rows above it to 3 below it;
    // the ring of 'Å' touches the top of the line.
    const BitmapCharacter& a = font.characters.at(65);
    // 15 - 3 - 12 = 0, with offsets counted down from the top of the line.
    EXPECT_EQ(font.base - a.yoffset - a.height, 0);
    const BitmapCharacter& g = font.characters.at(103);
    EXPECT_EQ(font.base - g.yoffset, 9);
    EXPECT_EQ(g.yoffset + g.height - font.base, 3);
    EXPECT_EQ(font.characters.at(197).yoffset, 0);
}

}  // namespace
