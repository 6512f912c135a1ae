// The window and its GL context: one fixed-size window with an OpenGL 4.1 core context,
// or a 3.3 one when 4.1 is not available (then fp64_supported stays false and only fp32
// renders). GLEW is loaded once the context is current.
// Call order: window_open (which initialises GLFW) ... glfwTerminate at the end.
#pragma once
#include <GLFW/glfw3.h>

// Sets the hints and creates the window; logs at the given level and returns null on
// failure.
GLFWwindow *open_gl_window(unsigned level, int major, int minor, int width, int height);

enum { WINDOW_SIDE_MAX = 65535 };

// A side above WINDOW_SIDE_MAX is refused (FATAL); else glfwInit, the 4.1 window or the
// 3.3 fallback (setting fp64_supported), context current, GLEW loaded. On failure logs
// the FATAL line and returns null (GLFW is left as it is).
GLFWwindow *window_open(int width, int height);

// Where a window was before it went full screen, to go back there.
struct window_place {
  int x, y, width, height;
};

// Full screen on the primary monitor at its current mode, or back to the place it had
// before. The new size arrives through the framebuffer-size callback.
void window_toggle_fullscreen(GLFWwindow *window, window_place *place);
