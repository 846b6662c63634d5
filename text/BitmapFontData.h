// A bitmap font read from a BMFont-style text descriptor, drawn glyph by glyph with its own GL program.
#pragma once

// Relative, so that <icosphere/text/BitmapFontData.h> compiles too.
#include "../math/Matrices.h"
#include "../math/Vectors.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace icosphere {

class Tokenizer;

// One glyph: its rectangle in the sheet (pixels, y down from the top row), its placement and its
// texture coordinates. A default glyph is all zero and draws nothing.
struct BitmapCharacter {
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t xoffset = 0;   // from the pen to the rectangle's left edge
    int16_t yoffset = 0;   // from the top of the line down to the rectangle's top edge
    int16_t xadvance = 0;  // pen advance after the glyph
    int16_t page = 0;
    float s1 = 0, t1 = 0;  // top-left corner
    float s2 = 0, t2 = 0;  // bottom-right corner
};

class BitmapFontData {
public:
    // Glyph id pair (previous, current) to the pen adjustment in pixels.
    using KerningMap = std::map<std::pair<int16_t, int16_t>, int16_t>;

    // Creates no GL object: a font may be built before any context exists.
    BitmapFontData();
    // Releases as release() does; makes no GL call when nothing is left to release.
    ~BitmapFontData();
    BitmapFontData(const BitmapFontData&) = delete;
    BitmapFontData& operator=(const BitmapFontData&) = delete;

    // Replaces the glyph and kerning tables and the page texture from a zero-terminated descriptor
    // and a scaleW x scaleH sheet of one byte per pixel (rows from the top). False, with nothing
    // changed, when either pointer is null or no OpenGL 3.3 context is current. Metrics that the
    // descriptor leaves out keep their previous values.
    bool loadFont(const char* descriptor, const unsigned char* bitmap);
    // The GL-free part of loadFont: reads every line of the descriptor into the metrics and tables,
    // adding to what is there. Texture coordinates are left to initUVs(). A null text reads nothing.
    void parseDescriptor(const char* descriptor);
    // Recomputes every glyph's texture coordinates from invScaleW and invScaleH.
    void initUVs();
    // Deletes the page textures (one call each), the quad buffer, the vertex array and the program,
    // zeroes their names and empties the tables. Call while the context is current.
    void release();

    // Splits "key=value" at its first equals sign (anything after a second one is ignored). The
    // number is read as stream extraction reads it: leading whitespace, an optional sign, decimal
    // digits up to the first other character, saturated to the int16 range. A value that does not
    // begin with a number, or is missing, is 0.
    static void getFieldAndValue(const std::string& word, std::string& field, int16_t& value);
    static void getFieldAndValue(const std::string& word, std::string& field, std::string& value);
    // Drops the first and last characters ("\"abc\"" becomes "abc"); an empty string stays empty.
    static void trimQuotes(std::string& text);

    // Orthographic projection of the window: (0, 0) at the bottom-left corner, one unit per pixel.
    void setWindowSize(int width, int height);
    void setColor(float r, float g, float b, float a);
    void setColor(const float* rgba);  // a null pointer leaves the colour as it is
    void setColor(const Vector4& rgba);
    void setScale(float x, float y);
    void setScale(const Vector2& xy);
    void setAngle(float degrees);

    // Width in pixels of the text as one line: advances and kerning times the horizontal scale,
    // rounded. Bytes are glyph ids 0 to 255; ids without a glyph advance by their kerning only.
    // A null text measures 0.
    int getTextWidth(const char* text) const;
    // Rows of the text's ink below its baseline, times the vertical scale and rounded as widths
    // are: the most any glyph's rectangle reaches below base; 0 when none does. Spaces have no
    // ink, whatever their rectangles say, and ids without a glyph none either. A null text is 0.
    int getTextDescent(const char* text) const;
    // Draws the text with the pen starting at (x, y) on the baseline, in window pixels from the
    // bottom-left corner, and returns getTextWidth(text). A null text or a font without a texture
    // returns 0 and makes no GL call. Leaves no program, vertex array or texture bound, texture
    // unit 0 active, blending on (source alpha, one minus source alpha) and the quad buffer bound.
    int drawText(float x, float y, const char* text);

    // The GL steps of loadFont. initShader and initVBO create their objects once; initShader is
    // true when the program exists or has just linked (logs are printed on failure).
    // generateTexture uploads a scaleW x scaleH sheet and returns the new texture's name.
    bool initShader();
    void initVBO();
    unsigned int generateTexture(const unsigned char* bitmap);

    const Vector4& getColor() const { return color; }
    const Vector2& getScale() const { return scale; }
    float getAngle() const { return angle; }
    const Matrix4& getProjection() const { return projection; }
    unsigned int getVertexBufferId() const { return vertexBufferId; }
    unsigned int getVertexArrayId() const { return vertexArrayId; }
    unsigned int getProgramId() const { return programId; }
    // The four vertices (x, y, z, s, t) of the last glyph this font drew.
    const float* getQuadVertices() const { return quadVertices; }

    // What the descriptor said; read directly (the application places text with base).
    int16_t lineHeight = 0;
    int16_t base = 0;          // pixels from the top of a line to its baseline
    int16_t scaleW = 0;        // sheet size in pixels
    int16_t scaleH = 0;
    float invScaleW = 1.0f;
    float invScaleH = 1.0f;
    int16_t characterCount = 0;  // the chars line's count; nothing relies on it
    std::vector<unsigned int> textureIds;  // one per page; loadFont makes exactly one
    std::map<int16_t, BitmapCharacter> characters;
    KerningMap kernings;

private:
    // The glyph tables and the page textures.
    void releaseGlyphs();
    void parseCommon(Tokenizer& words);
    void parseCharacterCount(Tokenizer& words);
    void parseCharacter(Tokenizer& words);
    void parseKerning(Tokenizer& words);
    // Bytes 128 to 255 are ids 128 to 255 (not negative), so Latin-1 glyphs are reachable.
    static int16_t glyphId(char c);
    // Missing glyphs count as all-zero ones, missing pairs as 0.
    const BitmapCharacter& glyph(int16_t id) const;
    int16_t kerning(int16_t previous, int16_t current) const;
    // v + 0.5 truncated toward zero.
    static int roundToPixel(float v);
    int roundWidth(long long pen) const;

    unsigned int vertexBufferId = 0;
    unsigned int vertexArrayId = 0;
    unsigned int programId = 0;
    int locMatrixModelViewProjection = 0;
    int locMaterialDiffuse = 0;
    int locMap0 = 0;
    Vector4 color;
    Vector2 scale;
    float angle = 0;
    Matrix4 projection;

    float quadVertices[20] = {};
    // The triangles of the text being drawn, kept so that its storage is reused from text to text.
    std::vector<float> batch;
    static const char* const vsSource;
    static const char* const fsSource;
};

}  // namespace icosphere
