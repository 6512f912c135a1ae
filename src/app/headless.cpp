/*
 * Gets an OpenGL context without a window by trying EGL platforms in turn until one gives a
 * display, a pbuffer and a context that can be made current. An attempt that fails after its
 * display was initialised releases what it made, so the next starts from empty handles. The
 * configuration and version that worked stay in the headless record, and the helper context is
 * built from them so that it can share objects. A helper uses the main display, so it has to be
 * closed before headless_close.
 */
#include "app/headless.h"

#include <EGL/eglext.h>

#include <cstring>

#include "base/log.h"
#include "base/process.h"
#include "gpu/gl.h"

static bool has_word(const char *list, const char *word) {
  // Matches whole words in a space-separated list: a search for EGL_EXT_platform does not stop at
  // EGL_EXT_platform_device, because an underscore follows. A null list, which EGL returns when it
  // has no client extensions, holds no word.
  size_t n = strlen(word);
  for (const char *p = list ? strstr(list, word) : nullptr; p; p = strstr(p + n, word))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

static EGLContext create_context(EGLDisplay display, EGLConfig config, int major, int minor,
                                 EGLContext share = EGL_NO_CONTEXT) {
  // Attributes come in name and value pairs ended by EGL_NONE. On failure the result is
  // EGL_NO_CONTEXT, which callers test for.
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               major,
                               EGL_CONTEXT_MINOR_VERSION,
                               minor,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE,
                               EGL_TRUE,
                               EGL_NONE};
  return eglCreateContext(display, config, share, attributes);
}

// Releases whatever of h exists; the display stays initialised only while h uses it.
static void release(headless *h) {
  // Makes a second call harmless, as the display is reset below.
  if (h->display == EGL_NO_DISPLAY) return;
  // The context is detached first, since EGL puts off destroying one that is still current on a
  // thread.
  eglMakeCurrent(h->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (h->context != EGL_NO_CONTEXT) eglDestroyContext(h->display, h->context);
  if (h->surface != EGL_NO_SURFACE) eglDestroySurface(h->display, h->surface);
  eglTerminate(h->display);
  h->display = EGL_NO_DISPLAY;
  h->surface = EGL_NO_SURFACE;
  h->context = EGL_NO_CONTEXT;
}

// A pbuffer configuration with 8 bits per colour channel exactly, as a window has (the
// default order puts deeper ones first, whose read-back would round differently);
// one with 8 bits of alpha, as a window's, when there is one.
static bool choose_config(EGLDisplay display, EGLConfig *chosen) {
  // EGL treats these colour sizes as minimums, so configurations with 10 bits a channel can come
  // back too; the loop below filters them out.
  const EGLint attributes[] = {EGL_SURFACE_TYPE,
                               EGL_PBUFFER_BIT,
                               EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_BIT,
                               EGL_RED_SIZE,
                               8,
                               EGL_GREEN_SIZE,
                               8,
                               EGL_BLUE_SIZE,
                               8,
                               EGL_NONE};
  EGLConfig configs[256];
  EGLint count = 0;
  if (!eglChooseConfig(display, attributes, configs, 256, &count)) return false;
  bool found = false, with_alpha = false;
  for (EGLint i = 0; i < count && !with_alpha; ++i) {
    EGLint r = 0, g = 0, b = 0, a = 0;
    eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
    eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
    eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
    eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
    // The first exact match is kept as a fallback, and after it only one with 8 bits of alpha can
    // replace it. Given RGBA sizes 10/10/10/2, 8/8/8/0 and 8/8/8/8, the first is skipped, the
    // second taken, and the third replaces it and ends the loop.
    if (r != 8 || g != 8 || b != 8 || (found && a != 8)) continue;
    *chosen = configs[i];
    found = true;
    with_alpha = a == 8;
  }
  return found;
}

// Surface, context (4.1 then 3.3) and current on an initialised display; false with
// everything released when any of it fails.
static bool make_current(headless *h, int width, int height, bool want_fp64) {
  // A reference, so the choice is stored in h, where headless_helper_open reads it later.
  EGLConfig &config = h->config;
  // The API must be bound before a context is created, because EGL starts each thread on OpenGL
  // ES.
  if (!eglBindAPI(EGL_OPENGL_API) || !choose_config(h->display, &config)) {
    log_message(LOG_DEBUG, "EGL %s: no desktop OpenGL pbuffer configuration\n", h->platform);
    release(h);
    return false;
  }
  const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  h->surface = eglCreatePbufferSurface(h->display, config, size);
  if (h->surface == EGL_NO_SURFACE) {
    log_message(LOG_ERROR, "couldn't create a %dx%d EGL pbuffer (EGL error 0x%x)\n", width, height,
                (unsigned)eglGetError());
    release(h);
    return false;
  }
  if (want_fp64) {
    h->context = create_context(h->display, config, 4, 1);
    if (h->context == EGL_NO_CONTEXT)
      log_message(LOG_WARN, "couldn't create headless OpenGL core 4.1 context\n");
  }
  // Records the version by whether the 4.1 attempt left a context. It is read later to set
  // fp64_supported and to give the helper the same version.
  h->major = h->context == EGL_NO_CONTEXT ? 3 : 4;
  h->minor = h->context == EGL_NO_CONTEXT ? 3 : 1;
  if (h->context == EGL_NO_CONTEXT) h->context = create_context(h->display, config, 3, 3);
  if (h->context == EGL_NO_CONTEXT ||
      !eglMakeCurrent(h->display, h->surface, h->surface, h->context)) {
    log_message(LOG_ERROR, "couldn't create headless OpenGL core 3.3 context\n");
    release(h);
    return false;
  }
  return true;
}

static bool try_display(headless *h, const char *platform, EGLDisplay display, int width,
                        int height, bool want_fp64) {
  // h takes the display only once it is initialised, so after a failure here there is nothing to
  // release.
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    log_message(LOG_DEBUG, "EGL %s platform: no display\n", platform);
    return false;
  }
  h->display = display;
  h->platform = platform;
  return make_current(h, width, height, want_fp64);
}

// The EGL devices in turn (render nodes, or Mesa's software device).
static bool try_devices(headless *h, int width, int height, bool want_fp64) {
  // The function belongs to an extension, so it is looked up at run time and may be absent.
  auto query_devices = (PFNEGLQUERYDEVICESEXTPROC)eglGetProcAddress("eglQueryDevicesEXT");
  if (!query_devices) return false;
  EGLDeviceEXT devices[16];
  EGLint count = 0;
  if (!query_devices(16, devices, &count)) return false;
  // Stops at the first device that gives a current context; at most 16 are considered.
  for (EGLint i = 0; i < count; ++i) {
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
    if (try_display(h, "device", display, width, height, want_fp64)) return true;
  }
  return false;
}

bool headless_open(headless *h, int width, int height, bool want_fp64) {
  // The handles are emptied first because release decides by them what exists.
  h->display = EGL_NO_DISPLAY;
  h->surface = EGL_NO_SURFACE;
  h->context = EGL_NO_CONTEXT;
  h->platform = nullptr;
  // Without a display this asks for the client extensions, which tell what platforms may be
  // requested before any display is open.
  const char *client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  bool ok = false;
  if (has_word(client, "EGL_MESA_platform_surfaceless"))
    ok = try_display(
        h, "surfaceless",
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), width,
        height, want_fp64);
  if (!ok && has_word(client, "EGL_EXT_platform_device"))
    ok = try_devices(h, width, height, want_fp64);
  if (!ok) {
    log_message(LOG_FATAL, "couldn't create a headless OpenGL context through EGL\n");
    return false;
  }
  // Version 4.1 is requested only when want_fp64 is set, so a caller that passes false gets the
  // warning below as well.
  fp64_supported = h->major == 4;
  if (!fp64_supported)
    log_message(LOG_WARN, "no FP64 support available, zoom depth will be limited\n");
  // Has GLEW load entry points even where the extension string does not list them, as happens in
  // core profiles.
  glewExperimental = GL_TRUE;
  // GLEW is built for GLX here: it loads the GL entry points, then reports that it found
  // no GLX display. Only a failure before that point leaves GL unusable.
  GLenum loaded = glewInit();
  if (loaded != GLEW_OK && loaded != GLEW_ERROR_NO_GLX_DISPLAY) {
    log_message(LOG_FATAL, "couldn't load OpenGL entry points (GLEW error %u)\n", (unsigned)loaded);
    release(h);
    return false;
  }
  // Takes away an error flag that loading may have left, so that a later check does not report it
  // as its own.
  glGetError();
  return true;
}

void headless_close(headless *h) { release(h); }

bool headless_helper_open(const headless *h, headless_helper *helper) {
  const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  helper->surface = eglCreatePbufferSurface(h->display, h->config, size);
  // The context is tried only once the surface exists, so the one test below covers both failures.
  helper->context = helper->surface == EGL_NO_SURFACE
                        ? EGL_NO_CONTEXT
                        : create_context(h->display, h->config, h->major, h->minor, h->context);
  if (helper->context != EGL_NO_CONTEXT) return true;
  // The error code is read before the clean-up, whose own EGL calls would replace it.
  log_message(LOG_DEBUG, "no shared EGL context (EGL error 0x%x)\n", (unsigned)eglGetError());
  headless_helper_close(h, helper);
  return false;
}

void headless_helper_attach(const headless *h, headless_helper *helper, bool attach) {
  // A context can be current on one thread at a time, so the thread that attached it detaches it
  // before the helper is closed from another.
  if (attach)
    eglMakeCurrent(h->display, helper->surface, helper->surface, helper->context);
  else
    eglMakeCurrent(h->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void headless_helper_close(const headless *h, headless_helper *helper) {
  // Each handle is tested on its own, since a failed open may leave a surface without a context.
  if (helper->context != EGL_NO_CONTEXT) eglDestroyContext(h->display, helper->context);
  if (helper->surface != EGL_NO_SURFACE) eglDestroySurface(h->display, helper->surface);
  helper->context = EGL_NO_CONTEXT;
  helper->surface = EGL_NO_SURFACE;
}
