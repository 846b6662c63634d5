// Renders FreeMono with FreeType into the built-in font: a descriptor text and a 256 x 80 sheet, as C++.
//
//   make_font FONT.ttf OUT.cpp          write the source file
//   make_font --check FONT.ttf OUT.cpp  compare OUT.cpp with a fresh rendering: exit 0 when equal,
//                                       1 when not, 77 when it was made by other FreeType or font
//                                       versions (then no comparison is possible)
//
// Every glyph is rendered 1-bit (FreeType's monochrome target with the font's own hints, no
// antialiasing), cropped to its ink and packed with one pixel of spacing. A few glyphs have a
// rectangle and offsets fixed in advance because the rest of the program and its tests rely on
// them; those whose natural rendering differs are fitted to their box (see fitGlyph).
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

// How the sheet is made; the info line of the descriptor repeats these values.
const int FONT_SIZE = 18;          // em height in pixels
const int STRETCH_H = 94;          // width in percent of the height: 17 px per em horizontally
const int LINE_HEIGHT = 20;
const int BASE = 15;               // rows from the top of a line to the baseline
const int ADVANCE = 10;            // FreeMono's 600/1000 em at 17 px, rounded by its hints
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
    int width = 0, height = 0;     // cropped ink box; 0 x 0 for a blank glyph
    int xoffset = 0, yoffset = 0;  // from the pen to the box's left edge, from the line's top to its top
    int x = -1, y = -1;            // place on the sheet, -1 until packed
    std::vector<unsigned char> ink;  // width * height, 1 where inked, rows top-down
    bool fixed = false;
    std::string note;              // how a fixed glyph was brought to its box, for the file's comment
};

// Rectangles and offsets that are decided in advance: the blank spaces, and glyphs whose metrics
// the program's layout and tests take as known values.
struct FixedBox {
    int id, x, y, width, height, xoffset, yoffset;
};
const FixedBox FIXED[] = {
    {32, 51, 73, 3, 1, -1, 19},    // space: blank, its advance is what matters
    {65, 95, 40, 10, 10, 0, 5},    // A: cap height 10, standing on the baseline
    {95, 18, 75, 10, 1, 0, 19},    // underscore: 4 rows below the baseline
    {103, 158, 28, 8, 11, 1, 7},   // g: x-height 8, descends 3
    {106, 22, 0, 5, 15, 2, 3},     // j: the tallest box
    {160, 55, 72, 3, 1, -1, 19},   // no-break space: blank like the space
    {255, 211, 0, 10, 13, 0, 5},   // y with diaeresis: the highest id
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

bool matches(const Glyph& g, const FixedBox& box)
{
    return g.width == box.width && g.height == box.height && g.xoffset == box.xoffset && g.yoffset == box.yoffset;
}

// Brings a glyph whose hinted rendering has another box to its fixed one. A box of the right size
// that only sits elsewhere is moved as it is. Otherwise the outline is rendered unhinted under a
// small scale about its centre and a sub-pixel shift, searched in a fixed order,
// and the transform nearest to none whose cropped ink equals the box is taken.
bool fitGlyph(FT_Face face, const FixedBox& box, Glyph& glyph)
{
    if (matches(glyph, box)) {
        glyph.note = "as rendered";
        return true;
    }
    if (glyph.width == box.width && glyph.height == box.height) {
        glyph.note = "moved by (" + std::to_string(box.xoffset - glyph.xoffset) + ", " +
                     std::to_string(box.yoffset - glyph.yoffset) + ") px";
        glyph.xoffset = box.xoffset;
        glyph.yoffset = box.yoffset;
        return true;
    }
    const int MAX_SCALE_STEPS = 30;  // scales from 0.70 to 1.30 in hundredths
    const int SHIFT_STEP = 8;        // sub-pixel shifts of -1/2 to 3/8 px in eighths (26.6 units)
    const FT_Int32 UNHINTED = FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING;
    if (FT_Load_Char(face, FT_ULong(box.id), UNHINTED)) return fail("cannot load glyph " + std::to_string(box.id));
    FT_BBox outline;
    FT_Outline_Get_CBox(&face->glyph->outline, &outline);
    long centerX = (outline.xMin + outline.xMax) / 2, centerY = (outline.yMin + outline.yMax) / 2;
    // Costs in rising order, so the first transform that fits is the one nearest to none.
    for (int cost = 0; cost <= 2 * MAX_SCALE_STEPS; ++cost)
        for (int sy = -MAX_SCALE_STEPS; sy <= MAX_SCALE_STEPS; ++sy)
            for (int sx = -MAX_SCALE_STEPS; sx <= MAX_SCALE_STEPS; ++sx) {
                if (std::abs(sx) + std::abs(sy) != cost) continue;
                for (int dy = -32; dy < 32; dy += SHIFT_STEP)
                    for (int dx = -32; dx < 32; dx += SHIFT_STEP) {
                        // Scales about the centre of the outline's box, then shifts.
                        FT_Matrix m = {FT_Fixed((100 + sx) * 65536 / 100), 0, 0, FT_Fixed((100 + sy) * 65536 / 100)};
                        FT_Vector d = {FT_Pos(-centerX * sx / 100 + dx), FT_Pos(-centerY * sy / 100 + dy)};
                        FT_Set_Transform(face, &m, &d);
                        FT_Error error = FT_Load_Char(face, FT_ULong(box.id), FT_LOAD_RENDER | UNHINTED);
                        FT_Set_Transform(face, nullptr, nullptr);
                        if (error) return fail("cannot render glyph " + std::to_string(box.id));
                        Glyph candidate = cropSlot(face->glyph, box.id);
                        if (!matches(candidate, box)) continue;
                        char note[96];
                        std::snprintf(note, sizeof note, "unhinted, scaled %.2f x %.2f, shifted (%d/64, %d/64) px",
                                      (100 + sx) / 100.0, (100 + sy) / 100.0, dx, dy);
                        glyph = candidate;
                        glyph.note = note;
                        return true;
                    }
            }
    return fail("no rendering of glyph " + std::to_string(box.id) + " fits its box");
}

// First fit around what is already placed: the topmost, then leftmost, free place of the box
// with SPACING empty pixels to every other box. Sheet edges need no spacing.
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
        for (const FixedBox& box : FIXED) {
            if (box.id != id) continue;
            if (g.width == 0) {  // a blank glyph gets its fixed box, left empty
                g.width = box.width;
                g.height = box.height;
                g.xoffset = box.xoffset;
                g.yoffset = box.yoffset;
                g.ink.assign(size_t(g.width) * g.height, 0);
                g.note = "blank";
            } else if (!fitGlyph(face, box, g)) {
                return false;
            }
            g.fixed = true;
            g.x = box.x;
            g.y = box.y;
        }
        if (g.width == 0) return fail("glyph " + std::to_string(id) + " has no ink and no fixed box");
        glyphs.push_back(g);
    }
    return true;
}

bool pack(std::vector<Glyph>& glyphs)
{
    Packer packer;
    for (const Glyph& g : glyphs)
        if (g.fixed) {
            if (!packer.isFree(g.x, g.y, g.width, g.height))
                return fail("fixed box of glyph " + std::to_string(g.id) + " overlaps another");
            packer.take(g.x, g.y, g.width, g.height);
        }
    // Tall boxes first, so that the short ones fill the gaps left beside them.
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs)
        if (!g.fixed) order.push_back(&g);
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
    out << "// Glyphs whose box is fixed in advance:\n";
    for (const Glyph& g : glyphs)
        if (g.fixed) out << "//   " << g.id << ": " << g.note << "\n";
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
    // The hints round the horizontal size to whole pixels; the fitted glyphs see the exact width.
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
