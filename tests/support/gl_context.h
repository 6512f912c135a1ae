// GL tests: a small window with the program's own context (4.1 core, or 3.3 with
// want_fp64 false), the process-wide flags set as the program sets them, and a clean
// teardown. Under an X display (the test command runs the tests under Xvfb) the context
// is a window's; without one (DISPLAY unset) it is the program's headless EGL context.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/headless.h"
#include "app/window.h"
#include "base/log.h"
#include "base/process.h"
#include "gpu/gl.h"

struct gl_context {
  GLFWwindow *window = nullptr;
  headless egl = headless();
  bool headless_open_now = false;

  // Opens a width x height context; de sets de_enabled before any shader is built.
  bool open(int width, int height, bool de = true, bool want_fp64 = true) {
    log_target = stderr;
    de_enabled = de;
    const char *display = getenv("DISPLAY");
    if (!display || !*display) {
      headless_open_now = headless_open(&egl, width, height, want_fp64);
      return headless_open_now;
    }
    glfwSetErrorCallback(nullptr);
    if (!glfwInit()) return false;
    if (want_fp64) window = open_gl_window(LOG_WARN, 4, 1, width, height);
    fp64_supported = window != nullptr;
    if (!window) window = open_gl_window(LOG_ERROR, 3, 3, width, height);
    if (!window) return false;
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    glewInit();
    glGetError();
    return true;
  }

  bool current() const { return window || headless_open_now; }

  void close() {
    if (headless_open_now) {
      headless_close(&egl);
      headless_open_now = false;
      return;
    }
    if (window) glfwDestroyWindow(window);
    window = nullptr;
    glfwTerminate();
  }

  ~gl_context() { close(); }
};
