// GL tests: opening the test context again when the X server is momentarily away.
// Xvfb resets itself whenever its last client disconnects, and refuses connections
// while it does; a test process that starts in that moment (or reopens its context
// right after closing it) then fails glfwInit. Trying again shortly after succeeds.
#pragma once
#include <unistd.h>

#include "support/gl_context.h"

inline bool gl_context_open_retrying(gl_context *ctx, int width, int height, bool de = true,
                                     bool want_fp64 = true) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (ctx->open(width, height, de, want_fp64)) return true;
    ctx->close();
    usleep(100 * 1000);
  }
  return false;
}
