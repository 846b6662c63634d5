// Fitting a picture into a side limit and the box filter that makes it smaller.
#include "image/Resample.h"

#include <gtest/gtest.h>

#include <vector>

using namespace icosphere;

namespace {

using Bytes = std::vector<unsigned char>;

TEST(FitWithin, KeepsTheShapeWithTheLongerSideAtTheLimit)
{
    struct Case { int width, height, maxSide; bool fits; int fitWidth, fitHeight; };
    const Case cases[] = {
        {100, 50, 100, true, 0, 0},       // exactly at the limit
        {100, 50, 0, true, 0, 0},         // no limit known
        {101, 2, 100, false, 100, 1},     // one column too wide: the 2 rows become 1
        {50, 200, 100, false, 25, 100},   // too tall
        {30000, 3, 1000, false, 1000, 1}, // a side rounded to 0 is still 1
        {300, 300, 128, false, 128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " into " << c.maxSide);
        int w = -1, h = -1;
        EXPECT_EQ(Image::fitWithin(c.width, c.height, c.maxSide, w, h), !c.fits);
        EXPECT_EQ(w, c.fits ? -1 : c.fitWidth);
        EXPECT_EQ(h, c.fits ? -1 : c.fitHeight);
    }
}

TEST(BoxFilter, AveragesEachBoxRoundedToTheNearest)
{
    struct Case {
        const char* name;
        int width, height, channels, toWidth, toHeight;
        Bytes in, out;
    };
    const Case cases[] = {
        {"same size is a copy", 2, 1, 3, 2, 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"2x2 grey to 1x1, half rounds up", 2, 2, 1, 1, 1, {0, 1, 0, 1}, {1}},
        {"2x2 grey to 1x1, below half rounds down", 2, 2, 1, 1, 1, {0, 1, 0, 0}, {0}},
        {"uneven boxes: 1 column, then 2", 3, 1, 1, 2, 1, {10, 20, 40}, {10, 30}},
        {"rows and columns, grey and alpha", 2, 2, 2, 1, 1, {0, 255, 100, 255, 200, 0, 100, 0}, {100, 128}},
        {"4x2 RGBA to 2x1", 4, 2, 4, 2, 1,
         {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 9, 1, 0, 0, 9, 1,
          255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 9, 3, 0, 0, 9, 3},
         {255, 0, 0, 255, 0, 0, 9, 2}},
        {"a column to one pixel", 1, 4, 1, 1, 1, {1, 2, 3, 5}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.in.size(), size_t(c.width * c.height * c.channels));
        EXPECT_EQ(Image::boxFilter(c.in.data(), c.width, c.height, c.channels, c.toWidth, c.toHeight), c.out);
    }
}

TEST(BoxFilter, KeepsEachRegionsColourWhereItWas)
{
    // A picture of four coloured quarters, 64 x 32, to 16 x 8 and to the uneven 10 x 6: every output
    // pixel whose box lies inside one quarter has exactly its colour.
    const int w = 64, h = 32;
    Bytes rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rgb.insert(rgb.end(), {(unsigned char)(x < w / 2 ? 200 : 0),
                                                         (unsigned char)(y < h / 2 ? 100 : 0), 7});
    for (int toW : {16, 10}) {
        const int toH = toW / 2 + (toW == 10);
        SCOPED_TRACE(toW);
        const Bytes out = Image::boxFilter(rgb.data(), w, h, 3, toW, toH);
        ASSERT_EQ(out.size(), size_t(toW * toH * 3));
        for (int y = 0; y < toH; ++y)
            for (int x = 0; x < toW; ++x) {
                const int x0 = x * w / toW, x1 = (x + 1) * w / toW, y0 = y * h / toH, y1 = (y + 1) * h / toH;
                if ((x0 < w / 2) != (x1 <= w / 2) || (y0 < h / 2) != (y1 <= h / 2)) continue;   // straddles
                const unsigned char* p = &out[size_t(y * toW + x) * 3];
                EXPECT_EQ(p[0], x0 < w / 2 ? 200 : 0) << x << "," << y;
                EXPECT_EQ(p[1], y0 < h / 2 ? 100 : 0) << x << "," << y;
                EXPECT_EQ(p[2], 7);
            }
    }
}

}  // namespace
