// The picture of the icosahedron net that the sphere's texture coordinates lay out: each of the
// 20 faces in its own colour, outlined and numbered. CPU only.
#pragma once

#include <vector>

namespace icosphere {

// The viewer's template size: twice as wide as high, so that the net's equilateral triangles
// fall on whole pixels.
constexpr int ICOSAHEDRON_NET_WIDTH = 2048;
constexpr int ICOSAHEDRON_NET_HEIGHT = 1024;

// Draws the net into width * height * 3 bytes, red-green-blue, rows top-down: the first row is
// t = 0, where the north pole sits. Outline and digits scale with the width; at the template size
// the picture is exactly the viewer's template. Returns an empty array when either size is
// below 1.
std::vector<unsigned char> drawIcosahedronNet(int width, int height);

// Rows firstRow .. firstRow + rowCount - 1 of that picture into rowCount * width * 3 bytes at
// `rows`, the same bytes as those rows of the whole picture: bands drawn apart, e.g. each in a
// thread of its own, make it together. Draws nothing when the rows do not lie in the picture.
void drawIcosahedronNetRows(int width, int height, int firstRow, int rowCount, unsigned char* rows);

}  // namespace icosphere
