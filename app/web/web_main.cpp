// The viewer in a web page (placeholder until the viewer object lands).
#include "app/Options.h"
#include "text/BitmapFontData.h"
#include "text/Courier20.h"

#include <GLES3/gl3.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <emscripten.h>

#include <iostream>
#include <sstream>

using namespace icosphere;

namespace {
GLFWwindow* window = nullptr;
BitmapFontData* font = nullptr;
void frame()
{
    glClearColor(0, 0, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    font->setWindowSize(500, 500);
    font->drawText(1, 4, "Press SPACE to change the subdivision");
    EM_ASM(Module.page.frameDrawn());
}
}  // namespace

int main(int argc, char** argv)
{
    ViewerOptions options;
    std::ostringstream out, err;
    auto code = parseOptions(argc, argv, options, out, err);
    if (code) std::cout << err.str();
    glfwInit();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    window = glfwCreateWindow(500, 500, "icosphere", nullptr, nullptr);
    glfwMakeContextCurrent(window);
    std::cout << "OpenGL Version: " << glGetString(GL_VERSION) << std::endl;
    font = new BitmapFontData;
    font->loadFont(fontCourier20, bitmapCourier20);
    emscripten_set_main_loop(frame, 0, 0);
}
