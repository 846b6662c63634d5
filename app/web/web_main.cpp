// The web platform: the viewer's core in a page. The browser owns the loop and calls one frame
// per display refresh; the WebGL 2 context is the canvas's, made through emscripten's HTML5 API;
// the clock is the browser's. The page (app/web/page.js) passes its address's options, its input,
// its size and the user's pictures to the exported functions below, each with the handle main()
// gave it.
#include "app/web/PageOptions.h"
#include "app/viewer/Viewer.h"
#include "geometry/IcosahedronNet.h"
#include "gl/Gl.h"
#include "image/Picture.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

// The page's own overlay: what a pointer, a finger and the keys do here, in lines that fit a
// 360-pixel phone (36 glyphs of 10 pixels).
const char* const PAGE_INSTRUCTION = "Drag to turn; H or Help for more";
// The pictures the viewer takes, in the words of both its refusal and the page's, which checks a
// header before the browser decodes it.
const char* const PICTURE_LIMIT = "pictures up to 16384 x 8192 pixels";
static_assert(Image::Picture::DEFAULT_PIXEL_LIMIT == 16384ull * 8192, "the limit's words say its pixels");
const KeyHelp PAGE_HELP[] = {
    {"drag", "turn the sphere"},
    {"pinch/wheel", "zoom"},
    {"right drag", "zoom"},
    {"double tap", "reset the view"},
    {"SPACE", "next level, 0 to " + std::to_string(ViewerOptions::MAX_SPACE_LEVEL)},
    {"[ ]", "frequency down or up"},
    {"D", "fill, wireframe, points"},
    {"F", "flat or smooth shading"},
    {"T", "texture off or on"},
    {"R", "reset the view"},
    {"S", "download a PNG"},
    {"H, Escape", "hide this help"},
};

// The page's clock, in seconds.
double browserSeconds()
{
    return emscripten_get_now() / 1000.0;
}

// What the page shows: the viewer, its context, and the state and frame rate it last showed.
struct Shell {
    explicit Shell(const ViewerOptions& options) : viewer(options, browserSeconds) {}
    Viewer viewer;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::string state;
    std::string frameRate;
};

void show(const std::string& text, const char* kind)
{
    EM_ASM(Module.page.show(UTF8ToString($0), UTF8ToString($1)), text.c_str(), kind);
}

// The texture template is drawn here, not downloaded: the net, as the build draws it into the
// desktop's file.
Image::Picture drawTemplate()
{
    return Image::Picture(ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT, 3,
                          drawIcosahedronNet(ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT));
}

std::string stateOf(const Viewer& viewer)
{
    static const char* const MODES[] = {"filled", "wireframe", "points"};
    const Icosphere& sphere = viewer.getSphere();
    std::ostringstream text;
    if (sphere.isByFrequency()) text << "frequency " << sphere.getFrequency();
    else text << "level " << sphere.getSubdivision();
    text << ", " << sphere.getTriangleCount() << " triangles, "
         << (sphere.getSmooth() ? "smooth" : "flat") << ", " << MODES[int(viewer.getModel().getDrawMode())]
         << (viewer.getModel().getTextureShown() ? "" : ", no texture");
    return text.str();
}

// Sizes as the desktop gives them: the window's in CSS pixels (the desktop's screen coordinates),
// the framebuffer's in the canvas's device pixels.
void readSizes(Shell* shell, bool report)
{
    const int width = EM_ASM_INT(return Module.page.windowSize()[0]);
    const int height = EM_ASM_INT(return Module.page.windowSize()[1]);
    const int pixelWidth = EM_ASM_INT(return Module['canvas'].width);
    const int pixelHeight = EM_ASM_INT(return Module['canvas'].height);
    shell->viewer.resize(width, height, pixelWidth, pixelHeight, report);
}

void stop(Shell* shell)
{
    // Escape: the viewer's GL objects go while the context exists, and no frame follows.
    emscripten_cancel_main_loop();
    shell->viewer.stop();
    emscripten_webgl_destroy_context(shell->context);
    delete shell;
    std::cout << "Terminate program" << std::endl;
    EM_ASM(Module.page.stopped());
}

void frame(void* handle)
{
    Shell* shell = static_cast<Shell*>(handle);
    if (shell->viewer.quitRequested()) {
        stop(shell);
        return;
    }
    shell->viewer.frame();
    std::string state = stateOf(shell->viewer);
    if (state != shell->state) {
        shell->state = state;
        EM_ASM(Module.page.state(UTF8ToString($0)), state.c_str());
    }
    // The figure on the canvas, also where a test can read it.
    const std::string& frameRate = shell->viewer.getModel().getFrameRate().getText();
    if (frameRate != shell->frameRate) {
        shell->frameRate = frameRate;
        EM_ASM(Module.page.frameRate(UTF8ToString($0)), frameRate.c_str());
    }
    EM_ASM(Module.page.frameDrawn());
}

// A picture the viewer takes, or its reason on the page; the sphere keeps its texture then.
int usePicture(Shell* shell, const char* name, const Image::Picture& picture)
{
    if (picture.empty()) {
        show(std::string(name) + ": " + picture.getError(), "picture");
        return 0;
    }
    if (!shell->viewer.replaceTexture(name, picture)) {
        show(std::string(name) + ": the picture could not be made a texture.", "picture");
        return 0;
    }
    return 1;
}

// Screenshots in the page: the framebuffer read back as RGBA (all that WebGL reads) and handed to
// the page, which downloads it as a PNG file. The viewer gives each press a name of its own; the
// browser numbers one that its download folder has already.
ScreenshotResult downloadFramebufferPng(const std::string& fileName, int width, int height, bool, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "The framebuffer is empty.";
        return ScreenshotResult::Failed;
    }
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);   // RGBA rows are whole words
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Alpha is the sphere's own (1) or the clear colour's (0): the picture is opaque, as the
    // desktop's RGB screenshots are.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    Image::Picture picture(width, height, 4, std::move(rgba));
    picture.flipRows();   // GL reads bottom-up; the PNG's rows go top-down
    EM_ASM(Module.page.download(UTF8ToString($0), $1, $2, $3), fileName.c_str(), picture.getPixels(), width, height);
    return ScreenshotResult::Saved;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void icosphere_resize(Shell* shell)
{
    readSizes(shell, true);
}

EMSCRIPTEN_KEEPALIVE void icosphere_key(Shell* shell, int key, int action)
{
    shell->viewer.key(key, action);
}

// The cursor is where the page last tracked it, in CSS pixels from the canvas's top-left corner.
EMSCRIPTEN_KEEPALIVE void icosphere_mouse_button(Shell* shell, int button, int action)
{
    const double x = EM_ASM_DOUBLE(return Module.page.cursor[0]);
    const double y = EM_ASM_DOUBLE(return Module.page.cursor[1]);
    shell->viewer.mouseButton(button, action, x, y);
}

EMSCRIPTEN_KEEPALIVE void icosphere_cursor(Shell* shell, double x, double y)
{
    shell->viewer.cursor(x, y);
}

// Pinch and wheel: the camera's distance times `factor`.
EMSCRIPTEN_KEEPALIVE void icosphere_zoom(Shell* shell, double factor)
{
    shell->viewer.zoom(float(factor));
}

// The bar's "Level -" button.
EMSCRIPTEN_KEEPALIVE void icosphere_level_down(Shell* shell)
{
    shell->viewer.levelDown();
}

// width x height RGBA pixels, rows top-down, as the browser decoded a PNG or JPEG file.
EMSCRIPTEN_KEEPALIVE int icosphere_load_pixels(Shell* shell, const unsigned char* rgba, int width, int height,
                                               const char* name)
{
    if (uint64_t(width) * uint64_t(height) > Image::Picture::DEFAULT_PIXEL_LIMIT) {
        show(std::string(name) + ": " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels is too large (" + PICTURE_LIMIT + "); the sphere keeps its texture.",
             "picture");
        return 0;
    }
    const size_t size = size_t(width) * size_t(height) * 4;
    return usePicture(shell, name, Image::Picture(width, height, 4, std::vector<unsigned char>(rgba, rgba + size)));
}

// A BMP file's bytes, read by Image::Bmp as the desktop reads the file.
EMSCRIPTEN_KEEPALIVE int icosphere_load_bmp(Shell* shell, const unsigned char* bytes, int size, const char* name)
{
    Image::Picture picture;
    picture.decode(bytes, size_t(size));
    return usePicture(shell, name, picture);
}

// For the benchmark: the average milliseconds of `count` frames drawn and finished, or with
// clearOnly of as many that only clear (the floor of any frame on this GL). WebGL's glFinish
// does not wait for the GPU; reading a pixel back does.
EMSCRIPTEN_KEEPALIVE double icosphere_time_frames(Shell* shell, int count, int clearOnly)
{
    unsigned char pixel[4];
    const double start = emscripten_get_now();
    for (int i = 0; i < count; ++i) {
        if (clearOnly) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        else shell->viewer.frame();
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    return (emscripten_get_now() - start) / count;
}

}  // extern "C"

int main(int argc, char** argv)
{
    // The page hands the address's options over as name=value, one an argument.
    std::vector<std::pair<std::string, std::string>> query;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        query.emplace_back(argument.substr(0, equals), equals == std::string::npos ? "" : argument.substr(equals + 1));
    }
    const PageOptions page = readPageOptions(query);
    if (!page.message.empty()) show(page.message, "options");
    ViewerOptions options = page.viewer;
    EM_ASM(Module.page.openingSize($0, $1, $2), options.width, options.height, page.sizeGiven);
    options.width = EM_ASM_INT(return Module.page.windowSize()[0]);
    options.height = EM_ASM_INT(return Module.page.windowSize()[1]);
    Image::Picture drawnTemplate = drawTemplate();

    Shell* shell = new Shell(options);
    if (!shell->viewer.ok()) {
        delete shell;
        return 1;
    }
    // The canvas starts with one device pixel a CSS pixel, as a desktop window without scaling;
    // the page gives it the device pixel ratio once the viewer runs.
    EM_ASM({ Module['canvas'].width = $0; Module['canvas'].height = $1; }, options.width, options.height);
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.stencil = EM_TRUE;
    attributes.antialias = options.msaa > 1;
    // Every extension emscripten would enable costs a round trip to the GPU process, about 2 ms
    // each on the way to the first frame; the viewer uses none.
    attributes.enableExtensionsByDefault = EM_FALSE;
    shell->context = emscripten_webgl_create_context("#canvas", &attributes);
    if (shell->context <= 0 || emscripten_webgl_make_context_current(shell->context) != EMSCRIPTEN_RESULT_SUCCESS) {
        std::cerr << "[ERROR] Failed to create GLFW window" << std::endl;
        show("The viewer could not start: this browser gives no WebGL 2 context.", "stop");
        delete shell;
        return 1;
    }
    std::cout << "GLFW window is created: " << options.width << "x" << options.height << " (Framebuffer: "
              << options.width << "x" << options.height << ")" << std::endl;

    ViewerPlatform platform;
    platform.gl.textureSwizzle = false;     // WebGL 2 has no swizzles
    platform.gl.drawTriangleEdges = nullptr;   // nor polygon modes
    platform.gl.programPointSize = false;      // points take the shader's size anyway
    platform.gl.touchNewBuffers = false;       // WebGL zeroes them itself
    platform.gl.reserveBuffers = false;        // nor room for SPACE's largest mesh: zeroed, it delays the start
    platform.overlay.instruction = PAGE_INSTRUCTION;
    platform.overlay.help = PAGE_HELP;
    platform.overlay.helpCount = int(sizeof PAGE_HELP / sizeof PAGE_HELP[0]);
    platform.saveScreenshot = downloadFramebufferPng;
    // The template drawn here, and no room for SPACE's largest mesh: that waits for the first press.
    shell->viewer.prepare(&drawnTemplate, false, false);
    if (!shell->viewer.start(platform, options.width, options.height, options.width, options.height)) {
        show("The viewer could not start; the browser's console says why.", "stop");
        emscripten_webgl_destroy_context(shell->context);
        delete shell;
        return 1;
    }
    EM_ASM(Module.page.started($0, $1, UTF8ToString($2)), shell, double(Image::Picture::DEFAULT_PIXEL_LIMIT),
           PICTURE_LIMIT);
    // 0 frames per second: at the display's refresh, through requestAnimationFrame.
    emscripten_set_main_loop_arg(frame, shell, 0, false);
    return 0;
}
