// The exporter's net PNG, made in bands: whatever the bands, one file that decodes to the net.
#include "app/export/NetPng.h"
#include "geometry/IcosahedronNet.h"
#include "image/Picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace icosphere;

namespace {

TEST(NetPng, DecodesToTheNetWhateverTheBands)
{
    struct Size {
        int width, height;
    };
    // One row, odd heights, bands of one row each, and the exporter's default size.
    const Size sizes[] = {{2, 1}, {3, 1}, {10, 5}, {7, 7}, {64, 32}, {1000, 500}, {1024, 512}};
    for (const Size& s : sizes)
        for (unsigned bands : {1u, 2u, 3u, 7u}) {
            SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + " in " + std::to_string(bands));
            std::vector<unsigned char> file = {'x'};   // appended after what is there
            ASSERT_TRUE(encodeNetPng(s.width, s.height, bands, file));
            ASSERT_EQ(file[0], 'x');
            Image::Picture picture;
            ASSERT_TRUE(picture.decode(file.data() + 1, file.size() - 1)) << picture.getError();
            EXPECT_EQ(picture.getWidth(), s.width);
            EXPECT_EQ(picture.getHeight(), s.height);
            ASSERT_EQ(picture.getChannels(), 3);
            const std::vector<unsigned char> net = drawIcosahedronNet(s.width, s.height);
            EXPECT_TRUE(std::vector<unsigned char>(picture.getPixels(), picture.getPixels() + picture.getSize()) == net);
        }
}

}  // namespace
