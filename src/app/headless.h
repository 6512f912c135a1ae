// A headless OpenGL context through EGL, for runs that need no window: Mesa's
// surfaceless platform, else the first EGL device that gives a context. A pbuffer of
// the run's size is the default framebuffer, so the picture is drawn and read back
// exactly as in a window. Core 4.1 where available, else 3.3 (then fp64_supported
// stays false), as for a window. GLEW is loaded once the context is current.
// Call order: headless_open ... headless_close; no GLFW involved.
#pragma once
#include <EGL/egl.h>

struct headless {
  EGLDisplay display;
  EGLConfig config;
  EGLSurface surface;
  EGLContext context;
  const char *platform;  // "surfaceless" or "device": which EGL platform gave the context
  int major, minor;      // the context's version
};

// want_fp64 false asks for 3.3 only. On failure logs the FATAL line, releases what it
// made and returns false.
bool headless_open(headless *h, int width, int height, bool want_fp64);
void headless_close(headless *h);

// A second context of h's version that shares its objects (programs, buffers), with a
// 1x1 pbuffer of its own, for another thread; false when EGL gives none.
struct headless_helper {
  EGLSurface surface;
  EGLContext context;
};
bool headless_helper_open(const headless *h, headless_helper *helper);
// On the helper's thread: makes its context current there, or (detach) none.
void headless_helper_attach(const headless *h, headless_helper *helper, bool attach);
void headless_helper_close(const headless *h, headless_helper *helper);
