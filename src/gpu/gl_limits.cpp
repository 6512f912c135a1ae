/*
 * Reads the limits of the current GL context and tests picture sizes and compute support against
 * it. gl_limits_query fills the record that gl_limits_fit later compares with, so a size can be
 * tested without further GL calls. The queries that an older context may reject are followed by
 * glGetError, so that their error does not surface in a later check.
 */
#include "gpu/gl_limits.h"

#include <cstdio>

#include "base/log.h"

// The record is cleared first because a rejected query writes nothing, and 0 is what over() takes
// as no limit.
void gl_limits_query(gl_limits *l) {
  *l = gl_limits();
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &l->texture_size);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &l->renderbuffer_size);
  l->viewport_width = viewport[0];
  l->viewport_height = viewport[1];
  // Only OpenGL 4.3 names these; older contexts leave them 0 and raise an error.
  glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &l->framebuffer_width);
  glGetIntegerv(GL_MAX_FRAMEBUFFER_HEIGHT, &l->framebuffer_height);
  glGetError();
}

// A limit of 0 was not reported and is not enforced.
static bool over(int value, int limit) { return limit > 0 && value > limit; }

bool gl_limits_fit(const gl_limits *l, int w, int h) {
  // Width and height are each held against the same limit, as a texture's sides are; sides below 1
  // are refused here too.
  if (w < 1 || h < 1 || over(w, l->texture_size) || over(h, l->texture_size)) {
    log_message(LOG_ERROR, "%dx%d pixels: more than GL_MAX_TEXTURE_SIZE %d\n", w, h,
                l->texture_size);
    return false;
  }
  if (over(w, l->viewport_width) || over(h, l->viewport_height)) {
    log_message(LOG_ERROR, "%dx%d pixels: more than GL_MAX_VIEWPORT_DIMS %dx%d\n", w, h,
                l->viewport_width, l->viewport_height);
    return false;
  }
  // On a context that reported no framebuffer limits both are 0, and this test passes for every
  // size.
  if (over(w, l->framebuffer_width) || over(h, l->framebuffer_height)) {
    log_message(LOG_ERROR, "%dx%d pixels: more than GL_MAX_FRAMEBUFFER_WIDTH x HEIGHT %dx%d\n", w,
                h, l->framebuffer_width, l->framebuffer_height);
    return false;
  }
  if (over(w, l->renderbuffer_size) || over(h, l->renderbuffer_size)) {
    log_message(LOG_ERROR, "%dx%d pixels: more than GL_MAX_RENDERBUFFER_SIZE %d\n", w, h,
                l->renderbuffer_size);
    return false;
  }
  return true;
}

// The names are string literals, so the caller must not free them.
const char *gl_error_name(GLenum error) {
  switch (error) {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "another GL error";
  }
}

int gl_compute_groups_max() {
  GLint groups = 0;
  // The entry point is null when GLEW did not find it, and a context without compute shaders
  // rejects the name; either way groups stays 0.
  if (glGetIntegeri_v) glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &groups);
  glGetError();
  return groups;
}

bool gl_has_compute() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetError();
  // The minor version counts only within major 4: 4.1 fails, 4.3 and 4.6 pass, and so would 5.0.
  bool version = major > 4 || (major == 4 && minor >= 3);
  // The version alone is not enough: GLEW's pointers are null until it has loaded them, and
  // calling one then would crash.
  return version && glDispatchCompute && glMemoryBarrier && glBindImageTexture;
}
