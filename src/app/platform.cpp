/*
 * Gives the main loop one set of calls over either a GLFW window or a headless EGL context.
 * platform_open picks the backend once, depending on whether GLFW starts, and stores its function
 * table in the platform. The platform_ calls at the end only forward through that table, so they
 * need a platform_open that returned true.
 */
#include "app/platform.h"

#include <cstdlib>

#include "app/window.h"
#include "base/log.h"
#include "base/process.h"

// The two tables below fill this by position, so a member added or moved here must be added or
// moved in both.
struct platform_backend {
  void (*events)(platform *p, bool wait);
  bool (*closing)(const platform *p);
  void (*request_close)(platform *p);
  void (*present)(platform *p);
  void (*close)(platform *p);
};

// A waiting call sleeps until some event comes, including the empty one that another thread posts
// with glfwPostEmptyEvent.
static void window_events(platform *p, bool wait) {
  if (wait)
    glfwWaitEvents();
  else
    glfwPollEvents();
}

static bool window_closing(const platform *p) { return glfwWindowShouldClose(p->window); }
static void window_request_close(platform *p) { glfwSetWindowShouldClose(p->window, GLFW_TRUE); }
static void window_present(platform *p) { glfwSwapBuffers(p->window); }
// glfwTerminate also destroys the window and its context, so neither is released separately.
static void window_close(platform *p) { glfwTerminate(); }

static const platform_backend window_backend = {window_events, window_closing, window_request_close,
                                                window_present, window_close};

// Returns at once even with wait set, as no event could ever end the sleep.
static void headless_events(platform *p, bool wait) {}
static bool headless_closing(const platform *p) { return p->closing; }
static void headless_request_close(platform *p) { p->closing = true; }
// The pbuffer is the only buffer: what was drawn is already there to read back.
static void headless_present(platform *p) {}
static void headless_close_backend(platform *p) { headless_close(&p->egl); }

static const platform_backend headless_backend = {headless_events, headless_closing,
                                                  headless_request_close, headless_present,
                                                  headless_close_backend};

static bool open_window(platform *p, int width, int height) {
  p->window = window_open(width, height);
  if (!p->window) return false;
  // Set only once the window exists; after a failure the backend stays null.
  p->backend = &window_backend;
  log_message(LOG_INFO, "OpenGL core %s context in a window\n", fp64_supported ? "4.1" : "3.3");
  return true;
}

static bool open_headless(platform *p, int width, int height) {
  if (!headless_open(&p->egl, width, height, true)) return false;
  p->backend = &headless_backend;
  log_message(LOG_INFO, "OpenGL core %d.%d context headless through EGL (%s platform)\n",
              p->egl.major, p->egl.minor, p->egl.platform);
  return true;
}

bool platform_open(platform *p, bool needs_window, int width, int height) {
  *p = platform();
  // Once GLFW starts, the window is the only choice: if it cannot be opened the run fails rather
  // than falling back to headless.
  if (glfwInit()) return open_window(p, width, height);
  const char *display = getenv("DISPLAY");
  // DISPLAY set to an empty string counts as not set.
  bool no_display = !display || !*display;
  const char *why = nullptr;
  // Fetches the reason glfwInit failed, and sets why to null when GLFW has none; the text replaces
  // null because why is printed with %s.
  glfwGetError(&why);
  if (!why) why = "no reason given";
  if (needs_window) {
    if (no_display)
      log_message(LOG_FATAL,
                  "interactive runs need a display, and DISPLAY is not set: "
                  "render with --one-shot, --tile or --zoom instead\n");
    else
      log_message(LOG_FATAL,
                  "interactive runs need a display, and %s cannot be opened (%s): "
                  "render with --one-shot, --tile or --zoom instead\n",
                  display, why);
    return false;
  }
  // Without a display, headless is the expected case and goes unremarked; a display that is named
  // but cannot be opened gets a notice.
  if (!no_display)
    log_message(LOG_NOTICE, "couldn't open the display %s (%s): rendering headless\n", display,
                why);
  return open_headless(p, width, height);
}

void platform_events(platform *p, bool wait) { p->backend->events(p, wait); }
bool platform_closing(const platform *p) { return p->backend->closing(p); }
void platform_request_close(platform *p) { p->backend->request_close(p); }
void platform_present(platform *p) { p->backend->present(p); }
void platform_close(platform *p) { p->backend->close(p); }
