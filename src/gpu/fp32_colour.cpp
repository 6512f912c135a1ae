/*
 * Draws the ida texture as one textured quad in the window. fp32_colour_create builds the program
 * and an empty vertex buffer, fp32_colour_resize fills the buffer and records its layout in the
 * vertex array, and fp32_colour_do then needs only that vertex array and the per-draw uniforms. A
 * resize must therefore come before the first draw.
 */
#include "gpu/fp32_colour.h"

#include "glsl_sources.h"
#include "gpu/shader.h"

void fp32_colour_create(fp32_colour *s) {
  s->program = shader_create("fp32_colour", glsl_colour_vert, nullptr, glsl_colour_frag);
  s->aspect = glGetUniformLocation(s->program, "aspect");
  s->ida0 = glGetUniformLocation(s->program, "ida0");
  s->errs = glGetUniformLocation(s->program, "errs");
  s->dims = glGetUniformLocation(s->program, "dims");
  s->thickness = glGetUniformLocation(s->program, "thickness");
  s->pt = glGetAttribLocation(s->program, "pt");
  glGenVertexArrays(1, &s->vao);
  glGenBuffers(1, &s->vbo);
  glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
  // 64 bytes are the 16 floats of the quad: four vertices of four floats.
  glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void fp32_colour_destroy(fp32_colour *s) {
  glDeleteProgram(s->program);
  glDeleteVertexArrays(1, &s->vao);
  glDeleteBuffers(1, &s->vbo);
}

void fp32_colour_resize(fp32_colour *s, int texture_size, int w, int h) {
  glUseProgram(s->program);
  // This is height over width, the inverse of A below: 1920x1080 gives 0.5625 here and about 1.778
  // there.
  glUniform1f(s->aspect, (float)(1.0 / ((double)w / h)));
  glUniform1i(s->ida0, 0);
  glUniform2i(s->dims, w, h);
  glUseProgram(0);
  float A = (float)((double)w / h);
  // The image may fill only part of the square texture: 1920 pixels of 2048 give W = 0.9375.
  float W = (float)((double)w / texture_size);
  float H = (float)((double)h / texture_size);
  // Each vertex is x, y and then its texture coordinates, in triangle strip order: bottom left,
  // bottom right, top left, top right.
  const float quad[16] = {-A, -1, 0, 0, A, -1, W, 0, -A, 1, 0, H, A, 1, W, H};
  glBindVertexArray(s->vao);
  glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
  // The pointer refers to the buffer bound at this moment, so vbo must be bound before this call
  // and may be unbound after it.
  glVertexAttribPointer(s->pt, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(s->pt);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
}

void fp32_colour_do(fp32_colour *s, GLuint ida_texture, bool errs, float thickness) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, ida_texture);
  glUseProgram(s->program);
  glUniform1i(s->errs, errs);
  glUniform1f(s->thickness, thickness);
  glBindVertexArray(s->vao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glUseProgram(0);
}
