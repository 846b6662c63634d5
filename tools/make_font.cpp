// Renders a monospaced TrueType font (DejaVu Sans Mono) with FreeType into the built-in font: a
// descriptor text and a 256 x 80 sheet, as C++.
//
//   make_font FONT.ttf OUT.cpp          write the source file
//   make_font --check FONT.ttf OUT.cpp  compare OUT.cpp with a fresh rendering: exit 0 when equal,
//                                       1 when not, 77 when it was made by other FreeType or font
//                                       versions (then no comparison is possible)
//
// Every glyph is rendered 1-bit (FreeType's monochrome target with the font's own hints, no
// antialiasing), cropped to its ink and packed with one pixel of spacing.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How the sheet is made; the info line of the descriptor repeats these values. At 16 pixels to the
// em DejaVu Sans Mono's capitals are 12 pixels tall, its accented capitals reach 15 pixels above
// the baseline (the top of the line), its descenders 4 below, and its hinted advance is 10.
const int FONT_SIZE = 16;          // em height in pixels
const int STRETCH_H = 100;         // width in percent of the height
const int LINE_HEIGHT = 20;
const int BASE = 15;               // rows from the top of a line to the baseline
const int ADVANCE = 10;
const int SHEET_W = 256;
const int SHEET_H = 80;
const int SPACING = 1;             // empty pixels between two rectangles
// Packing area: one column is kept free at the right edge and rows 77 to 79 stay empty.
const int PACK_W = SHEET_W - SPACING;
const int PACK_H = 77;

const char* const SHEET_NAME = "bitmapCourier20";
const char* const TEXT_NAME = "fontCourier20";
const char* const HEADER = "text/Courier20.h";

struct Glyph {
    int id = 0;
    int width = 0, height = 0;     // cropped ink box; 1 x 1 and empty for a blank glyph (renderAll)
    int xoffset = 0, yoffset = 0;  // from the pen to the box's left edge, from the line's top to its top
    int x = -1, y = -1;            // place on the sheet, -1 until packed
    std::vector<unsigned char> ink;  // width * height, 1 where inked, rows top-down
};

bool fail(const std::string& message)
{
    std::fprintf(stderr, "make_font: %s\n", message.c_str());
    return false;
}

int exitFailure(const std::string& message)
{
    fail(message);
    return 1;
}

// Crops FreeType's 1-bit bitmap of the slot to its ink. A glyph without ink gets an empty box.
Glyph cropSlot(FT_GlyphSlot slot, int id)
{
    const FT_Bitmap& b = slot->bitmap;
    int left = int(b.width), right = -1, top = int(b.rows), bottom = -1;
    auto bit = [&b](int x, int y) { return (b.buffer[y * b.pitch + (x >> 3)] >> (7 - (x & 7))) & 1; };
    for (int y = 0; y < int(b.rows); ++y)
        for (int x = 0; x < int(b.width); ++x)
            if (bit(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Glyph g;
    g.id = id;
    if (right < 0) return g;
    g.width = right - left + 1;
    g.height = bottom - top + 1;
    g.xoffset = slot->bitmap_left + left;
    g.yoffset = BASE - slot->bitmap_top + top;
    g.ink.resize(size_t(g.width) * g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) g.ink[size_t(y) * g.width + x] = (unsigned char)bit(left + x, top + y);
    return g;
}

bool renderHinted(FT_Face face, int id, Glyph& glyph)
{
    if (FT_Load_Char(face, FT_ULong(id), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
        return fail("cannot render glyph " + std::to_string(id));
    if (face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return fail("no 1-bit bitmap for glyph " + std::to_string(id));
    if (face->glyph->advance.x != ADVANCE * 64)
        return fail("glyph " + std::to_string(id) + " does not advance " + std::to_string(ADVANCE) + " pixels");
    glyph = cropSlot(face->glyph, id);
    return true;
}

// First fit: the topmost, then leftmost, free place of a box with SPACING empty pixels to every
// other box. Sheet edges need no spacing.
class Packer {
public:
    Packer() : used(size_t(PACK_W) * PACK_H, 0) {}

    bool isFree(int x, int y, int w, int h) const
    {
        if (x < 0 || y < 0 || x + w > PACK_W || y + h > PACK_H) return false;
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c)
                if (used[size_t(r) * PACK_W + c]) return false;
        return true;
    }

    // Marks the box and its spacing around it.
    void take(int x, int y, int w, int h)
    {
        for (int r = std::max(0, y - SPACING); r < std::min(PACK_H, y + h + SPACING); ++r)
            for (int c = std::max(0, x - SPACING); c < std::min(PACK_W, x + w + SPACING); ++c)
                used[size_t(r) * PACK_W + c] = 1;
    }

    bool place(int w, int h, int& x, int& y)
    {
        for (y = 0; y + h <= PACK_H; ++y)
            for (x = 0; x + w <= PACK_W; ++x)
                if (isFree(x, y, w, h)) {
                    take(x, y, w, h);
                    return true;
                }
        return false;
    }

private:
    std::vector<unsigned char> used;
};

bool renderAll(FT_Face face, std::vector<Glyph>& glyphs)
{
    for (int id = 32; id <= 255; ++id) {
        if (id == 127) id = 160;  // DEL and the C1 controls have no glyph
        Glyph g;
        if (!renderHinted(face, id, g)) return false;
        if (g.width == 0) {
            // A blank glyph (the spaces) gets an empty one-pixel box on the baseline: every glyph
            // has a rectangle, and only its advance matters.
            g.width = g.height = 1;
            g.yoffset = BASE - 1;
            g.ink.assign(1, 0);
        }
        glyphs.push_back(g);
    }
    return true;
}

// Tall boxes first, each at the topmost, then leftmost, free place, so that the short ones fill
// the gaps left beside them.
bool pack(std::vector<Glyph>& glyphs)
{
    Packer packer;
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) {
        if (a->height != b->height) return a->height > b->height;
        return a->width > b->width;
    });
    for (Glyph* g : order)
        if (!packer.place(g->width, g->height, g->x, g->y))
            return fail("the sheet is full at glyph " + std::to_string(g->id));
    return true;
}

std::string describe(const std::vector<Glyph>& glyphs, const std::string& faceName)
{
    std::ostringstream out;
    out << "\n";
    out << "info face=\"" << faceName << "\" size=" << FONT_SIZE << " bold=0 italic=0 charset=\"\" unicode=1"
        << " stretchH=" << STRETCH_H << " smooth=0 aa=1 padding=0,0,0,0 spacing=" << SPACING << "," << SPACING
        << " outline=0\n";
    out << "common lineHeight=" << LINE_HEIGHT << " base=" << BASE << " scaleW=" << SHEET_W << " scaleH=" << SHEET_H
        << " pages=1 packed=0 alphaChnl=1 redChnl=0 greenChnl=0 blueChnl=0\n";
    out << "page id=0 data=\"" << SHEET_NAME << "\"\n";
    out << "chars count=" << glyphs.size() << "\n";
    for (const Glyph& g : glyphs)
        out << "char id=" << g.id << " x=" << g.x << " y=" << g.y << " width=" << g.width << " height=" << g.height
            << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset << " xadvance=" << ADVANCE << " page=0 chnl=15\n";
    return out.str();
}

std::vector<unsigned char> drawSheet(const std::vector<Glyph>& glyphs)
{
    std::vector<unsigned char> sheet(size_t(SHEET_W) * SHEET_H, 0);
    for (const Glyph& g : glyphs)
        for (int r = 0; r < g.height; ++r)
            for (int c = 0; c < g.width; ++c)
                if (g.ink[size_t(r) * g.width + c]) sheet[size_t(g.y + r) * SHEET_W + g.x + c] = 255;
    return sheet;
}

std::string fontVersion(FT_Face face)
{
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        // Name 5 is the version string; the Macintosh Roman record is plain ASCII.
        if (FT_Get_Sfnt_Name(face, i, &name) || name.name_id != 5 || name.platform_id != 1) continue;
        std::string s(reinterpret_cast<const char*>(name.string), name.string_len);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    return "unknown version";
}

std::string sourceFile(const std::vector<Glyph>& glyphs, const std::string& descriptor,
                       const std::vector<unsigned char>& sheet, const std::string& command,
                       const std::string& versions)
{
    std::ostringstream out;
    out << "// Generated by tools/make_font, do not edit; regenerate with: " << command << "\n";
    out << versions << "\n";
    out << "// The built-in font: " << glyphs.size() << " glyphs rendered 1-bit at " << FONT_SIZE << " px ("
        << STRETCH_H << " % wide) with the font's hints, cropped to their ink; a descriptor of "
        << descriptor.size() << " characters.\n";
    out << "#include \"" << HEADER << "\"\n\n";
    out << "namespace icosphere {\n\n";
    out << "// " << SHEET_W << " x " << SHEET_H << " pixels, one byte each (0 or 255), top row first.\n";
    out << "const unsigned char " << SHEET_NAME << "[" << sheet.size() << "] = {\n";
    const int PER_LINE = 32;
    for (size_t i = 0; i < sheet.size(); i += PER_LINE) {
        out << "   ";
        for (size_t k = i; k < i + PER_LINE && k < sheet.size(); ++k) out << " " << int(sheet[k]) << ",";
        out << "\n";
    }
    out << "};\n\n";
    out << "const char* " << TEXT_NAME << " =";
    size_t start = 0;
    while (start < descriptor.size()) {
        size_t end = descriptor.find('\n', start);
        std::string line = descriptor.substr(start, end - start);
        std::string escaped;
        for (char c : line) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        out << "\n    \"" << escaped << "\\n\"";
        start = end + 1;
    }
    out << ";\n\n";
    out << "}  // namespace icosphere\n";
    return out.str();
}

// The version line of a source file; empty when the file cannot be read.
std::string secondLine(const std::string& text)
{
    size_t first = text.find('\n');
    if (first == std::string::npos) return "";
    return text.substr(first + 1, text.find('\n', first + 1) - first - 1);
}

}  // namespace

int main(int argc, char** argv)
{
    bool check = argc == 4 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: make_font [--check] FONT.ttf OUT.cpp\n");
        return 2;
    }
    const char* fontPath = argv[argc - 2];
    const char* outPath = argv[argc - 1];

    FT_Library library;
    if (FT_Init_FreeType(&library)) return exitFailure("cannot start FreeType");
    FT_Face face;
    if (FT_New_Face(library, fontPath, 0, &face)) {
        FT_Done_FreeType(library);
        return exitFailure(std::string("cannot open ") + fontPath);
    }
    FT_F26Dot6 height = FONT_SIZE * 64;
    FT_F26Dot6 width = (height * STRETCH_H + 50) / 100;
    bool ok = FT_Set_Char_Size(face, width, height, 72, 72) == 0 || fail("cannot set the size");

    std::vector<Glyph> glyphs;
    ok = ok && renderAll(face, glyphs) && pack(glyphs);
    FT_Int major, minor, patch;
    FT_Library_Version(library, &major, &minor, &patch);
    std::string faceName = face->family_name ? face->family_name : "";
    std::string versions = "// FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." +
                           std::to_string(patch) + ", " + faceName + " " + fontVersion(face) + ".";
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok) return 1;

    std::string descriptor = describe(glyphs, faceName);
    std::vector<unsigned char> sheet = drawSheet(glyphs);
    std::string command = std::string("cmake --build build/main --target make_font && ") +
                          "build/main/tools/make_font " + fontPath + " text/Courier20.cpp";
    std::string text = sourceFile(glyphs, descriptor, sheet, command, versions);

    if (check) {
        std::ifstream in(outPath, std::ios::binary);
        std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (committed.empty()) {
            return exitFailure(std::string("cannot read ") + outPath);
        }
        if (secondLine(committed) != versions) {
            std::fprintf(stderr, "make_font: %s was made with other versions (%s), this is %s\n", outPath,
                         secondLine(committed).c_str(), versions.c_str());
            return 77;
        }
        if (committed != text) return exitFailure(std::string(outPath) + " differs from a fresh rendering");
        std::printf("%s matches a fresh rendering\n", outPath);
        return 0;
    }
    std::ofstream out(outPath, std::ios::binary);
    out << text;
    out.close();
    if (!out) return exitFailure(std::string("cannot write ") + outPath);
    int maxRight = 0, maxBottom = 0;
    for (const Glyph& g : glyphs) {
        maxRight = std::max(maxRight, g.x + g.width);
        maxBottom = std::max(maxBottom, g.y + g.height);
    }
    std::printf("%zu glyphs, descriptor %zu characters, largest x + width %d, largest y + height %d\n", glyphs.size(),
                descriptor.size(), maxRight, maxBottom);
    return 0;
}
