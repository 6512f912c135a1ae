/*
 * Holds two keyframe textures and builds each video frame in three steps: reprojection into a
 * float texture, colouring into a framebuffer, and reading that back. Texture storage is allocated
 * once at creation, and later keyframes overwrite it in place. Every function issues GL calls, so
 * the context must be current on the calling thread.
 */
#include "render/frame_build.h"

#include "base/log.h"
#include "gpu/picture_read.h"
#include "render/render.h"

static void float_texture(GLuint texture, int width, int height, const float *texels) {
  glBindTexture(GL_TEXTURE_2D, texture);
  // GL's default minifying filter expects mipmaps; with only level 0 present the texture would be
  // incomplete, so a filter without mipmaps is set.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels);
  glBindTexture(GL_TEXTURE_2D, 0);
}

bool frame_build_create(frame_build *b, int width, int height, int samples, int key_width,
                        int key_height) {
  // Clears errors left by earlier GL calls, so that the check at the end reports only what happens
  // from here on.
  while (glGetError() != GL_NO_ERROR) {}
  b->width = width;
  b->height = height;
  b->samples = samples;
  b->key_width = key_width;
  b->key_height = key_height;
  glGenTextures(2, b->keys);
  for (GLuint key : b->keys) float_texture(key, key_width, key_height, nullptr);
  glGenTextures(1, &b->frame_texture);
  float_texture(b->frame_texture, width, height, nullptr);
  reproject_create(&b->stage);
  reproject_start(&b->stage, b->frame_texture, width, height);
  fp32_colour_create(&b->colour);
  fp32_colour_resize(&b->colour, width, height, width, height);
  // GL keeps an error until it is read, so one call covers all the allocations above. On failure
  // nothing is deleted here; the objects stay in b.
  GLenum error = glGetError();
  if (error == GL_NO_ERROR) return true;
  log_message(LOG_ERROR, "couldn't make the video's textures (GL error 0x%x)\n", error);
  return false;
}

void frame_build_destroy(frame_build *b) {
  reproject_destroy(&b->stage);
  fp32_colour_destroy(&b->colour);
  glDeleteTextures(2, b->keys);
  glDeleteTextures(1, &b->frame_texture);
}

void frame_build_key(frame_build *b, int slot, const float *texels) {
  glBindTexture(GL_TEXTURE_2D, b->keys[slot]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Replaces the contents without reallocating, so texels must hold key_width x key_height x 4
  // floats.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, b->key_width, b->key_height, GL_RGBA, GL_FLOAT, texels);
  glBindTexture(GL_TEXTURE_2D, 0);
}

bool frame_build_do(frame_build *b, int outer, double outer_scale, double inner_scale,
                    double between, const render_params *request, unsigned char *rows) {
  reproject_key o = {b->keys[outer], b->key_width, b->key_height, outer_scale};
  // The inner keyframe is in the other slot, so outer must be 0 or 1. Alternating it lets a new
  // keyframe replace one texture while the other stays.
  reproject_key i = {b->keys[1 - outer], b->key_width, b->key_height, inner_scale};
  if (!reproject_do(&b->stage, &o, &i, between) || b->colour.failed) return false;
  // The request's keyframes hold one result a texel; the frame holds its own samples. A
  // copy that only the colouring reads (its numbers stay the request's).
  render_params look = *request;
  // look shares its MPFR storage with request, so it must not be passed to render_params_clear.
  look.colour.samples = b->samples;
  render_colour(&b->colour, b->frame_texture, &look, true);
  // The picture is smaller than the raw frame: 3840 results across at 2 samples give 1920 pixels.
  return picture_read(b->colour.framebuffer, b->width / b->samples, b->height / b->samples, rows,
                      "the video frame");
}
