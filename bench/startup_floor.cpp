// The floor of the viewer's start-up: the least a GLFW program does to show what the viewer shows
// first. It opens the same 500 x 500 window with an OpenGL 3.3 core context, reads the same BMP
// file (the 24-bit template, bytes uploaded as they lie in the file), makes it a texture with
// mipmaps, draws one frame and ends. Without the file it makes no texture: the floor of the
// window and the context alone.
#include "gl/Gl.h"
#include "gl/GlLoader.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

uint32_t little(const std::vector<unsigned char>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}

// The file's pixel rows as they are stored (bottom-up, BGR), unchecked beyond its size: the
// floor reads only the file it is given.
bool readBmp(const char* name, std::vector<unsigned char>& file, int& width, int& height, size_t& pixels)
{
    FILE* in = std::fopen(name, "rb");
    if (!in) return false;
    std::fseek(in, 0, SEEK_END);
    file.resize(size_t(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    const bool read = std::fread(file.data(), 1, file.size(), in) == file.size();
    std::fclose(in);
    if (!read || file.size() < 54 || little(file, 28, 2) != 24) return false;
    pixels = little(file, 10, 4);
    width = int(little(file, 18, 4));
    height = int(little(file, 22, 4));
    return pixels + size_t(width) * 3 * size_t(height) <= file.size();
}

}  // namespace

int main(int argc, char** argv)
{
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(500, 500, argv[0], nullptr, nullptr);
    if (!window) return 1;
    glfwMakeContextCurrent(window);
    if (!icosphere::gl::load(glfwGetProcAddress)) return 1;

    GLuint texture = 0;
    if (argc > 1) {
        std::vector<unsigned char> file;
        int width = 0, height = 0;
        size_t pixels = 0;
        if (!readBmp(argv[1], file, width, height, pixels)) {
            std::fprintf(stderr, "%s: not a 24-bit BMP file\n", argv[1]);
            return 1;
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, width * 3 % 4 ? 1 : 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE, file.data() + pixels);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glfwSwapBuffers(window);

    if (texture) glDeleteTextures(1, &texture);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
