// GLFW's size and cursor queries as the desktop answers them (emcc --js-library): the window's
// size and the cursor in CSS pixels (the desktop's screen coordinates), the framebuffer in the
// canvas's device pixels. Emscripten's GLFW gives canvas pixels for all three, so that on a
// screen with a device pixel ratio of 2 the text would shrink and a drag turn twice as far.
mergeInto(LibraryManager.library, {
  glfwGetWindowSize: function(winid, width, height) {
    var size = Module.page.windowSize();
    if (width) setValue(width, size[0], 'i32');
    if (height) setValue(height, size[1], 'i32');
  },
  glfwGetFramebufferSize: function(winid, width, height) {
    if (width) setValue(width, Module["canvas"].width, 'i32');
    if (height) setValue(height, Module["canvas"].height, 'i32');
  },
  glfwGetCursorPos: function(winid, x, y) {
    if (x) setValue(x, Module.page.cursor[0], 'double');
    if (y) setValue(y, Module.page.cursor[1], 'double');
  },
});
