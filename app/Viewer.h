// The viewer's shell as the tests see it: globals and functions defined in app/main.cpp.
#pragma once

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

extern GLFWwindow* window;
extern int windowWidth, windowHeight;
extern int fbWidth, fbHeight;
extern double runTime;

bool initSharedMem();
void clearSharedMem();
void errorCallback(int error, const char* description);
void preFrame(double frameTime);
void postFrame(double frameTime);
void frame(double frameTime);
