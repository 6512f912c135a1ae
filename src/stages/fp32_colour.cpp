#include "stages/fp32_colour.h"

#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

// Texture unit of the kept picture (0 holds the ida texture, 2 the reference orbit).
enum { KEPT_UNIT = 1 };

static const stage_program program = {"fp32_colour", glsl_colour_vert, nullptr, glsl_colour_frag, 0,
                                      nullptr,       nullptr};

void fp32_colour_create(fp32_colour *s) {
  stage_create(s, &program);
  stage_ready(s);
  s->aspect = glGetUniformLocation(s->program, "aspect");
  s->ida0 = glGetUniformLocation(s->program, "ida0");
  s->errs = glGetUniformLocation(s->program, "errs");
  s->dims = glGetUniformLocation(s->program, "dims");
  s->thickness = glGetUniformLocation(s->program, "thickness");
  s->kept0 = glGetUniformLocation(s->program, "kept0");
  s->kept_map = glGetUniformLocation(s->program, "kept_map");
  s->kept_dims = glGetUniformLocation(s->program, "kept_dims");
  s->has_kept = glGetUniformLocation(s->program, "has_kept");
  s->settled = glGetUniformLocation(s->program, "settled");
  s->pt = glGetAttribLocation(s->program, "pt");
  glGenBuffers(1, &s->vbo);
  glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
  glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glGenFramebuffers(1, &s->framebuffer);
  glGenTextures(2, s->pictures);
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, s->pictures[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    s->picture_width[i] = s->picture_height[i] = 0;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  s->shown = 0;
  s->width = s->height = 0;
  s->kept = false;
  s->map[0] = 1;
  s->map[1] = s->map[2] = 0;
}

void fp32_colour_destroy(fp32_colour *s) {
  stage_release(s);
  glDeleteBuffers(1, &s->vbo);
  glDeleteFramebuffers(1, &s->framebuffer);
  glDeleteTextures(2, s->pictures);
}

void fp32_colour_resize(fp32_colour *s, int texture_width, int texture_height, int w, int h) {
  s->width = w;
  s->height = h;
  glUseProgram(s->program);
  glUniform1f(s->aspect, (float)(1.0 / ((double)w / h)));
  glUniform1i(s->ida0, 0);
  glUniform1i(s->kept0, KEPT_UNIT);
  glUniform2i(s->dims, w, h);
  glUseProgram(0);
  float A = (float)((double)w / h);
  float W = (float)((double)w / texture_width);
  float H = (float)((double)h / texture_height);
  const float quad[16] = {-A, -1, 0, 0, A, -1, W, 0, -A, 1, 0, H, A, 1, W, H};
  glBindVertexArray(s->vao);
  glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
  glVertexAttribPointer(s->pt, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(s->pt);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
}

void fp32_colour_keep(fp32_colour *s, const view_map *m) {
  int old = s->shown;
  s->kept = m && s->picture_width[old] > 0;
  s->shown = 1 - old;
  if (!s->kept) return;
  s->map[0] = (float)m->scale;
  s->map[1] = (float)m->offset_x;
  s->map[2] = (float)m->offset_y;
}

// The picture being drawn at the image's size, attached to the framebuffer.
static void attach_picture(fp32_colour *s) {
  int i = s->shown;
  glBindFramebuffer(GL_FRAMEBUFFER, s->framebuffer);
  if (s->picture_width[i] != s->width || s->picture_height[i] != s->height) {
    glBindTexture(GL_TEXTURE_2D, s->pictures[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s->width, s->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    s->picture_width[i] = s->width;
    s->picture_height[i] = s->height;
  }
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->pictures[i], 0);
  GLenum buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &buffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glViewport(0, 0, s->width, s->height);
}

void fp32_colour_do(fp32_colour *s, GLuint ida_texture, bool errs, float thickness, bool settled) {
  attach_picture(s);
  int k = 1 - s->shown;
  glActiveTexture(GL_TEXTURE0 + KEPT_UNIT);
  glBindTexture(GL_TEXTURE_2D, s->pictures[k]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, ida_texture);
  glUseProgram(s->program);
  glUniform1i(s->errs, errs);
  glUniform1f(s->thickness, thickness);
  glUniform1i(s->settled, settled);
  glUniform1i(s->has_kept, s->kept);
  glUniform3fv(s->kept_map, 1, s->map);
  glUniform2f(s->kept_dims, (float)s->picture_width[k], (float)s->picture_height[k]);
  glBindVertexArray(s->vao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0 + KEPT_UNIT);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void fp32_colour_show(fp32_colour *s) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s->framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, s->width, s->height, 0, 0, s->width, s->height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
