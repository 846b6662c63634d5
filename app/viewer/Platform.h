// What the viewer needs from the platform it runs on: the GL context it asks GLFW for, the GL
// entry points once that context is current, and how it draws what GL ES lacks. The desktop's
// answers are in PlatformDesktop.cpp; a browser build links its own. The shaders' version line
// is the gl library's (GLSL_PROLOGUE).
#pragma once

// Window hints for the context the viewer draws with (on the desktop OpenGL 3.3 core), set after
// glfwInit and before the window is created.
void requestGlContext();

// Makes the GL entry points callable for the context current on this thread; false when they
// cannot be loaded.
bool loadGlEntryPoints();

// Whether textures take swizzles (OpenGL 3.3 does, WebGL 2 does not): without them grey pictures
// are widened to red, green and blue before their upload.
extern const bool TEXTURE_SWIZZLE;

// Draws the first `indexCount` indices of the bound vertex array's element buffer as the edges
// of their triangles, as a polygon mode of lines does; false when the platform has no polygon
// modes (WebGL 2), and the viewer draws the edges from a list of lines.
bool drawTriangleEdges(int indexCount);
