// The viewer's GL half: the sphere's program, buffers and texture, its draw in the three modes
// and the overlay through the font. It reads the model and the mesh; it owns every GL name it
// makes and releases them all in release(). Every call needs the viewer's context current.
#pragma once

#include "app/viewer/ViewerModel.h"
#include "geometry/Icosphere.h"
#include "geometry/TextureMapping.h"
#include "text/BitmapFontData.h"

#include <string>
#include <vector>

namespace icosphere {
namespace Image {
class Picture;
}
}  // namespace icosphere

// What GL offers beyond what both flavours share, as the platform says.
struct GlFeatures {
    // Whether textures take swizzles (OpenGL 3.3 does, WebGL 2 does not): without them grey
    // pictures are widened to red, green and blue before their upload.
    bool textureSwizzle = true;
    // Draws the first `indexCount` indices of the bound vertex array's element buffer as the
    // edges of their triangles, as a polygon mode of lines does; null where GL has no polygon
    // modes (WebGL 2): the renderer then draws the edges from a list of lines.
    void (*drawTriangleEdges)(int indexCount) = nullptr;
    // Whether points take their size from the shader only once GL_PROGRAM_POINT_SIZE is enabled
    // (OpenGL 3.3); WebGL 2 always takes it from there.
    bool programPointSize = true;
    // Whether new buffer storage is written through once, so that its pages are in memory before
    // the first press that needs them (the desktop's driver). WebGL zeroes new storage itself, in
    // another process: writing it again only delays the page's first frame.
    bool touchNewBuffers = true;
    // Whether new buffer storage has room for SPACE's largest mesh, so that the presses up to it
    // write in place. In WebGL its 9 MB, zeroed in another process, took 20 ms of the page's first
    // frame: there each press gets the storage its mesh needs.
    bool reserveBuffers = true;
};

// The overlay's words, which a platform may make its own (the page's keys and touch); null or
// 0 keep the desktop's instruction line and KEY_HELP.
struct OverlayText {
    const char* instruction = nullptr;
    const KeyHelp* help = nullptr;
    int helpCount = 0;
};

class ViewerRenderer {
public:
    ViewerRenderer() = default;
    // Names left by a renderer never released go with their context.
    ~ViewerRenderer() = default;
    ViewerRenderer(const ViewerRenderer&) = delete;
    ViewerRenderer& operator=(const ViewerRenderer&) = delete;

    // The fixed GL state, the sphere's program for the mapping, its buffers with the mesh, and
    // the font. False after the reason on standard error when the program did not link, the
    // font could not be loaded or GL had no memory for the buffers; the caller then releases.
    bool create(TextureMapping mapping, const icosphere::Icosphere& sphere, const GlFeatures& features);
    // The instruction line and the help's lines from now on.
    void setOverlayText(const OverlayText& text)
    {
        overlay = text;
        helpLines.clear();
    }
    // Writes the mesh into the buffers, into the storage they have when it fits. False when GL had
    // no memory for new storage: nothing is drawn then until an upload succeeds.
    bool upload(const icosphere::Icosphere& sphere);
    // The sphere's texture from now on, made from the picture (under its name, as makeTexture
    // says, with its mipmap levels where they are given); false, and the texture kept, when none
    // could be made.
    bool replaceTexture(const char* name, const icosphere::Image::Picture& picture,
                        const std::vector<std::vector<unsigned char>>* levels = nullptr);
    // The depth test and culling of the mode: on for filled, off for the two that show the back.
    void applyDrawMode(DrawMode mode);
    void showTexture(bool shown);
    // The framebuffer's size, for every frame until it changes.
    void setViewport(int framebufferWidth, int framebufferHeight);
    // Clears, draws the sphere as the model's mode says and
    // the overlay: the instruction line, the frame rate unless `withRate` is false, the help.
    void draw(const ViewerModel& model, const icosphere::Icosphere& sphere, bool withRate);

    // Escape: the sphere's buffers, vertex array and texture, each name back to 0.
    void releaseSphere();
    // Everything: the sphere's objects, its program and the font's objects.
    void release();

    unsigned int getVertexArrayId() const { return vaoId; }
    unsigned int getVertexBufferId() const { return vboId; }
    unsigned int getIndexBufferId() const { return iboId; }
    unsigned int getTextureId() const { return texId; }
    unsigned int getProgramId() const { return progId; }

    // Reads a BMP, PNG or JPEG file no larger than the largest texture the current context takes
    // (saying so, as makeTexture does); false after "[ERROR] <file>: <reason>" on standard error.
    static bool readPicture(const std::string& fileName, icosphere::Image::Picture& picture);
    // The levels below the picture's own of its mipmap chain, down to 1 x 1, each the box-filtered
    // half of the one above; the processor's work, which needs no context and may be done ahead.
    static std::vector<std::vector<unsigned char>> mipmapLevels(const icosphere::Image::Picture& picture);
    // The name of a new mipmapped texture made from the picture, scaled down to the largest
    // texture the context takes (saying so, under the picture's name), or 0 when the picture has
    // no pixels or GL has no memory for it. Left bound to unit 0. Grey pictures are widened to
    // RGB where textures take no swizzles. The chain is `levels` (of mipmapLevels) where they fit
    // the texture made, else GL makes it.
    static unsigned int makeTexture(const char* name, const icosphere::Image::Picture& picture, bool wrap,
                                    bool textureSwizzle = true,
                                    const std::vector<std::vector<unsigned char>>* levels = nullptr);
    // Both: the texture of a file, or 0 after its reason.
    static unsigned int loadTexture(const char* fileName, bool wrap);
    // The sphere's program for a mapping, built from shader bodies that the platform's prologue
    // and the mapping's switch go before; logs as buildShaderProgram prints them.
    static unsigned int buildProgram(const char* vertexBody, const char* fragmentBody, TextureMapping mapping,
                                     bool& linked);
    static const char* const VERTEX_SHADER;
    static const char* const FRAGMENT_SHADER;

private:
    void initGL();
    bool initGLSL();
    // The mesh as the mode asks: its triangles, every triangle's three edges as lines, or every
    // triangle's corners as points.
    void drawMesh(DrawMode mode, const icosphere::Icosphere& sphere);
    void showInfo(const ViewerModel& model, bool withRate);
    // A translucent dark rectangle from (left, bottom) to (right, top), window pixels from the
    // bottom-left corner, under text that must read over any face of the sphere.
    void drawPanel(int left, int bottom, int right, int top, int windowWidth, int windowHeight);

    TextureMapping mapping = TextureMapping::Net;
    GlFeatures features;
    OverlayText overlay;
    // The help's lines and the widest one's width, made when the help is first drawn.
    std::vector<std::string> helpLines;
    int helpWidth = 0;
    icosphere::BitmapFontData bmFont;

    unsigned int vaoId = 0, vboId = 0, iboId = 0, texId = 0, progId = 0;
    // The panels' program; without it the text goes on without its panels.
    unsigned int panelProgId = 0;
    int uniformPanelRect = -1, uniformPanelColour = -1;
    // Bytes of storage the buffers have; a smaller mesh is written into it, not into new storage.
    long long vboCapacity = 0, iboCapacity = 0;
    // The number of indices the buffers hold.
    long long indexCount = 0;
    // The wireframe's lines, two indices an edge, made from the triangles when it is first drawn
    // after a change of the mesh.
    unsigned int edgeIboId = 0;
    long long edgeCapacity = 0;
    bool edgesStale = true;
    int uniformMatrixModelView = -1, uniformMatrixModelViewProjection = -1, uniformMatrixNormal = -1;
    int uniformTextureUsed = -1, uniformPointSize = -1;
    int attribVertexPosition = -1, attribVertexNormal = -1, attribVertexTexCoord = -1;
};
