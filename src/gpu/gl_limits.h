// What the current GL context can hold: the limits a picture of a given size must fit
// (textures, viewport, framebuffers, renderbuffers), read once from the context, and the
// names of GL error codes for messages.
// Call order: gl_limits_query once the context is current; gl_limits_fit per size.
#pragma once
#include "gpu/gl.h"

struct gl_limits {
  int texture_size;                           // GL_MAX_TEXTURE_SIZE
  int viewport_width, viewport_height;        // GL_MAX_VIEWPORT_DIMS
  int renderbuffer_size;                      // GL_MAX_RENDERBUFFER_SIZE
  int framebuffer_width, framebuffer_height;  // GL_MAX_FRAMEBUFFER_*, 0 when unknown (< 4.3)
};

void gl_limits_query(gl_limits *l);

// True when a w x h picture, in textures of its own size, fits; otherwise logs ERROR
// naming the first limit it exceeds and returns false.
bool gl_limits_fit(const gl_limits *l, int w, int h);

// "GL_OUT_OF_MEMORY" and the like, or "GL error 0x..." for others (static text).
const char *gl_error_name(GLenum error);

// The most work groups one compute dispatch may have along its first dimension
// (GL_MAX_COMPUTE_WORK_GROUP_COUNT), 0 when the context has no compute shaders.
int gl_compute_groups_max();

// Whether the current context runs compute shaders with shader storage buffers and
// image stores: OpenGL 4.3 or later.
bool gl_has_compute();
