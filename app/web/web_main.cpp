// The web platform: the viewer's core in a page. The browser owns the loop and calls one frame
// per display refresh; the WebGL 2 context is the canvas's, made through emscripten's HTML5 API;
// the clock is the browser's. The page (app/web/page.js) passes its address's options, its input,
// its size and the user's pictures to the exported functions below, each with the handle main()
// gave it.
#include "app/viewer/Options.h"
#include "app/viewer/Viewer.h"
#include "geometry/IcosahedronNet.h"
#include "gl/Gl.h"
#include "image/Picture.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

// Options of the command line that mean nothing in a page, and what the page has instead.
const struct {
    const char* name;
    const char* instead;
} NOT_IN_PAGE[] = {
    {"--texture", "choose a picture or drop it on the sphere"},
    {"--screenshot", "press S to download a PNG"},
    {"--frames", "the page draws until Escape"},
    {"--help", "the line below the canvas and H show the keys"},
    {"--version", nullptr},   // the page says which version it is instead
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

// The parser's one line without the program's name before it and the pointer to --help after it.
std::string pageLine(std::string line)
{
    const std::string program = std::string(VIEWER_PROGRAM) + ": ";
    if (line.compare(0, program.size(), program) == 0) line.erase(0, program.size());
    const size_t help = line.find(std::string(" (see ") + VIEWER_PROGRAM + " --help)");
    if (help != std::string::npos) line.erase(help);
    while (!line.empty() && (line.back() == '\n' || line.back() == '.')) line.pop_back();
    return line;
}

// The address's options, read by the desktop's parser with the desktop's rules. Each one is
// tried alone first, so that a bad one is named on the page and keeps its default while the
// others still count. sizeGiven tells whether a good --size fixes the canvas's size.
ViewerOptions pageOptions(int argc, char** argv, bool& sizeGiven)
{
    sizeGiven = false;
    std::vector<const char*> good = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string name = argument.substr(0, argument.find('='));
        bool used = true;
        for (const auto& option : NOT_IN_PAGE) {
            if (name != option.name) continue;
            const std::string instead = option.instead ? option.instead : std::string("this is ") + VIEWER_PROGRAM + " " + VIEWER_VERSION;
            show(name.substr(2) + " is not an option of the page: " + instead + ".", "options");
            used = false;
        }
        if (!used) continue;
        ViewerOptions probe;
        std::ostringstream out, err;
        const char* alone[] = {argv[0], argv[i]};
        if (parseOptions(2, alone, probe, out, err)) {
            show(pageLine(err.str()) + "; the default is used.", "options");
            continue;
        }
        good.push_back(argv[i]);
        if (name == "--size") sizeGiven = true;
    }
    ViewerOptions options;
    std::ostringstream out, err;
    if (parseOptions(int(good.size()), good.data(), options, out, err)) {
        // Each was good alone; together they were not (the same option twice, say).
        show(pageLine(err.str()) + "; the defaults are used.", "options");
        options = ViewerOptions();
        sizeGiven = false;
    }
    return options;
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
    const int pixelWidth = EM_ASM_INT(return Module.canvas.width);
    const int pixelHeight = EM_ASM_INT(return Module.canvas.height);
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
        EM_ASM(Module.frameRate = UTF8ToString($0), frameRate.c_str());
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
    const size_t row = size_t(width) * 4;
    std::vector<unsigned char> rgba(row * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);   // RGBA rows are whole words
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL reads bottom-up; the PNG's rows go top-down. Alpha is the sphere's own (1) or the clear
    // colour's (0): the picture is opaque, as the desktop's RGB screenshots are.
    std::vector<unsigned char> top(rgba.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(rgba.data() + size_t(height - 1 - y) * row, row, top.data() + size_t(y) * row);
    for (size_t i = 3; i < top.size(); i += 4) top[i] = 255;
    EM_ASM(Module.page.download(UTF8ToString($0), $1, $2, $3), fileName.c_str(), top.data(), width, height);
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

// width x height RGBA pixels, rows top-down, as the browser decoded a PNG or JPEG file.
EMSCRIPTEN_KEEPALIVE int icosphere_load_pixels(Shell* shell, const unsigned char* rgba, int width, int height,
                                               const char* name)
{
    if (uint64_t(width) * uint64_t(height) > Image::Picture::DEFAULT_PIXEL_LIMIT) {
        std::ostringstream reason;
        reason << width << "x" << height << " pixels is more than the " << Image::Picture::DEFAULT_PIXEL_LIMIT
               << " a picture may have.";
        show(std::string(name) + ": " + reason.str(), "picture");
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
    bool fixed = false;
    ViewerOptions options = pageOptions(argc, argv, fixed);
    EM_ASM(Module.page.openingSize($0, $1, $2), options.width, options.height, fixed);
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
    EM_ASM({ Module.canvas.width = $0; Module.canvas.height = $1; }, options.width, options.height);
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.stencil = EM_TRUE;
    attributes.antialias = options.msaa > 1;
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
    platform.saveScreenshot = downloadFramebufferPng;
    shell->viewer.prepare(&drawnTemplate);
    if (!shell->viewer.start(platform, options.width, options.height, options.width, options.height)) {
        show("The viewer could not start; the browser's console says why.", "stop");
        emscripten_webgl_destroy_context(shell->context);
        delete shell;
        return 1;
    }
    EM_ASM(Module.page.started($0), shell);
    // 0 frames per second: at the display's refresh, through requestAnimationFrame.
    emscripten_set_main_loop_arg(frame, shell, 0, false);
    return 0;
}
