// The icosphere viewer: window and context, start-up, frame loop and shut-down.
#include "app/Viewer.h"

#include <iostream>

// Window and frame state; initSharedMem gives the working values.
GLFWwindow* window = nullptr;
int windowWidth = 0, windowHeight = 0;
int fbWidth = 0, fbHeight = 0;
double runTime = 0.0;

bool initSharedMem()
{
    windowWidth = windowHeight = 500;
    fbWidth = fbHeight = 500;
    runTime = 0.0;
    return true;
}

void clearSharedMem()
{
}

void errorCallback(int, const char* description)
{
    std::cout << "[ERROR]: " << description << std::endl;
}

void preFrame(double)
{
}

void postFrame(double frameTime)
{
    static int frameCount = 0;
    static double elapsedTime = 0.0;
    ++frameCount;
    elapsedTime += frameTime;
    if (elapsedTime > 1.0) {
        frameCount = 0;
        elapsedTime = 0.0;
    }
}

void frame(double)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glfwSwapBuffers(window);
}

#ifndef ICOSPHERE_NO_MAIN
int main(int, char** argv)
{
    initSharedMem();

    glfwInit();   // a failure shows as a window that cannot be created
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    window = glfwCreateWindow(500, 500, argv[0], nullptr, nullptr);
    if (!window) {
        std::cout << "[ERROR] Failed to create GLFW window" << std::endl;
        glfwTerminate();
        return 1;
    }

    int w, h, fbw, fbh;
    glfwGetWindowSize(window, &w, &h);
    glfwGetFramebufferSize(window, &fbw, &fbh);
    std::cout << "GLFW window is created: " << w << "x" << h
              << " (Framebuffer: " << fbw << "x" << fbh << ")" << std::endl;

    glfwMakeContextCurrent(window);
    gladLoadGL(glfwGetProcAddress);
    std::cout << "OpenGL Version: " << glGetString(GL_VERSION) << std::endl;
    std::cout << "GLSL Version: " << glGetString(GL_SHADING_LANGUAGE_VERSION) << std::endl;

    glfwSetErrorCallback(errorCallback);
    glfwSwapInterval(1);

    while (!glfwWindowShouldClose(window)) {
        double t = glfwGetTime();
        double frameTime = t - runTime;
        runTime = t;
        frame(frameTime);
        postFrame(frameTime);
        glfwPollEvents();
    }

    glfwTerminate();
    std::cout << "Terminate program" << std::endl;
    return 0;
}
#endif
