// The viewer in a web page: the browser owns the loop and calls one frame per display refresh.
// The page (app/web/page.js) passes its address's options, its input, its size and the user's
// pictures to the exported functions below, each with the handle main() gave it.
#include "app/web/PageOptions.h"
#include "app/viewer/Viewer.h"
#include "geometry/IcosahedronNet.h"
#include "gl/Gl.h"
#include "image/Picture.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

// What the page shows: the shell's view of the viewer, and the line of state it last showed.
struct Shell {
    Shell(const ViewerOptions& options, Image::Picture& drawnTemplate) : viewer(options, VIEWER_PROGRAM, &drawnTemplate) {}
    Viewer viewer;
    std::string state;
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
    text << "level " << sphere.getSubdivision() << ", " << sphere.getTriangleCount() << " triangles, "
         << (sphere.getSmooth() ? "smooth" : "flat") << ", " << MODES[viewer.getDrawMode()]
         << (viewer.getTextureShown() ? "" : ", no texture");
    return text.str();
}

void frame(void* handle)
{
    Shell* shell = static_cast<Shell*>(handle);
    if (shell->viewer.closing()) {
        // Escape: the viewer releases its GL objects as on the desktop, and no frame follows.
        emscripten_cancel_main_loop();
        delete shell;
        std::cout << "Terminate program" << std::endl;
        EM_ASM(Module.page.stopped());
        return;
    }
    shell->viewer.frame();
    std::string state = stateOf(shell->viewer);
    if (state != shell->state) {
        shell->state = state;
        EM_ASM(Module.page.state(UTF8ToString($0)), state.c_str());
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

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void icosphere_resize(Shell* shell)
{
    shell->viewer.windowSizeCallback();
    shell->viewer.framebufferSizeCallback();
}

EMSCRIPTEN_KEEPALIVE void icosphere_key(Shell* shell, int key, int action)
{
    shell->viewer.keyCallback(key, action);
}

EMSCRIPTEN_KEEPALIVE void icosphere_mouse_button(Shell* shell, int button, int action)
{
    shell->viewer.mouseButtonCallback(button, action);
}

EMSCRIPTEN_KEEPALIVE void icosphere_cursor(Shell* shell, double x, double y)
{
    shell->viewer.cursorPosCallback(x, y);
}

// Pinch and wheel: the camera's distance times `factor`, within the viewer's limits, as a right
// drag of the matching height gives it (the drag moves the camera 0.2 radii a screen unit).
EMSCRIPTEN_KEEPALIVE void icosphere_zoom(Shell* shell, double factor)
{
    Viewer& viewer = shell->viewer;
    const double distance = viewer.getCameraDistance();
    const double units = distance * (1.0 - factor) / (0.2 * viewer.getSphere().getRadius());
    double x = 0, y = 0;
    glfwGetCursorPos(viewer.getWindow(), &x, &y);
    viewer.mouseButtonCallback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    viewer.cursorPosCallback(x, y + units);
    viewer.mouseButtonCallback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE);
}

// The level button: SPACE's steps, `delta` of them forward or back around 0 to the top level.
EMSCRIPTEN_KEEPALIVE void icosphere_step_level(Shell* shell, int delta)
{
    const int levels = ViewerOptions::MAX_SPACE_LEVEL + 1;
    const int level = std::min(shell->viewer.getSphere().getSubdivision(), levels);
    const int target = ((level + delta) % levels + levels) % levels;
    // From a level above SPACE's the first press goes to 0.
    for (int now = level; now != target; now = now + 1 >= levels ? 0 : now + 1)
        shell->viewer.keyCallback(GLFW_KEY_SPACE, GLFW_PRESS);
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
    // The reader takes regular files; the page's memory file system holds this one briefly.
    const char* const file = "/picture.bmp";
    FILE* out = std::fopen(file, "wb");
    const bool written = out && std::fwrite(bytes, 1, size_t(size), out) == size_t(size);
    if (out) std::fclose(out);
    Image::Picture picture;
    if (written) picture.load(file);
    std::remove(file);
    if (!written) {
        show(std::string(name) + ": the page could not hold the file.", "picture");
        return 0;
    }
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
    PageOptions page = readPageOptions(query);
    if (!page.message.empty()) show(page.message, "options");
    ViewerOptions options = page.viewer;
    EM_ASM(Module.page.openingSize($0, $1, $2), options.width, options.height, page.sizeGiven);
    options.width = EM_ASM_INT(return Module.page.windowSize()[0]);
    options.height = EM_ASM_INT(return Module.page.windowSize()[1]);
    Image::Picture drawnTemplate = drawTemplate();

    Shell* shell = new Shell(options, drawnTemplate);
    if (!shell->viewer.ok()) {
        show("The viewer could not start: this browser gives no WebGL 2 context.", "stop");
        delete shell;
        return 1;
    }
    // The page's input and sizes come through the functions above, in CSS pixels as the desktop
    // gives screen coordinates; emscripten's GLFW would deliver its own in canvas pixels as well.
    GLFWwindow* window = shell->viewer.getWindow();
    glfwSetKeyCallback(window, nullptr);
    glfwSetMouseButtonCallback(window, nullptr);
    glfwSetCursorPosCallback(window, nullptr);
    glfwSetFramebufferSizeCallback(window, nullptr);
    glfwSetWindowSizeCallback(window, nullptr);
    EM_ASM(Module.page.started($0), shell);
    // 0 frames per second: at the display's refresh, through requestAnimationFrame.
    emscripten_set_main_loop_arg(frame, shell, 0, false);
    return 0;
}
