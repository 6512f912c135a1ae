/*
 * Opens the GLFW window with its OpenGL context and switches it between windowed and full screen.
 * window_open checks the size, starts GLFW and calls open_gl_window for 4.1 and then for 3.3, so a
 * first failure is only a warning. The context is made current before GLEW loads, because GLEW
 * looks up its entry points through the current context.
 */
#include "app/window.h"

#include "base/log.h"
#include "base/process.h"
#include "gpu/gl.h"

GLFWwindow *open_gl_window(unsigned level, int major, int minor, int width, int height) {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, major);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, minor);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GL_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, GL_FALSE);
  GLFWwindow *window = glfwCreateWindow(width, height, "fathomlens", nullptr, nullptr);
  if (!window)
    log_message(level, "couldn't create window with OpenGL core %d.%d context\n", major, minor);
  return window;
}

// GLFW reports its own errors through this callback; they are details of the failures
// that the window creation logs anyway.
static void on_glfw_error(int code, const char *description) {
  log_message(LOG_DEBUG, "glfw error %d: %s\n", code, description);
}

GLFWwindow *window_open(int width, int height) {
  // The X protocol carries window sides in 16 bits: Xlib would end the program with its
  // own error text on a larger window.
  if (width > WINDOW_SIDE_MAX || height > WINDOW_SIDE_MAX) {
    log_message(LOG_FATAL, "--size %dx%d: an X window is at most %d pixels wide and high\n", width,
                height, (int)WINDOW_SIDE_MAX);
    return nullptr;
  }
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) {
    log_message(LOG_FATAL, "couldn't initialize glfw\n");
    return nullptr;
  }
  GLFWwindow *window = open_gl_window(LOG_WARN, 4, 1, width, height);
  // Taken from the first attempt alone: after the fallback, window is non-null for a 3.3 context
  // too.
  fp64_supported = window != nullptr;
  if (!window) {
    window = open_gl_window(LOG_ERROR, 3, 3, width, height);
    if (!window) {
      log_message(LOG_FATAL, "couldn't create window\n");
      return nullptr;
    }
    log_message(LOG_WARN, "no FP64 support available, zoom depth will be limited\n");
  }
  glfwMakeContextCurrent(window);
  glewExperimental = GL_TRUE;
  glewInit();
  // glewInit can leave a GL error behind on a core context; reading it here keeps it from being
  // blamed on a later call.
  glGetError();
  return window;
}

// place is written on the way into full screen and read on the way back, so the caller must keep
// the same record between the two calls.
void window_toggle_fullscreen(GLFWwindow *window, window_place *place) {
  if (glfwGetWindowMonitor(window)) {
    glfwSetWindowMonitor(window, nullptr, place->x, place->y, place->width, place->height, 0);
    return;
  }
  GLFWmonitor *monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode *mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (!mode) {
    log_message(LOG_WARN, "no monitor to go full screen on\n");
    return;
  }
  // Position and size are read before the switch, which replaces both.
  glfwGetWindowPos(window, &place->x, &place->y);
  glfwGetWindowSize(window, &place->width, &place->height);
  glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}
