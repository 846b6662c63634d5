// Drawing of the icosahedron net: the 20 faces of the flat icosahedron at their texture
// coordinates, coloured, outlined and numbered.
#include "geometry/IcosahedronNet.h"

#include "geometry/Icosphere.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

namespace icosphere {

namespace {

const int FACE_COUNT = 20;

// A light outline: a wireframe samples the texture along the edges, so dark edges would vanish.
const double OUTLINE = 3.0;  // pixels of line inside each edge at the template width; shared edges get twice that
const unsigned char OUTLINE_RGB[3] = {250, 250, 250};
const unsigned char DIGIT_RGB[3] = {24, 24, 24};
const unsigned char BACKGROUND_RGB[3] = {236, 236, 236};

// Digits 0 to 9 as 3 x 5 cells, one row a string; drawn scaled up as face numbers.
const char* const DIGITS[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"}};
const int DIGIT_CELL = 12;  // pixels per cell at the template width

struct Point {
    double x, y;  // pixels; y grows downwards from the top row, which is t = 0
};
using Face = std::array<Point, 3>;

// The 20 faces of the flat icosahedron in the order it lists them, by their texture coordinates.
std::array<Face, FACE_COUNT> netFaces(int width, int height)
{
    const Icosphere icosahedron(1.0f, 0, false);
    const float* t = icosahedron.getTexCoords();
    const unsigned int* index = icosahedron.getIndices();
    std::array<Face, FACE_COUNT> faces;
    for (Face& face : faces)
        for (Point& corner : face) {
            corner = {t[2 * *index] * double(width), t[2 * *index + 1] * double(height)};
            ++index;
        }
    return faces;
}

Point centre(const Face& f) { return {(f[0].x + f[1].x + f[2].x) / 3, (f[0].y + f[1].y + f[2].y) / 3}; }

// Signed distance from the line a-b, positive on the side of `inside`; the edge's length and
// side are fixed, so they are worked out once, not for every pixel.
class Edge {
public:
    Edge(const Point& from, const Point& to, const Point& inside)
        : a(from), b(to), length(std::hypot(to.x - from.x, to.y - from.y)),
          flip((b.x - a.x) * (inside.y - a.y) - (b.y - a.y) * (inside.x - a.x) < 0)
    {
    }
    double distance(const Point& p) const
    {
        const double d = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
        return flip ? -d : d;
    }
    // Narrows [lo, hi) to the pixels x of [x0, x1] in row y whose centres lie at least `least`
    // inside. Along a row the distance, rounding included, never turns back, so those pixels are
    // one run at either end: found by halving, each pixel decided as the distance says.
    void narrow(int x0, int x1, double y, double least, int& lo, int& hi) const
    {
        const auto reaches = [&](int x) { return distance({x + 0.5, y}) >= least; };
        const bool first = reaches(x0), last = reaches(x1);
        if (first && last) return;
        if (!first && !last) {
            hi = lo;
            return;
        }
        // The first pixel whose answer differs from x0's.
        int from = x0, to = x1;
        while (to - from > 1) {
            const int middle = from + (to - from) / 2;
            (reaches(middle) == first ? from : to) = middle;
        }
        if (first) hi = std::min(hi, to);
        else lo = std::max(lo, to);
    }

private:
    Point a, b;
    double length;
    bool flip;
};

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

// The rows first .. end - 1 of a picture `width` pixels wide: every pixel is drawn as in the whole
// picture, so that bands drawn apart make the same picture.
class Canvas {
public:
    Canvas(int w, int firstRow, int endRow, unsigned char* rows)
        : width(w), first(firstRow), end(endRow), outline(OUTLINE * w / ICOSAHEDRON_NET_WIDTH),
          digitCell(int(std::lround(double(DIGIT_CELL) * w / ICOSAHEDRON_NET_WIDTH))), pixels(rows),
          outlineRow(row(w, OUTLINE_RGB))
    {
    }

    // A whole row of one colour, from which runs are copied.
    static std::vector<unsigned char> row(int width, const unsigned char rgb[3])
    {
        std::vector<unsigned char> line(size_t(width) * 3);
        for (size_t i = 0; i < line.size(); i += 3) std::copy(rgb, rgb + 3, &line[i]);
        return line;
    }

    void set(int x, int y, const unsigned char rgb[3])
    {
        if (x < 0 || y < first || x >= width || y >= end) return;
        unsigned char* p = &pixels[(size_t(y - first) * size_t(width) + size_t(x)) * 3];
        p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2];
    }
    void fill(const unsigned char rgb[3])
    {
        const std::vector<unsigned char> line = row(width, rgb);
        for (int y = first; y < end; ++y) std::copy(line.begin(), line.end(), pixels + size_t(y - first) * line.size());
    }

    // Every pixel whose centre lies in the face: its colour, or the outline near an edge. Row by
    // row, the pixels inside every edge and those at least the outline inside are runs.
    void drawFace(const Face& f, const unsigned char rgb[3])
    {
        const Point inside = centre(f);
        const Edge edges[3] = {{f[0], f[1], inside}, {f[1], f[2], inside}, {f[2], f[0], inside}};
        const int x0 = std::max(0, int(std::floor(std::min({f[0].x, f[1].x, f[2].x}))));
        const int x1 = std::min(width - 1, int(std::ceil(std::max({f[0].x, f[1].x, f[2].x}))));
        const int y0 = std::max(first, int(std::floor(std::min({f[0].y, f[1].y, f[2].y}))));
        const int y1 = std::min(end - 1, int(std::ceil(std::max({f[0].y, f[1].y, f[2].y}))));
        if (x0 > x1) return;
        const std::vector<unsigned char> faceRow = row(width, rgb);
        for (int y = y0; y <= y1; ++y) {
            int inLo = x0, inHi = x1 + 1, coreLo = x0, coreHi = x1 + 1;
            for (const Edge& edge : edges) {
                edge.narrow(x0, x1, y + 0.5, 0.0, inLo, inHi);
                edge.narrow(x0, x1, y + 0.5, outline, coreLo, coreHi);
            }
            if (inLo >= inHi) continue;
            // The outline is more than nothing, so the core lies within the face.
            if (coreLo >= coreHi) {
                span(y, inLo, inHi, outlineRow);
                continue;
            }
            span(y, inLo, coreLo, outlineRow);
            span(y, coreLo, coreHi, faceRow);
            span(y, coreHi, inHi, outlineRow);
        }
    }

    // A number in the block digits, centred on (cx, cy).
    void drawNumber(int number, double cx, double cy)
    {
        const std::string text = std::to_string(number);
        const int digitWidth = 3 * digitCell, gap = digitCell;
        const int textWidth = int(text.size()) * digitWidth + (int(text.size()) - 1) * gap;
        const int left = int(std::lround(cx)) - textWidth / 2;
        const int top = int(std::lround(cy)) - 5 * digitCell / 2;
        for (size_t i = 0; i < text.size(); ++i) {
            const char* const* glyph = DIGITS[text[i] - '0'];
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (glyph[row][col] == '#')
                        for (int dy = 0; dy < digitCell; ++dy)
                            for (int dx = 0; dx < digitCell; ++dx)
                                set(left + int(i) * (digitWidth + gap) + col * digitCell + dx,
                                    top + row * digitCell + dy, DIGIT_RGB);
        }
    }

    const int width;
    const int first, end;
    const double outline;
    const int digitCell;
    unsigned char* pixels;  // rows first .. end - 1, top-down, red-green-blue

private:
    // Pixels [from, to) of row y, from `line`.
    void span(int y, int from, int to, const std::vector<unsigned char>& line)
    {
        if (from >= to) return;
        std::copy(line.begin() + from * 3, line.begin() + to * 3, pixels + (ptrdiff_t(y - first) * width + from) * 3);
    }

    const std::vector<unsigned char> outlineRow;
};

// The faces and their numbers onto a canvas already in the background colour.
void drawFaces(Canvas& canvas, int width, int height)
{
    const std::array<Face, FACE_COUNT> faces = netFaces(width, height);
    for (int i = 0; i < FACE_COUNT; ++i) {
        unsigned char rgb[3];
        faceColour(i, rgb);
        const Face& f = faces[size_t(i)];
        canvas.drawFace(f, rgb);
        const Point middle = centre(f);
        canvas.drawNumber(i, middle.x, middle.y);
    }
}

}  // namespace

std::vector<unsigned char> drawIcosahedronNet(int width, int height)
{
    if (width < 1 || height < 1) return {};
    // Made from background rows, not first zeroed: in a web page zeroing took as long as drawing.
    const std::vector<unsigned char> line = Canvas::row(width, BACKGROUND_RGB);
    std::vector<unsigned char> pixels;
    pixels.reserve(line.size() * size_t(height));
    for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), line.begin(), line.end());
    Canvas canvas(width, 0, height, pixels.data());
    drawFaces(canvas, width, height);
    return pixels;
}

void drawIcosahedronNetRows(int width, int height, int firstRow, int rowCount, unsigned char* rows)
{
    if (width < 1 || height < 1 || firstRow < 0 || rowCount < 1 || rowCount > height - firstRow) return;
    Canvas canvas(width, firstRow, firstRow + rowCount, rows);
    canvas.fill(BACKGROUND_RGB);
    drawFaces(canvas, width, height);
}

}  // namespace icosphere
