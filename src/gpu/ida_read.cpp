/*
 * Copies level 0 of the texture bound to GL_TEXTURE_2D into malloc'd memory that the caller frees.
 * It notes the current bindings, reads through a temporary framebuffer and puts back the two
 * bindings it changed.
 */
#include "gpu/ida_read.h"

#include <cstdlib>

float *ida_read(int width, int height) {
  float *texels = (float *)malloc((size_t)width * height * 4 * sizeof(float));
  if (!texels) return nullptr;
  GLint texture = 0, read_framebuffer = 0, pack_buffer = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, (GLuint)texture,
                         0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // With a pack buffer bound, GL would take texels as an offset into that buffer, not as an
  // address.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, texels);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, (GLuint)pack_buffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read_framebuffer);
  glDeleteFramebuffers(1, &framebuffer);
  return texels;
}
