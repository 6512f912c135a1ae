// The GL context of a run and the little the main loop asks of it, through a table of
// two backends: a GLFW window (runs with a display, and every interactive run) or a
// headless EGL context (one-shot, tile and zoom runs without a display). GLFW stays the
// only part that knows about windows; headless there are no events, presenting is
// nothing and closing is a flag.
// Call order: platform_open, then the renderer's life, then platform_close.
#pragma once
#include <GLFW/glfw3.h>

#include "app/headless.h"

struct platform_backend;

struct platform {
  const platform_backend *backend;
  GLFWwindow *window;  // the window backend's window; null when headless
  headless egl;        // the headless backend's context
  bool closing;        // headless: the run has asked to stop
};

// The window when a display can be opened (or the run needs a window), else headless.
// Logs which one runs (INFO); on failure logs the FATAL line and returns false.
bool platform_open(platform *p, bool needs_window, int width, int height);
// Handles pending window events; with wait, sleeps until one arrives.
void platform_events(platform *p, bool wait);
bool platform_closing(const platform *p);
void platform_request_close(platform *p);
// Shows the frame just drawn.
void platform_present(platform *p);
void platform_close(platform *p);
