// Draws the viewer's texture "icosahedron_template1.bmp": the icosahedron net of the sphere's
// texture coordinates, each of the 20 faces in its own colour, outlined and numbered.
// Usage: make_template OUTPUT.bmp
#include "geometry/Icosphere.h"
#include "image/Bmp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Twice as wide as high, so that the net's equilateral triangles fall on whole pixels.
const int WIDTH = 2048;
const int HEIGHT = 1024;
const int FACE_COUNT = 20;

// A light outline: a wireframe samples the texture along the edges, so dark edges would vanish.
const double OUTLINE = 3.0;  // pixels of line inside each edge; shared edges get twice that
const unsigned char OUTLINE_RGB[3] = {250, 250, 250};
const unsigned char DIGIT_RGB[3] = {24, 24, 24};
const unsigned char BACKGROUND_RGB[3] = {236, 236, 236};

// Digits 0 to 9 as 3 x 5 cells, one row a string; drawn scaled up as face numbers.
const char* const DIGITS[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"}};
const int DIGIT_CELL = 12;  // pixels per cell

struct Point {
    double x, y;  // pixels; y grows downwards from the top row, which is t = 0
};
using Face = std::array<Point, 3>;

Point texel(double s, double t) { return {s * WIDTH, t * HEIGHT}; }

// The 20 faces of the flat icosahedron in the order it lists them, by their texture coordinates.
std::vector<Face> netFaces()
{
    const Icosphere icosahedron(1.0f, 0, false);
    const float* t = icosahedron.getTexCoords();
    const unsigned int* index = icosahedron.getIndices();
    std::vector<Face> faces(icosahedron.getTriangleCount());
    for (Face& face : faces)
        for (Point& corner : face) {
            corner = texel(t[2 * *index], t[2 * *index + 1]);
            ++index;
        }
    return faces;
}

Point centre(const Face& f) { return {(f[0].x + f[1].x + f[2].x) / 3, (f[0].y + f[1].y + f[2].y) / 3}; }

// Signed distance of p from the line a-b, positive on the side of `inside`.
double edgeDistance(const Point& a, const Point& b, const Point& p, const Point& inside)
{
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const double side = (b.x - a.x) * (inside.y - a.y) - (b.y - a.y) * (inside.x - a.x);
    const double d = cross / std::hypot(b.x - a.x, b.y - a.y);
    return side < 0 ? -d : d;
}

// Hues 7 steps of 18 degrees apart from face to face, so that neighbours never look alike,
// and two brightness levels on top.
void faceColour(int face, unsigned char rgb[3])
{
    const double hue = ((face * 7) % FACE_COUNT) * (360.0 / FACE_COUNT);
    const double value = face % 2 ? 0.78 : 0.98;
    const double saturation = 0.65;
    const double c = value * saturation;
    const double h = hue / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const double m = value - c;
    rgb[0] = (unsigned char)std::lround((r + m) * 255);
    rgb[1] = (unsigned char)std::lround((g + m) * 255);
    rgb[2] = (unsigned char)std::lround((b + m) * 255);
}

class Canvas {
public:
    Canvas() : pixels(size_t(WIDTH) * HEIGHT * 3) {}

    void set(int x, int y, const unsigned char rgb[3])
    {
        if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) return;
        unsigned char* p = &pixels[(size_t(y) * WIDTH + size_t(x)) * 3];
        p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2];
    }
    void fill(const unsigned char rgb[3])
    {
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) set(x, y, rgb);
    }

    // Every pixel whose centre lies in the face: its colour, or the outline near an edge.
    void drawFace(const Face& f, const unsigned char rgb[3])
    {
        const Point inside = centre(f);
        const int x0 = int(std::floor(std::min({f[0].x, f[1].x, f[2].x})));
        const int x1 = int(std::ceil(std::max({f[0].x, f[1].x, f[2].x})));
        const int y0 = int(std::floor(std::min({f[0].y, f[1].y, f[2].y})));
        const int y1 = int(std::ceil(std::max({f[0].y, f[1].y, f[2].y})));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Point p = {x + 0.5, y + 0.5};
                const double d = std::min({edgeDistance(f[0], f[1], p, inside), edgeDistance(f[1], f[2], p, inside),
                                           edgeDistance(f[2], f[0], p, inside)});
                if (d >= 0) set(x, y, d < OUTLINE ? OUTLINE_RGB : rgb);
            }
        }
    }

    // A number in the block digits, centred on (cx, cy).
    void drawNumber(int number, double cx, double cy)
    {
        const std::string text = std::to_string(number);
        const int digitWidth = 3 * DIGIT_CELL, gap = DIGIT_CELL;
        const int textWidth = int(text.size()) * digitWidth + (int(text.size()) - 1) * gap;
        const int left = int(std::lround(cx)) - textWidth / 2;
        const int top = int(std::lround(cy)) - 5 * DIGIT_CELL / 2;
        for (size_t i = 0; i < text.size(); ++i) {
            const char* const* glyph = DIGITS[text[i] - '0'];
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (glyph[row][col] == '#')
                        for (int dy = 0; dy < DIGIT_CELL; ++dy)
                            for (int dx = 0; dx < DIGIT_CELL; ++dx)
                                set(left + int(i) * (digitWidth + gap) + col * DIGIT_CELL + dx,
                                    top + row * DIGIT_CELL + dy, DIGIT_RGB);
        }
    }

    std::vector<unsigned char> pixels;  // rows top-down, red-green-blue
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
        return 2;
    }

    Canvas canvas;
    canvas.fill(BACKGROUND_RGB);
    const std::vector<Face> faces = netFaces();
    for (int i = 0; i < FACE_COUNT; ++i) {
        unsigned char rgb[3];
        faceColour(i, rgb);
        const Face& f = faces[size_t(i)];
        canvas.drawFace(f, rgb);
        const Point middle = centre(f);
        canvas.drawNumber(i, middle.x, middle.y);
    }

    // Bottom-up rows with a positive height: the layout every BMP reader knows.
    Image::Bmp::flipImage(canvas.pixels.data(), WIDTH, HEIGHT, 3);
    Image::Bmp bmp;
    if (!bmp.save(argv[1], WIDTH, HEIGHT, 3, canvas.pixels.data())) {
        std::fprintf(stderr, "%s: %s\n", argv[1], bmp.getError().c_str());
        return 1;
    }
    return 0;
}
