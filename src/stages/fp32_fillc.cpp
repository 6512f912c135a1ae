/*
 * Draws one quad over the image so that the program writes a float record per pixel into the fill
 * texture, with the ida texture as its input. The records are then copied into a pixel buffer if
 * one is given. The caller's framebuffer serves as the target and gets the ida texture back as its
 * attachment at the end, ready for later drawing.
 */
#include "stages/fp32_fillc.h"

#include "base/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const stage_program program = {"fp32_fillc", glsl_fillc_vert, nullptr, glsl_fillc_frag, 0,
                                      nullptr,      nullptr};

void fp32_fillc_create(fp32_fillc *s) {
  stage_create(s, &program);
  stage_ready(s);
  s->aspect = glGetUniformLocation(s->program, "aspect");
  s->p = glGetAttribLocation(s->program, "p");
  glGenBuffers(1, &s->vbo);
}

void fp32_fillc_destroy(fp32_fillc *s) {
  stage_release(s);
  glDeleteBuffers(1, &s->vbo);
}

static void attach(GLuint texture, int w, int h) {
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  GLenum buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &buffer);
  glViewport(0, 0, w, h);
}

void fp32_fillc_do(fp32_fillc *s, GLuint dst, GLuint framebuffer, GLuint ida_texture,
                   GLuint fillc_texture, const picture_size *size) {
  int w = size->width, h = size->height;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // This takes the ida texture off the framebuffer: sampling a texture while drawing into it is
  // undefined.
  attach(fillc_texture, w, h);
  float r = (float)w / (float)h;
  // The share of the texture the image covers: 1280 pixels of a 2048 wide texture give W = 0.625.
  float W = (float)w / (float)size->texture_width;
  float H = (float)h / (float)size->texture_height;
  const float quad[16] = {-r, -1, 0, 0, -r, 1, 0, H, r, -1, W, 0, r, 1, W, H};
  glUseProgram(s->program);
  glUniform1f(s->aspect, 1.0f / r);
  glBindVertexArray(s->vao);
  glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glVertexAttribPointer(s->p, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(s->p);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, ida_texture);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  if (dst) {
    // With a pack buffer bound, the null pointer below is an offset to the buffer's start.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, dst);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  log_message(LOG_DEBUG, "VBO fillc: ? -> %d\n", (int)dst);
  attach(ida_texture, w, h);
}
